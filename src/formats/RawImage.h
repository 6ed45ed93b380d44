#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::formats {

/// A full-screen picture of the game (menu backdrops, loading screens).
struct RawImage {
    std::vector<uint8_t> pixels; ///< width x height x 4 bytes: red, green, blue, alpha (255); rows in file order
    uint32_t width = 0;          ///< pixels per row, 1 to kMaxRawImageSide
    uint32_t height = 0;         ///< rows, 1 to kMaxRawImageSide
};

/// Largest width or height of a raw image, in pixels.
inline constexpr uint32_t kMaxRawImageSide = 8192;

/// Decodes the bytes of a ".raw" file: magic "!WAR", pixel data offset and
/// length, width and height at 20 and 24, pixels stored blue, green, red and
/// an ignored byte. Empty when the bytes are not a valid raw image.
std::optional<RawImage> decodeRawImage(std::span<const uint8_t> file);

/// Loads "pc-w\image\<name>.raw" from `archives`. Empty when the file is
/// absent or not a valid raw image; archive read failures propagate as
/// vrx::FormatError.
std::optional<RawImage> loadRawImage(const vrx::BigfileSet& archives, std::string_view name);

} // namespace qz::formats
