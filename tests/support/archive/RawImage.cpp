#include "support/archive/RawImage.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {

std::vector<uint8_t> writeRawImage(const RawImageFile& image) {
    Bytes b;
    b.u32(image.magic.value_or(0x52415721u))
        .u32(image.dataOffset.value_or(image.pixelsAt))
        .u32(image.dataLength.value_or(uint32_t(image.stored.size())))
        .u32(image.fill)
        .u32(image.fill)
        .u32(image.width)
        .u32(image.height)
        .u32(image.fill);
    b.padTo(image.pixelsAt);
    std::vector<uint8_t> bytes = std::move(b).data();
    bytes.resize(image.pixelsAt); // a pixel area inside the header overwrites it
    bytes.insert(bytes.end(), image.stored.begin(), image.stored.end());
    return bytes;
}

std::vector<uint8_t> rawPixelPattern(uint32_t width, uint32_t height, uint8_t seed) {
    std::vector<uint8_t> stored(size_t(width) * height * 4);
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(seed + i);
    return stored;
}

} // namespace qz::testkit
