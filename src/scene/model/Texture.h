#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz::scene {

/// Pixel formats of Texture::format.
namespace texture_format {
inline constexpr uint8_t kRgba8 = 0; ///< bytes R, G, B, A
inline constexpr uint8_t kBgra8 = 1; ///< bytes B, G, R, A
inline constexpr uint8_t kDxt1 = 2;  ///< BC1, 8 bytes per 4x4 block
inline constexpr uint8_t kDxt3 = 3;  ///< BC2, 16 bytes per 4x4 block
inline constexpr uint8_t kDxt5 = 4;  ///< BC3, 16 bytes per 4x4 block
} // namespace texture_format

/// One mip level. A cube texture holds its six faces one after another.
struct TextureLevel {
    uint32_t width = 0;  ///< texels
    uint32_t height = 0; ///< texels
    std::vector<uint8_t> data;
};

struct Texture {
    uint32_t id = 0;     ///< id of the section it came from
    uint8_t format = texture_format::kRgba8;
    std::vector<TextureLevel> levels; ///< mip 0 first
    std::string name;    ///< file label + "#texture " + id once resolved
    bool cube = false;   ///< six faces in every level
    uint64_t uid = 0;    ///< renderer cache identity; 0 = not assigned
};

/// Byte size of one face of a level in `format`.
constexpr uint64_t faceBytes(uint8_t format, uint32_t width, uint32_t height) {
    const uint64_t blocks = ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4);
    switch (format) {
    case texture_format::kDxt1: return blocks * 8;
    case texture_format::kDxt3:
    case texture_format::kDxt5: return blocks * 16;
    default: return uint64_t(width) * height * 4;
    }
}

} // namespace qz::scene
