#include "formats/RawImage.h"

#include "vrx/BigfileSet.h"
#include "vrx/ByteView.h"

#include <string>

namespace qz::formats {
namespace {

constexpr uint32_t kMagic = 0x52415721; // the bytes '!', 'W', 'A', 'R'
constexpr size_t kHeaderBytes = 32;

bool validSide(uint32_t side) { return side >= 1 && side <= kMaxRawImageSide; }

} // namespace

std::optional<RawImage> decodeRawImage(std::span<const uint8_t> file) {
    if (file.size() < kHeaderBytes) return std::nullopt;
    const uint8_t* head = file.data();
    if (vrx::loadU32(head) != kMagic) return std::nullopt;
    const uint32_t dataOffset = vrx::loadU32(head + 4);
    const uint32_t dataLength = vrx::loadU32(head + 8);
    const uint32_t width = vrx::loadU32(head + 20);
    const uint32_t height = vrx::loadU32(head + 24);
    if (!validSide(width) || !validSide(height)) return std::nullopt;
    // At most 8192 x 8192 x 4 = 2^28, so 32 bits hold the product.
    if (dataLength != width * height * 4) return std::nullopt;
    if (!vrx::fits(file.size(), dataOffset, dataLength)) return std::nullopt;

    RawImage image;
    image.width = width;
    image.height = height;
    const uint8_t* stored = file.data() + dataOffset;
    image.pixels.assign(stored, stored + dataLength);
    uint8_t* pixel = image.pixels.data();
    for (uint8_t* end = pixel + dataLength; pixel != end; pixel += 4) {
        const uint8_t blue = pixel[0]; // stored blue, green, red
        pixel[0] = pixel[2];
        pixel[2] = blue;
        pixel[3] = 255;
    }
    return image;
}

std::optional<RawImage> loadRawImage(const vrx::BigfileSet& archives, std::string_view name) {
    std::string path = "pc-w\\image\\";
    path.append(name).append(".raw");
    const std::optional<std::vector<uint8_t>> file = archives.read(path);
    if (!file) return std::nullopt;
    return decodeRawImage(*file);
}

} // namespace qz::formats
