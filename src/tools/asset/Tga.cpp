#include "tools/asset/Tga.h"

#include "scene/TextureDecode.h"
#include "tools/asset/OutputFile.h"

#include <stdexcept>
#include <utility>

namespace qz::tools::asset {
namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTrueColour = 2;
constexpr uint8_t kBitsPerPixel = 32;
constexpr uint8_t kTopLeftWithAlpha = 0x28;

} // namespace

std::vector<uint8_t> tgaImage(uint16_t width, uint16_t height, std::span<const uint8_t> rgba) {
    std::vector<uint8_t> image(kHeaderBytes, 0);
    image[2] = kTrueColour;
    image[12] = uint8_t(width);
    image[13] = uint8_t(width >> 8);
    image[14] = uint8_t(height);
    image[15] = uint8_t(height >> 8);
    image[16] = kBitsPerPixel;
    image[17] = kTopLeftWithAlpha;
    image.insert(image.end(), rgba.begin(), rgba.end());
    for (size_t p = kHeaderBytes; p + 3 < image.size(); p += 4) std::swap(image[p], image[p + 2]);
    return image;
}

void writeTga(const std::filesystem::path& path, uint16_t width, uint16_t height, std::span<const uint8_t> rgba) {
    writeWholeFile(path, tgaImage(width, height, rgba));
}

void writeTextureTga(const std::filesystem::path& path, uint8_t format, uint32_t width, uint32_t height,
                     std::span<const uint8_t> bytes) {
    if (width > 0xFFFF || height > 0xFFFF) throw std::runtime_error("texture too large for TGA");
    const std::vector<uint8_t> rgba = scene::decodeRgba8(format, width, height, bytes.data(), bytes.size());
    writeTga(path, uint16_t(width), uint16_t(height), rgba);
}

} // namespace qz::tools::asset
