#include "tools/asset/Dds.h"

#include "tools/asset/OutputFile.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace qz::tools::asset {
namespace {

constexpr uint32_t kMagic = 0x20534444;         // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kFlagsUncompressed = 0x0002100F; // caps, height, width, pitch, pixel format, mip count
constexpr uint32_t kFlagsCompressed = 0x000A1007;   // caps, height, width, pixel format, mip count, linear size
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kRgbWithAlpha = 0x41;
constexpr uint32_t kFourCcFlag = 0x4;
constexpr uint32_t kCaps = 0x00401008;          // complex, texture, mip map
constexpr uint32_t kDxt1 = 0x31545844, kDxt3 = 0x33545844, kDxt5 = 0x35545844;

/// The 32 little-endian words from the magic to the last reserved word.
std::array<uint32_t, 32> headerWords(const scene::Texture& texture) {
    const scene::TextureLevel& top = texture.levels.front();
    const bool compressed = texture.format >= scene::texture_format::kDxt1;
    const bool bgra = texture.format == scene::texture_format::kBgra8;
    const uint64_t pitch = compressed ? top.data.size() : uint64_t(top.width) * 4;
    if (pitch > std::numeric_limits<uint32_t>::max()) throw std::runtime_error("texture too large for DDS");
    std::array<uint32_t, 32> w{};
    w[0] = kMagic;
    w[1] = kHeaderSize;
    w[2] = compressed ? kFlagsCompressed : kFlagsUncompressed;
    w[3] = top.height;
    w[4] = top.width;
    w[5] = uint32_t(pitch);
    w[7] = uint32_t(texture.levels.size());
    w[19] = kPixelFormatSize;
    if (compressed) {
        w[20] = kFourCcFlag;
        w[21] = texture.format == scene::texture_format::kDxt1   ? kDxt1
                : texture.format == scene::texture_format::kDxt3 ? kDxt3
                                                                 : kDxt5;
    } else {
        w[20] = kRgbWithAlpha;
        w[22] = 32;
        w[23] = bgra ? 0x00FF0000 : 0x000000FF;
        w[24] = 0x0000FF00;
        w[25] = bgra ? 0x000000FF : 0x00FF0000;
        w[26] = 0xFF000000;
    }
    w[27] = kCaps;
    return w;
}

} // namespace

std::vector<uint8_t> ddsImage(const scene::Texture& texture) {
    if (texture.levels.empty()) throw std::runtime_error("texture has no levels");
    std::vector<uint8_t> image;
    for (uint32_t word : headerWords(texture))
        for (int shift = 0; shift < 32; shift += 8) image.push_back(uint8_t(word >> shift));
    for (const scene::TextureLevel& level : texture.levels)
        image.insert(image.end(), level.data.begin(), level.data.end());
    return image;
}

void writeDds(const std::filesystem::path& path, const scene::Texture& texture) {
    writeWholeFile(path, ddsImage(texture));
}

} // namespace qz::tools::asset
