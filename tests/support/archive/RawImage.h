#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// A synthetic ".raw" image under "pc-w\image\": a 32-byte header (magic
/// "!WAR", pixel data offset, pixel data length, 8 bytes, width, height,
/// 4 bytes), then the stored pixels (blue, green, red, ignored byte).
struct RawImageFile {
    uint32_t width = 1;
    uint32_t height = 1;
    std::vector<uint8_t> stored{};    ///< the stored pixel bytes, written at `pixelsAt`
    uint32_t pixelsAt = 32;         ///< where the pixel bytes are placed (zeros fill the gap)
    /// Header fields written instead of the true values.
    std::optional<uint32_t> magic{};      ///< default 0x52415721
    std::optional<uint32_t> dataOffset{}; ///< default `pixelsAt`
    std::optional<uint32_t> dataLength{}; ///< default stored.size()
    uint32_t fill = 0xA5A5A5A5;     ///< the uninterpreted header words
};

/// The bytes of `image`.
std::vector<uint8_t> writeRawImage(const RawImageFile& image);

/// `width` x `height` stored pixels whose bytes count up from `seed`
/// (wrapping at 256).
std::vector<uint8_t> rawPixelPattern(uint32_t width, uint32_t height, uint8_t seed = 0);

} // namespace qz::testkit
