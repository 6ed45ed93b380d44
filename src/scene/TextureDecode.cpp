#include "scene/TextureDecode.h"

#include "scene/Pcd9.h"
#include "scene/model/Texture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace qz::scene {
namespace {

// Texels are assembled as 32-bit words with R in the lowest byte and stored
// with memcpy, which gives the byte order R, G, B, A on this platform.
static_assert(std::endian::native == std::endian::little);

/// Expansion of a 5- or 6-bit channel to 8 bits: floor(v x 255 / max).
template <unsigned kMax>
constexpr std::array<uint8_t, kMax + 1> expansionTable() {
    std::array<uint8_t, kMax + 1> table{};
    for (unsigned v = 0; v <= kMax; ++v) table[v] = uint8_t(v * 255 / kMax);
    return table;
}
constexpr std::array<uint8_t, 32> kExpand5 = expansionTable<31>();
constexpr std::array<uint8_t, 64> kExpand6 = expansionTable<63>();

constexpr uint32_t kColourMask = 0x00FFFFFFu;
constexpr size_t kBlockTexels = 16;
using BlockTexels = std::array<uint32_t, kBlockTexels>;

constexpr uint32_t packTexel(unsigned r, unsigned g, unsigned b, unsigned a) {
    return r | g << 8 | b << 16 | a << 24;
}

struct Rgb {
    unsigned r, g, b;
};

Rgb expand565(unsigned c) {
    return Rgb{kExpand5[c >> 11], kExpand6[(c >> 5) & 63], kExpand5[c & 31]};
}

/// Little-endian value of the `count` bytes at `p` (count <= 8).
uint64_t loadBits(const uint8_t* p, unsigned count) {
    uint64_t v = 0;
    for (unsigned i = 0; i < count; ++i) v |= uint64_t(p[i]) << (8 * i);
    return v;
}

/// Decodes the 8-byte colour part of a block. `dxt1` enables the three-colour
/// mode with transparent black that DXT1 takes when c0 <= c1.
void decodeColour(const uint8_t* part, bool dxt1, BlockTexels& texels) {
    const unsigned c0 = vrx::loadU16(part);
    const unsigned c1 = vrx::loadU16(part + 2);
    const Rgb a = expand565(c0);
    const Rgb b = expand565(c1);
    std::array<uint32_t, 4> palette;
    palette[0] = packTexel(a.r, a.g, a.b, 255);
    palette[1] = packTexel(b.r, b.g, b.b, 255);
    if (dxt1 && c0 <= c1) {
        palette[2] = packTexel((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255);
        palette[3] = 0;
    } else {
        palette[2] = packTexel((2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3, 255);
        palette[3] = packTexel((a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3, 255);
    }
    const uint32_t indices = vrx::loadU32(part + 4);
    for (size_t i = 0; i < kBlockTexels; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

/// DXT3: 4 bits of alpha per texel, low nibble first, scaled by 17.
void applyExplicitAlpha(const uint8_t* part, BlockTexels& texels) {
    const uint64_t bits = loadBits(part, 8);
    for (size_t i = 0; i < kBlockTexels; ++i) {
        const uint32_t alpha = uint32_t((bits >> (4 * i)) & 15) * 17;
        texels[i] = (texels[i] & kColourMask) | alpha << 24;
    }
}

/// DXT5: two alpha endpoints, six or four interpolated values (the four-value
/// table adds 0 and 255), and a 3-bit index per texel.
void applyInterpolatedAlpha(const uint8_t* part, BlockTexels& texels) {
    const unsigned a0 = part[0];
    const unsigned a1 = part[1];
    std::array<uint32_t, 8> table{a0, a1};
    if (a0 > a1) {
        for (unsigned k = 1; k <= 6; ++k) table[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (unsigned k = 1; k <= 4; ++k) table[1 + k] = ((5 - k) * a0 + k * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    const uint64_t indices = loadBits(part + 2, 6);
    for (size_t i = 0; i < kBlockTexels; ++i) {
        const uint32_t alpha = table[(indices >> (3 * i)) & 7];
        texels[i] = (texels[i] & kColourMask) | alpha << 24;
    }
}

void decodeBlock(uint8_t format, const uint8_t* block, BlockTexels& texels) {
    switch (format) {
    case texture_format::kDxt1:
        decodeColour(block, true, texels);
        break;
    case texture_format::kDxt3:
        decodeColour(block + 8, false, texels);
        applyExplicitAlpha(block, texels);
        break;
    default:
        decodeColour(block + 8, false, texels);
        applyInterpolatedAlpha(block, texels);
        break;
    }
}

/// Writes the texels of block (bx, by) that lie inside the image.
void storeBlock(const BlockTexels& texels, uint8_t* image, size_t width, size_t height, size_t bx, size_t by) {
    const size_t x = bx * 4;
    const size_t y = by * 4;
    const size_t cols = std::min<size_t>(4, width - x);
    const size_t rows = std::min<size_t>(4, height - y);
    for (size_t r = 0; r < rows; ++r)
        std::memcpy(image + ((y + r) * width + x) * 4, texels.data() + r * 4, cols * 4);
}

std::vector<uint8_t> decodeBlocks(uint8_t format, size_t width, size_t height, const uint8_t* data,
                                  size_t size) {
    const size_t blockBytes = format == texture_format::kDxt1 ? 8 : 16;
    const size_t blocksX = (width + 3) / 4;
    const size_t blocksY = (height + 3) / 4;
    // blocksX x blocksY is below 2^60; compare by division so that no
    // product can wrap before the data is known to be large enough.
    if (blocksX * blocksY > size / blockBytes) return {};
    std::vector<uint8_t> image(width * height * 4);
    BlockTexels texels;
    const uint8_t* block = data;
    for (size_t by = 0; by < blocksY; ++by) {
        for (size_t bx = 0; bx < blocksX; ++bx, block += blockBytes) {
            decodeBlock(format, block, texels);
            storeBlock(texels, image.data(), width, height, bx, by);
        }
    }
    return image;
}

std::vector<uint8_t> copyTexels(bool swapRedBlue, size_t width, size_t height, const uint8_t* data,
                                size_t size) {
    const size_t count = width * height; // below 2^64 for 32-bit dimensions
    if (count > size / 4) return {};
    std::vector<uint8_t> image(data, data + count * 4);
    if (swapRedBlue)
        for (size_t i = 0; i < image.size(); i += 4) std::swap(image[i], image[i + 2]);
    return image;
}

} // namespace

std::vector<uint8_t> decodeRgba8(uint8_t format, unsigned width, unsigned height, const uint8_t* data,
                                 size_t size) {
    if (width == 0 || height == 0) return {};
    switch (format) {
    case texture_format::kRgba8:
    case texture_format::kBgra8:
        return copyTexels(format == texture_format::kBgra8, width, height, data, size);
    case texture_format::kDxt1:
    case texture_format::kDxt3:
    case texture_format::kDxt5:
        return decodeBlocks(format, width, height, data, size);
    default:
        return {};
    }
}

void decodeTexturesInRange(std::vector<DecodedTexture>& out, const vrx::Drm& drm, unsigned firstId,
                           unsigned lastId) {
    for (const vrx::Drm::Section& section : drm.sections) {
        if (section.type != vrx::section::kTexture || section.id < firstId || section.id > lastId) continue;
        const std::optional<Texture> texture = parsePcd9(section, nullptr);
        if (!texture || texture->cube || texture->levels.empty()) continue;
        const TextureLevel& level = texture->levels.front();
        out.push_back(DecodedTexture{section.id, level.width, level.height,
                                     decodeRgba8(texture->format, level.width, level.height,
                                                 level.data.data(), level.data.size())});
    }
}

} // namespace qz::scene
