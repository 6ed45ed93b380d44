#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// Stored words of a PCD9 texture header.
namespace pcd9 {
inline constexpr uint32_t kMagic = 0x39444350;    ///< "PCD9"
inline constexpr uint32_t kA8R8G8B8 = 21;         ///< bytes B, G, R, A
inline constexpr uint32_t kDxt1 = 0x31545844;     ///< "DXT1"
inline constexpr uint32_t kDxt3 = 0x33545844;     ///< "DXT3"
inline constexpr uint32_t kDxt5 = 0x35545844;     ///< "DXT5"
inline constexpr uint16_t kCubeFlag = 0x8000;     ///< flags bit 15
inline constexpr uint8_t kTextureSection = 5;     ///< section type of a texture
} // namespace pcd9

/// One mip level of a PCD9 chain: its size in texels and the bytes of one face.
struct Pcd9Level {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t bytes = 0;
};

/// The `count` levels of a `width` x `height` texture in the stored format
/// `format`: each level halves each dimension (integer division, never below
/// 1); a level is w x h x 4 bytes for A8R8G8B8, one 8-byte (DXT1) or 16-byte
/// (DXT3, DXT5) block per started 4 x 4 texels otherwise.
std::vector<Pcd9Level> pcd9Levels(uint32_t format, uint32_t width, uint32_t height, unsigned count);

/// A PCD9 texture to write. Every header field can be set, including values
/// a reader must reject.
struct Pcd9Texture {
    uint32_t magic = pcd9::kMagic;
    uint32_t format = pcd9::kA8R8G8B8;
    uint32_t palette = 0;    ///< non-zero marks a palettised texture
    uint16_t width = 1;      ///< texels
    uint16_t height = 1;     ///< texels
    uint8_t byte20 = 0;      ///< header byte 20, which readers ignore
    unsigned levelCount = 1; ///< 1 to 256; stored minus 1 in byte 21
    bool cube = false;       ///< sets flags bit 15 (six faces)
    uint16_t otherFlags = 0; ///< further flag bits, which readers ignore
    /// Pixel data: face after face, mip 0 first within a face.
    std::vector<uint8_t> pixels;
    /// The header's data size; pixels.size() when unset.
    std::optional<uint32_t> dataSize;
    /// Bytes appended after the pixel data (beyond the data size).
    std::vector<uint8_t> trailer;
};

/// Faces x chain bytes of a deterministic pattern for `texture`'s header
/// (no two neighbouring bytes equal; `seed` shifts it).
std::vector<uint8_t> pcd9PatternPixels(const Pcd9Texture& texture, uint8_t seed = 0);

/// The bytes of `level` of `face` inside `texture.pixels`, by the layout
/// above.
std::vector<uint8_t> pcd9Slice(const Pcd9Texture& texture, unsigned face, unsigned level);

/// The 24-byte header, the pixels, then the trailer.
std::vector<uint8_t> writePcd9(const Pcd9Texture& texture);

/// A texture section of a section file holding `data`.
DrmSection textureSection(uint32_t id, std::vector<uint8_t> data);

} // namespace qz::testkit
