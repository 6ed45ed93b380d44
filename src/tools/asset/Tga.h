#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace qz::tools::asset {

/// The bytes of an uncompressed 32-bit true-colour TGA image: the 18-byte
/// header (image type 2, `width` and `height`, 32 bits per pixel, descriptor
/// 0x28: 8 attribute bits, first row at the top), then the pixels of `rgba`
/// (R, G, B, A per pixel, rows from the top) stored as B, G, R, A. An empty
/// `rgba` gives the header alone.
std::vector<uint8_t> tgaImage(uint16_t width, uint16_t height, std::span<const uint8_t> rgba);

/// Writes tgaImage() to `path`, truncating it. Throws std::runtime_error
/// "cannot write <path>" when the file cannot be created or written whole.
void writeTga(const std::filesystem::path& path, uint16_t width, uint16_t height, std::span<const uint8_t> rgba);

/// writeTga of level 0 of a texture: its `format`, `width` x `height` texels
/// from the start of `bytes` converted to RGBA8 (an empty image when the
/// bytes are fewer than the format needs). Throws std::runtime_error
/// "texture too large for TGA" for a side above 65535, and as writeTga.
void writeTextureTga(const std::filesystem::path& path, uint8_t format, uint32_t width, uint32_t height,
                     std::span<const uint8_t> bytes);

} // namespace qz::tools::asset
