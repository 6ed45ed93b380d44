#pragma once

#include "scene/model/Texture.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qz::tools::asset {

/// The bytes of a DDS file holding every mip level of `texture` in its
/// stored pixel format: "DDS " and the 124-byte header (fixed flags and caps
/// per format: uncompressed RGBA8/BGRA8 with bit masks, or DXT1/DXT3/DXT5 by
/// four-character code; level 0's size and pitch or linear size; the level
/// count), then each level's bytes, level 0 first, unconverted. A cube
/// texture's levels go out as they are, six faces each, without cube caps.
/// Throws std::runtime_error "texture has no levels" for a texture without
/// levels and "texture too large for DDS" when level 0 is larger than a
/// 32-bit size field holds.
std::vector<uint8_t> ddsImage(const scene::Texture& texture);

/// Writes ddsImage() to `path`, truncating it; throws std::runtime_error
/// "cannot write <path>" when the file cannot be created or written whole.
void writeDds(const std::filesystem::path& path, const scene::Texture& texture);

} // namespace qz::tools::asset
