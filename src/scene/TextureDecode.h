#pragma once

#include "vrx/Drm.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::scene {

/// Level 0 of one 2D texture section, decoded to RGBA8.
struct DecodedTexture {
    uint32_t id = 0;     ///< the texture's section id
    uint32_t width = 0;  ///< texels of level 0
    uint32_t height = 0; ///< texels of level 0
    /// width x height x 4 bytes R, G, B, A, row by row from the top; empty when
    /// the level held no pixels to decode.
    std::vector<uint8_t> rgba;
};

/// Decodes one level (one face) of `format` (texture_format: RGBA8, BGRA8,
/// DXT1, DXT3 or DXT5) into width x height x 4 bytes R, G, B, A, row by row
/// from the top. `size` is the byte count at `data`; bytes beyond the level
/// are not read.
///
/// Returns an empty vector, decoding nothing, when width or height is 0, when
/// `size` is smaller than the level (width x height x 4 bytes, or one 8- or
/// 16-byte block per 4 x 4 texels), or for a format outside the five. The
/// result is therefore never more than 8 times `size`.
std::vector<uint8_t> decodeRgba8(uint8_t format, unsigned width, unsigned height, const uint8_t* data,
                                 size_t size);

/// Appends to `out`, in section order, level 0 of every 2D texture section of
/// `drm` whose id lies in [firstId, lastId]. Sections that do not parse, cube
/// textures and textures without levels are skipped without a report.
void decodeTexturesInRange(std::vector<DecodedTexture>& out, const vrx::Drm& drm, unsigned firstId,
                           unsigned lastId);

} // namespace qz::scene
