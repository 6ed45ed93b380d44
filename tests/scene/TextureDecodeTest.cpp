#include "scene/TextureDecode.h"

#include "scene/model/Texture.h"
#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/scene/Pcd9.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace qz::scene {
namespace {

using Rgba = std::array<uint8_t, 4>;
namespace pcd9 = testkit::pcd9;

std::vector<uint8_t> decode(uint8_t format, unsigned width, unsigned height, const std::vector<uint8_t>& data) {
    return decodeRgba8(format, width, height, data.data(), data.size());
}

Rgba texelAt(const std::vector<uint8_t>& image, size_t index) {
    return {image[index * 4], image[index * 4 + 1], image[index * 4 + 2], image[index * 4 + 3]};
}

/// A DXT colour part: two RGB565 endpoints and the 2-bit index word.
testkit::Bytes& colourPart(testkit::Bytes& b, uint16_t c0, uint16_t c1, uint32_t indices) {
    return b.u16(c0).u16(c1).u32(indices);
}

// Index word 0xE4E4E4E4 gives every row the indices 0, 1, 2, 3, so texel i
// shows palette entry i % 4.
constexpr uint32_t kEachEntry = 0xE4E4E4E4;

// Endpoints chosen where the floor rule differs from bit replication:
// 0x221E = (4, 16, 30) -> (32, 64, 246); replication would give (33, 65, 247).
// 0x0862 = (1, 3, 2) -> (8, 12, 16).
constexpr uint16_t kBright = 0x221E;
constexpr uint16_t kDark = 0x0862;

TEST(DecodeRgba8, UncompressedCopiesAndSwaps) {
    const std::vector<uint8_t> bgra = {1, 2, 3, 4, 5, 6, 7, 8, 99}; // one byte beyond the level
    EXPECT_EQ(decode(texture_format::kBgra8, 2, 1, bgra), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    EXPECT_EQ(decode(texture_format::kRgba8, 1, 2, bgra), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(DecodeRgba8, ShortOrEmptyInputDecodesNothing) {
    struct Case {
        const char* what;
        uint8_t format;
        unsigned width, height;
        size_t size;
    };
    const Case cases[] = {
        {"RGBA8 one byte short", texture_format::kRgba8, 3, 2, 23},
        {"BGRA8 one byte short", texture_format::kBgra8, 3, 2, 23},
        {"DXT1 7x3 one byte short", texture_format::kDxt1, 7, 3, 15},
        {"DXT3 5x5 one byte short", texture_format::kDxt3, 5, 5, 63},
        {"DXT5 5x5 one byte short", texture_format::kDxt5, 5, 5, 63},
        {"width 0", texture_format::kDxt1, 0, 4, 64},
        {"height 0", texture_format::kRgba8, 4, 0, 64},
        {"unknown format", 5, 1, 1, 64},
        {"dimensions whose byte count wraps 64 bits", texture_format::kRgba8, 0xFFFFFFFFu, 0xFFFFFFFFu, 64},
        {"block count near 2^60", texture_format::kDxt5, 0xFFFFFFFFu, 0xFFFFFFFFu, 64},
    };
    const std::vector<uint8_t> data(64, 0xEE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(decodeRgba8(c.format, c.width, c.height, data.data(), c.size).empty());
    }
    EXPECT_TRUE(decodeRgba8(texture_format::kDxt1, 4, 4, nullptr, 0).empty());
}

struct BlockCase {
    const char* what;
    uint8_t format;
    std::vector<uint8_t> block;
    std::array<Rgba, 4> entries; ///< texel i shows entries[i % 4]
};

std::vector<BlockCase> colourCases() {
    std::vector<BlockCase> cases;
    const auto dxt1 = [](uint16_t c0, uint16_t c1) {
        testkit::Bytes b;
        return std::move(colourPart(b, c0, c1, kEachEntry)).data();
    };
    // DXT3 with every alpha nibble 15, DXT5 with both alpha endpoints 255.
    const auto dxt3 = [](uint16_t c0, uint16_t c1) {
        testkit::Bytes b;
        b.u64(~uint64_t(0));
        return std::move(colourPart(b, c0, c1, kEachEntry)).data();
    };
    const auto dxt5 = [](uint16_t c0, uint16_t c1) {
        testkit::Bytes b;
        b.u8(255).u8(255).zeros(6);
        return std::move(colourPart(b, c0, c1, kEachEntry)).data();
    };
    // Four colours: (2a + b) / 3 and (a + 2b) / 3, rounded down per channel:
    // (64 + 8) / 3 = 24, (128 + 12) / 3 = 46, (492 + 16) / 3 = 169;
    // (32 + 16) / 3 = 16, (64 + 24) / 3 = 29, (246 + 32) / 3 = 92.
    cases.push_back({"DXT1 c0 > c1", texture_format::kDxt1, dxt1(kBright, kDark),
                     {{{32, 64, 246, 255}, {8, 12, 16, 255}, {24, 46, 169, 255}, {16, 29, 92, 255}}}});
    cases.push_back({"DXT1 white over black", texture_format::kDxt1, dxt1(0xFFFF, 0x0000),
                     {{{255, 255, 255, 255}, {0, 0, 0, 255}, {170, 170, 170, 255}, {85, 85, 85, 255}}}});
    // Three colours: (8 + 32) / 2 = 20, (12 + 64) / 2 = 38, (16 + 246) / 2 = 131,
    // and transparent black.
    cases.push_back({"DXT1 c0 < c1", texture_format::kDxt1, dxt1(kDark, kBright),
                     {{{8, 12, 16, 255}, {32, 64, 246, 255}, {20, 38, 131, 255}, {0, 0, 0, 0}}}});
    cases.push_back({"DXT1 c0 == c1", texture_format::kDxt1, dxt1(kBright, kBright),
                     {{{32, 64, 246, 255}, {32, 64, 246, 255}, {32, 64, 246, 255}, {0, 0, 0, 0}}}});
    // DXT3 and DXT5 always use four colours, so index 3 stays opaque.
    cases.push_back({"DXT3 c0 == c1", texture_format::kDxt3, dxt3(kBright, kBright),
                     {{{32, 64, 246, 255}, {32, 64, 246, 255}, {32, 64, 246, 255}, {32, 64, 246, 255}}}});
    cases.push_back({"DXT5 c0 < c1", texture_format::kDxt5, dxt5(kDark, kBright),
                     {{{8, 12, 16, 255}, {32, 64, 246, 255}, {16, 29, 92, 255}, {24, 46, 169, 255}}}});
    cases.push_back({"DXT3 c0 > c1", texture_format::kDxt3, dxt3(kBright, kDark),
                     {{{32, 64, 246, 255}, {8, 12, 16, 255}, {24, 46, 169, 255}, {16, 29, 92, 255}}}});
    return cases;
}

TEST(DecodeRgba8, ColourBlocksHandComputed) {
    for (const BlockCase& c : colourCases()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> image = decode(c.format, 4, 4, c.block);
        ASSERT_EQ(image.size(), 64u);
        for (size_t i = 0; i < 16; ++i) EXPECT_EQ(texelAt(image, i), c.entries[i % 4]) << "texel " << i;
    }
}

TEST(DecodeRgba8, Dxt3AlphaNibblesLowFirst) {
    testkit::Bytes b;
    for (uint8_t byte : {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}) b.u8(byte);
    colourPart(b, 0xFFFF, 0xFFFF, 0); // all white
    const std::vector<uint8_t> image = decode(texture_format::kDxt3, 4, 4, b.data());
    ASSERT_EQ(image.size(), 64u);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(texelAt(image, i), (Rgba{255, 255, 255, uint8_t(17 * i)})) << i;
}

TEST(DecodeRgba8, Dxt5AlphaModes) {
    // Texels 0-7 take alpha indices 0-7, texels 8-15 take 7 down to 0:
    // 3-bit fields packed little-endian into the six index bytes.
    const uint8_t indexBytes[] = {0x88, 0xC6, 0xFA, 0x77, 0x39, 0x05};
    struct Case {
        const char* what;
        uint8_t a0, a1;
        std::array<uint8_t, 8> table;
    };
    const Case cases[] = {
        // ((7 - k) a0 + k a1) / 7: 1210/7, 1020/7, 830/7, 640/7, 450/7, 260/7.
        {"eight values (a0 > a1)", 200, 10, {200, 10, 172, 145, 118, 91, 64, 37}},
        // ((5 - k) a0 + k a1) / 5: 240/5, 430/5, 620/5, 810/5, then 0 and 255.
        {"six values (a0 < a1)", 10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
        {"six values (a0 == a1)", 100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
        // a0 = 1, a1 = 0: 6/7 down to 1/7 all truncate to 0, never round up.
        {"truncation", 1, 0, {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::Bytes b;
        b.u8(c.a0).u8(c.a1).raw(indexBytes);
        colourPart(b, 0x0000, 0x0000, 0); // black
        const std::vector<uint8_t> image = decode(texture_format::kDxt5, 4, 4, b.data());
        ASSERT_EQ(image.size(), 64u);
        for (size_t i = 0; i < 16; ++i) {
            const size_t index = i < 8 ? i : 15 - i;
            EXPECT_EQ(texelAt(image, i), (Rgba{0, 0, 0, c.table[index]})) << "texel " << i;
        }
    }
}

/// Blocks whose 16 texels all differ: colour entry i % 4 of a block-specific
/// palette and DXT5 alpha index i / 2 of an eight-value table.
std::vector<uint8_t> distinctDxt5Blocks(size_t count) {
    testkit::Bytes b;
    for (size_t k = 0; k < count; ++k) {
        uint64_t alphaIndices = 0;
        for (unsigned i = 0; i < 16; ++i) alphaIndices |= uint64_t(i / 2) << (3 * i);
        b.u8(uint8_t(250 - k)).u8(uint8_t(k));
        for (int byte = 0; byte < 6; ++byte) b.u8(uint8_t(alphaIndices >> (8 * byte)));
        colourPart(b, uint16_t(0xF800 | (k << 5)), uint16_t(k), kEachEntry);
    }
    return std::move(b).data();
}

// Blocks go left to right, then top to bottom; texels of edge blocks beyond
// the image are dropped. Each block decoded alone as a 4 x 4 image is the
// reference for where its texels must land.
TEST(DecodeRgba8, BlockPlacementAndEdgeClipping) {
    struct Case {
        unsigned width, height, blocksX, blocksY;
    };
    for (const Case c : {Case{5, 5, 2, 2}, Case{7, 3, 2, 1}, Case{1, 9, 1, 3}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const size_t blockCount = size_t(c.blocksX) * c.blocksY;
        const std::vector<uint8_t> blocks = distinctDxt5Blocks(blockCount);
        const std::vector<uint8_t> image = decode(texture_format::kDxt5, c.width, c.height, blocks);
        ASSERT_EQ(image.size(), size_t(c.width) * c.height * 4);
        for (unsigned y = 0; y < c.height; ++y) {
            for (unsigned x = 0; x < c.width; ++x) {
                const size_t k = (y / 4) * c.blocksX + x / 4;
                const std::vector<uint8_t> alone(blocks.begin() + ptrdiff_t(16 * k),
                                                 blocks.begin() + ptrdiff_t(16 * k + 16));
                const std::vector<uint8_t> reference = decode(texture_format::kDxt5, 4, 4, alone);
                ASSERT_EQ(texelAt(image, size_t(y) * c.width + x), texelAt(reference, (y % 4) * 4 + x % 4))
                    << "texel " << x << "," << y;
            }
        }
    }
}

// --- Cross-check against libsquish -----------------------------------------
//
// The only difference the integer rules allow is in the expansion of the
// 565 endpoints. Here a 5-bit channel v becomes floor(255 v / 31) =
// 8v + floor(7v / 31) and a 6-bit one floor(255 v / 63) = 4v + floor(v / 21);
// libsquish, like most decoders, replicates the top bits: 8v + floor(v / 4)
// and 4v + floor(v / 16). Since 7v/31 <= v/4 < 7v/31 + 1 for v <= 31 (and
// v/21 <= v/16 < v/21 + 1 for v <= 63), libsquish's endpoint channel is the
// same or exactly 1 higher. Each interpolated entry is the floor of a mean
// with positive weights of the two endpoint channels, so it too is the same
// or 1 higher. Alpha values are not expanded and must match exactly, and so
// must DXT1's transparent black.
void expectWithinExpansionBound(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs) {
    ASSERT_EQ(ours.size(), theirs.size());
    size_t reported = 0;
    for (size_t i = 0; i < ours.size() && reported < 10; ++i) {
        const int difference = int(theirs[i]) - int(ours[i]);
        const bool alpha = i % 4 == 3;
        const bool ok = alpha ? difference == 0 : difference == 0 || difference == 1;
        if (!ok) {
            ADD_FAILURE() << "byte " << i << " (texel " << i / 4 << ", channel " << i % 4 << "): ours "
                          << int(ours[i]) << ", libsquish " << int(theirs[i]);
            ++reported;
        }
    }
}

std::vector<uint8_t> squishDecode(int flags, int width, int height, const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> image(size_t(width) * height * 4);
    squish::DecompressImage(image.data(), width, height, blocks.data(), flags);
    return image;
}

uint8_t formatOf(int squishFlags) {
    if (squishFlags & squish::kDxt1) return texture_format::kDxt1;
    if (squishFlags & squish::kDxt3) return texture_format::kDxt3;
    return texture_format::kDxt5;
}

/// A test image: smooth gradients with noise, a band of hard edges, and
/// (for DXT1's sake) scattered transparent texels.
std::vector<uint8_t> sourceImage(int width, int height, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> image(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* t = &image[(size_t(y) * width + x) * 4];
            const uint32_t noise = random();
            const bool edge = (x / 3 + y / 5) % 4 == 0;
            t[0] = uint8_t(x * 255 / width + (noise & 15));
            t[1] = uint8_t(edge ? (noise >> 8) : y * 255 / height);
            t[2] = uint8_t(((x ^ y) * 37) + ((noise >> 16) & 7));
            t[3] = (noise >> 24) < 40 ? 0 : uint8_t(128 + ((x + 2 * y) * 5) % 128 + ((noise >> 20) & 3));
        }
    }
    return image;
}

TEST(DecodeRgba8, MatchesLibsquishOnItsOwnBlocks) {
    struct Size {
        int width, height;
    };
    for (const int format : {squish::kDxt1, squish::kDxt3, squish::kDxt5}) {
        for (const int fit : {squish::kColourClusterFit, squish::kColourRangeFit}) {
            for (const Size size : {Size{64, 64}, Size{13, 7}}) {
                SCOPED_TRACE(testing::Message() << "format " << int(formatOf(format)) << ", fit " << fit << ", "
                                                << size.width << "x" << size.height);
                const int flags = format | fit;
                const std::vector<uint8_t> source = sourceImage(size.width, size.height, uint32_t(flags));
                std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(size.width, size.height, flags)));
                squish::CompressImage(source.data(), size.width, size.height, blocks.data(), flags);
                const std::vector<uint8_t> ours = decode(formatOf(format), unsigned(size.width),
                                                         unsigned(size.height), blocks);
                expectWithinExpansionBound(ours, squishDecode(flags, size.width, size.height, blocks));
            }
        }
    }
}

// libsquish's encoder gives DXT1 blocks with transparent texels the
// three-colour form, so the images above exercise both DXT1 modes.
TEST(DecodeRgba8, LibsquishDxt1BlocksUseBothModes) {
    const std::vector<uint8_t> source = sourceImage(64, 64, 7);
    std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(64, 64, squish::kDxt1)));
    squish::CompressImage(source.data(), 64, 64, blocks.data(), squish::kDxt1);
    size_t threeColour = 0;
    for (size_t at = 0; at < blocks.size(); at += 8) {
        const uint16_t c0 = uint16_t(blocks[at] | blocks[at + 1] << 8);
        const uint16_t c1 = uint16_t(blocks[at + 2] | blocks[at + 3] << 8);
        threeColour += c0 <= c1;
    }
    EXPECT_GT(threeColour, 0u);
    EXPECT_LT(threeColour, blocks.size() / 8);
}

// Every colour endpoint value as c0, against c1 from a permutation of the
// 16-bit values (so every value is c1 once too, and both DXT1 modes occur),
// in all three formats; and every pair of DXT5 alpha endpoints.
TEST(DecodeRgba8, MatchesLibsquishOnEveryEndpoint) {
    constexpr unsigned kWidth = 1024, kHeight = 256; // 65536 blocks
    for (const int format : {squish::kDxt1, squish::kDxt3, squish::kDxt5}) {
        SCOPED_TRACE(testing::Message() << "format " << int(formatOf(format)));
        const size_t blockBytes = format == squish::kDxt1 ? 8 : 16;
        std::vector<uint8_t> blocks(65536 * blockBytes);
        for (uint32_t v = 0; v < 65536; ++v) {
            uint8_t* block = &blocks[v * blockBytes];
            uint8_t* colour = block + blockBytes - 8;
            const uint16_t c0 = uint16_t(v);
            const uint16_t c1 = uint16_t(v * 40503u + 12345u);
            const uint8_t part[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
                                     0xE4, 0x1B, 0x4E, 0xB1};
            std::memcpy(colour, part, 8);
            if (format == squish::kDxt3) {
                for (int i = 0; i < 8; ++i) block[i] = uint8_t(v * 13 + i * 0x35);
            } else if (format == squish::kDxt5) {
                const uint8_t alpha[8] = {uint8_t(v), uint8_t(v >> 8), 0x88, 0xC6, 0xFA, 0x77, 0x39, 0x05};
                std::memcpy(block, alpha, 8);
            }
        }
        const std::vector<uint8_t> ours = decode(formatOf(format), kWidth, kHeight, blocks);
        expectWithinExpansionBound(ours, squishDecode(format, int(kWidth), int(kHeight), blocks));
    }
}

// --- The decoder as the format describes it, texel by texel -----------------

/// Texel (x, y) of a DXT image computed on its own, in the plainest form of
/// the rules: the block it lies in, its palette and alpha rebuilt from the
/// block's bytes every time.
Rgba plainDxtTexel(uint8_t format, unsigned width, const std::vector<uint8_t>& data, unsigned x, unsigned y) {
    const size_t blockBytes = format == texture_format::kDxt1 ? 8 : 16;
    const uint8_t* block = &data[((y / 4) * ((width + 3) / 4) + x / 4) * blockBytes];
    const unsigned i = (y % 4) * 4 + x % 4;
    const uint8_t* colour = block + blockBytes - 8;
    const unsigned c0 = colour[0] | colour[1] << 8, c1 = colour[2] | colour[3] << 8;
    const unsigned index = (unsigned(colour[4 + i / 4]) >> (2 * (i % 4))) & 3;
    const auto channel = [](unsigned c, int shift, unsigned bits) {
        const unsigned max = (1u << bits) - 1, v = (c >> shift) & max;
        return v * 255 / max;
    };
    Rgba out{};
    for (int k = 0; k < 3; ++k) {
        const int shift = k == 0 ? 11 : (k == 1 ? 5 : 0);
        const unsigned bits = k == 1 ? 6 : 5;
        const unsigned a = channel(c0, shift, bits), b = channel(c1, shift, bits);
        unsigned v = 0;
        if (index == 0) v = a;
        else if (index == 1) v = b;
        else if (format == texture_format::kDxt1 && c0 <= c1) v = index == 2 ? (a + b) / 2 : 0;
        else v = index == 2 ? (2 * a + b) / 3 : (a + 2 * b) / 3;
        out[size_t(k)] = uint8_t(v);
    }
    out[3] = format == texture_format::kDxt1 && c0 <= c1 && index == 3 ? 0 : 255;
    if (format == texture_format::kDxt3) {
        out[3] = uint8_t(((block[i / 2] >> (4 * (i % 2))) & 15) * 17);
    } else if (format == texture_format::kDxt5) {
        uint64_t bits = 0;
        for (int b = 0; b < 6; ++b) bits |= uint64_t(block[2 + b]) << (8 * b);
        const unsigned k = unsigned(bits >> (3 * i)) & 7, a0 = block[0], a1 = block[1];
        unsigned alpha = 0;
        if (k == 0) alpha = a0;
        else if (k == 1) alpha = a1;
        else if (a0 > a1) alpha = ((8 - k) * a0 + (k - 1) * a1) / 7;
        else alpha = k == 6 ? 0 : (k == 7 ? 255 : ((6 - k) * a0 + (k - 1) * a1) / 5);
        out[3] = uint8_t(alpha);
    }
    return out;
}

// Random blocks (both DXT1 modes, both DXT5 alpha modes) at sizes that are
// and are not multiples of four: every byte as the texel-by-texel decoder
// gives it.
TEST(DecodeRgba8, EveryTexelAsThePlainRulesGiveIt) {
    std::mt19937 random(12);
    struct Size {
        unsigned width, height;
    };
    for (const uint8_t format : {texture_format::kDxt1, texture_format::kDxt3, texture_format::kDxt5}) {
        for (const Size size : {Size{1, 1}, Size{3, 2}, Size{4, 4}, Size{5, 9}, Size{8, 8}, Size{13, 7},
                                Size{64, 12}, Size{2, 30}}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << ", " << size.width << "x" << size.height);
            const size_t blockBytes = format == texture_format::kDxt1 ? 8 : 16;
            std::vector<uint8_t> data(((size.width + 3) / 4) * ((size.height + 3) / 4) * blockBytes);
            for (uint8_t& b : data) b = uint8_t(random());
            const std::vector<uint8_t> image = decode(format, size.width, size.height, data);
            ASSERT_EQ(image.size(), size_t(size.width) * size.height * 4);
            for (unsigned y = 0; y < size.height; ++y)
                for (unsigned x = 0; x < size.width; ++x)
                    ASSERT_EQ(texelAt(image, size_t(y) * size.width + x),
                              plainDxtTexel(format, size.width, data, x, y))
                        << "texel " << x << "," << y;
        }
    }
}

// --- Textures of a section file ----------------------------------------------

std::vector<uint8_t> texture(uint32_t format, uint16_t width, uint16_t height, std::vector<uint8_t> pixels,
                             unsigned levels = 1) {
    testkit::Pcd9Texture t;
    t.format = format;
    t.width = width;
    t.height = height;
    t.levelCount = levels;
    t.pixels = std::move(pixels);
    return testkit::writePcd9(t);
}

TEST(DecodeTexturesInRange, TakesParsable2dTexturesInSectionOrder) {
    testkit::DrmFile file;
    const auto add = [&](uint32_t id, std::vector<uint8_t> data, uint8_t type = pcd9::kTextureSection) {
        testkit::DrmSection section = testkit::textureSection(id, std::move(data));
        section.type = type;
        file.sections.push_back(std::move(section));
    };
    const std::vector<uint8_t> bgra = {10, 20, 30, 40, 50, 60, 70, 80};
    // A white 4 x 4 DXT1 block, then its 2 x 2 mip.
    std::vector<uint8_t> dxt1 = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    testkit::Pcd9Texture cube;
    cube.cube = true;
    cube.pixels = testkit::pcd9PatternPixels(cube);
    testkit::Pcd9Texture palettised;
    palettised.palette = 1;
    palettised.pixels = {1, 2, 3, 4};

    add(2, texture(pcd9::kA8R8G8B8, 2, 1, bgra));          // below the range
    add(7, texture(pcd9::kA8R8G8B8, 2, 1, bgra));          // last id of the range
    add(5, texture(pcd9::kA8R8G8B8, 2, 1, bgra), 10);      // a material section
    add(3, texture(pcd9::kDxt1, 4, 4, dxt1, 2));           // first id of the range
    add(4, testkit::writePcd9(palettised));                // does not parse
    add(6, testkit::writePcd9(cube));                      // cube
    add(5, texture(pcd9::kA8R8G8B8, 0, 1, {}));            // parses, but no pixels
    add(8, texture(pcd9::kA8R8G8B8, 2, 1, bgra));          // above the range
    add(0xFFFFFFFFu, texture(pcd9::kA8R8G8B8, 1, 1, {1, 2, 3, 4}));
    const vrx::Drm drm = vrx::parseDrm(testkit::writeDrm(file));

    std::vector<DecodedTexture> out(1); // appended to, not replaced
    out[0].id = 99;
    decodeTexturesInRange(out, drm, 3, 7);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].id, 99u);
    EXPECT_EQ(out[1].id, 7u);
    EXPECT_EQ(out[1].width, 2u);
    EXPECT_EQ(out[1].height, 1u);
    EXPECT_EQ(out[1].rgba, (std::vector<uint8_t>{30, 20, 10, 40, 70, 60, 50, 80}));
    EXPECT_EQ(out[2].id, 3u);
    EXPECT_EQ(out[2].width, 4u);
    EXPECT_EQ(out[2].height, 4u);
    EXPECT_EQ(out[2].rgba, std::vector<uint8_t>(64, 255));
    EXPECT_EQ(out[3].id, 5u);
    EXPECT_EQ(out[3].width, 0u);
    EXPECT_EQ(out[3].height, 1u);
    EXPECT_TRUE(out[3].rgba.empty());

    std::vector<DecodedTexture> high;
    decodeTexturesInRange(high, drm, 0x80000000u, 0xFFFFFFFFu);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].id, 0xFFFFFFFFu);
    EXPECT_EQ(high[0].rgba, (std::vector<uint8_t>{3, 2, 1, 4}));
}

} // namespace
} // namespace qz::scene
