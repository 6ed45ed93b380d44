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

/// The eight little-endian bytes at `p` as one number.
uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/// The four colours of a block's colour part, built once per block. `alpha`
/// is the alpha of the opaque entries: 255 for DXT1, 0 for DXT3 and DXT5,
/// whose alpha part is added to every texel. `dxt1` enables the three-colour
/// mode with transparent black that DXT1 takes when c0 <= c1.
std::array<uint32_t, 4> colourPalette(const uint8_t* part, bool dxt1, unsigned alpha) {
    const unsigned c0 = vrx::loadU16(part);
    const unsigned c1 = vrx::loadU16(part + 2);
    const Rgb a = expand565(c0);
    const Rgb b = expand565(c1);
    std::array<uint32_t, 4> palette;
    palette[0] = packTexel(a.r, a.g, a.b, alpha);
    palette[1] = packTexel(b.r, b.g, b.b, alpha);
    if (dxt1 && c0 <= c1) {
        palette[2] = packTexel((a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, alpha);
        palette[3] = 0;
    } else {
        palette[2] = packTexel((2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3, alpha);
        palette[3] = packTexel((a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3, alpha);
    }
    return palette;
}

/// DXT5: two alpha endpoints, six or four interpolated values (the four-value
/// table adds 0 and 255), already shifted into the alpha byte.
std::array<uint32_t, 8> alphaTable(unsigned a0, unsigned a1) {
    std::array<uint32_t, 8> table{a0, a1};
    if (a0 > a1) {
        for (unsigned k = 1; k <= 6; ++k) table[1 + k] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (unsigned k = 1; k <= 4; ++k) table[1 + k] = ((5 - k) * a0 + k * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    for (uint32_t& value : table) value <<= 24;
    return table;
}

/// The 16 texels of one block of `kFormat`, row by row: the colour palette
/// entry of each texel's 2-bit index, with DXT3's 4-bit alpha (scaled by 17)
/// or DXT5's 3-bit alpha index into its table in the alpha byte.
template <uint8_t kFormat>
void decodeBlock(const uint8_t* block, BlockTexels& texels) {
    if constexpr (kFormat == texture_format::kDxt1) {
        const std::array<uint32_t, 4> palette = colourPalette(block, true, 255);
        const uint32_t indices = vrx::loadU32(block + 4);
        for (size_t i = 0; i < kBlockTexels; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
    } else if constexpr (kFormat == texture_format::kDxt3) {
        const std::array<uint32_t, 4> palette = colourPalette(block + 8, false, 0);
        const uint32_t indices = vrx::loadU32(block + 12);
        const uint64_t alphas = load64(block); // texel i in bits 4i to 4i+3
        for (size_t i = 0; i < kBlockTexels; ++i)
            texels[i] = palette[(indices >> (2 * i)) & 3] | uint32_t((alphas >> (4 * i)) & 15) * (17u << 24);
    } else {
        const std::array<uint32_t, 4> palette = colourPalette(block + 8, false, 0);
        const std::array<uint32_t, 8> table = alphaTable(block[0], block[1]);
        const uint32_t indices = vrx::loadU32(block + 12);
        const uint64_t alphas = load64(block) >> 16; // the 48 index bits of bytes 2 to 7
        for (size_t i = 0; i < kBlockTexels; ++i)
            texels[i] = palette[(indices >> (2 * i)) & 3] | table[(alphas >> (3 * i)) & 7];
    }
}

/// Every block of the image, left to right, then top to bottom. Blocks that
/// lie wholly inside the image write their four rows of 16 bytes directly;
/// the texels of edge blocks beyond width or height are dropped.
template <uint8_t kFormat>
void decodeImage(const uint8_t* data, size_t width, size_t height, uint8_t* image) {
    constexpr size_t kBlockBytes = kFormat == texture_format::kDxt1 ? 8 : 16;
    const size_t blocksX = (width + 3) / 4;
    const size_t blocksY = (height + 3) / 4;
    const size_t rowBytes = width * 4;
    BlockTexels texels;
    const uint8_t* block = data;
    for (size_t by = 0; by < blocksY; ++by) {
        uint8_t* top = image + by * 4 * rowBytes;
        const size_t rows = std::min<size_t>(4, height - by * 4);
        for (size_t bx = 0; bx < blocksX; ++bx, block += kBlockBytes) {
            decodeBlock<kFormat>(block, texels);
            uint8_t* corner = top + bx * 16;
            const size_t cols = std::min<size_t>(4, width - bx * 4);
            if (rows == 4 && cols == 4) {
                for (size_t r = 0; r < 4; ++r) std::memcpy(corner + r * rowBytes, texels.data() + r * 4, 16);
                continue;
            }
            for (size_t r = 0; r < rows; ++r)
                for (size_t c = 0; c < cols; ++c) std::memcpy(corner + r * rowBytes + c * 4, &texels[r * 4 + c], 4);
        }
    }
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
    switch (format) {
    case texture_format::kDxt1: decodeImage<texture_format::kDxt1>(data, width, height, image.data()); break;
    case texture_format::kDxt3: decodeImage<texture_format::kDxt3>(data, width, height, image.data()); break;
    default: decodeImage<texture_format::kDxt5>(data, width, height, image.data()); break;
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
