#include "render/DebugText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::render {
namespace {

/// The coverage sum of the atlas cell of `code`.
int cellSum(const std::vector<uint8_t>& atlas, int code) {
    const int x0 = (code % 16) * 8, y0 = (code / 16 - 2) * 8;
    int sum = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += atlas[(y0 + y) * kDebugFontWidth + x0 + x];
    return sum;
}

TEST(DebugFont, Atlas) {
    const std::vector<uint8_t> atlas = bakeDebugFont();
    ASSERT_EQ(atlas.size(), 128u * 48u);
    EXPECT_EQ(cellSum(atlas, ' '), 0);
    EXPECT_EQ(cellSum(atlas, 127), 0);
    for (int code = 33; code <= 126; ++code) EXPECT_GT(cellSum(atlas, code), 0) << code;
    for (uint8_t texel : atlas) EXPECT_TRUE(texel == 0 || texel == 255);
    // A few glyph shapes: "|" and "-" are a column and a row of coverage,
    // "_" lies at the bottom and "'" at the top of its cell.
    auto rowSum = [&](int code, int row) {
        int s = 0;
        for (int x = 0; x < 8; ++x)
            s += atlas[((code / 16 - 2) * 8 + row) * kDebugFontWidth + (code % 16) * 8 + x];
        return s;
    };
    int topHalf = 0, bottomHalf = 0;
    for (int row = 0; row < 4; ++row) topHalf += rowSum('_', row);
    for (int row = 4; row < 8; ++row) bottomHalf += rowSum('_', row);
    EXPECT_EQ(topHalf, 0);
    EXPECT_GT(bottomHalf, 0);
    topHalf = bottomHalf = 0;
    for (int row = 0; row < 4; ++row) topHalf += rowSum('\'', row);
    for (int row = 4; row < 8; ++row) bottomHalf += rowSum('\'', row);
    EXPECT_GT(topHalf, 0);
    EXPECT_EQ(bottomHalf, 0);
    // Distinct letters have distinct glyphs.
    auto cell = [&](int code) {
        std::vector<uint8_t> c;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                c.push_back(atlas[((code / 16 - 2) * 8 + y) * kDebugFontWidth + (code % 16) * 8 + x]);
        return c;
    };
    EXPECT_NE(cell('O'), cell('0'));
    EXPECT_NE(cell('l'), cell('1'));
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kOrange = 255u | (192u << 8) | (64u << 16) | (255u << 24);
constexpr uint32_t kBox = 160u << 24;

TEST(OverlayText, LayoutAtScaleOne) {
    const std::vector<std::string> lines = {"A~", "!hi", "", "!"};
    const std::vector<OverlayVertex> v = overlayTextVertices({1920, 1080}, lines, {});
    ASSERT_EQ(v.size(), (1 + 2 + 1 + 2 + 1 + 1) * 6u);
    // Line 0: box from x 2 to 2 x 8 + 6, y from 3 to 13.
    EXPECT_EQ(v[0].x, 2.0f);
    EXPECT_EQ(v[0].y, 3.0f);
    EXPECT_EQ(v[2].x, 22.0f);
    EXPECT_EQ(v[2].y, 13.0f);
    EXPECT_EQ(v[0].u, -1.0f);
    EXPECT_EQ(v[0].colour, kBox);
    // "A" (65): cell column 1, row 2 of the atlas (the first row holds 32..47).
    const OverlayVertex* a = &v[6];
    EXPECT_EQ(a[0].x, 4.0f);
    EXPECT_EQ(a[0].y, 4.0f);
    EXPECT_EQ(a[2].x, 12.0f);
    EXPECT_EQ(a[2].y, 12.0f);
    EXPECT_FLOAT_EQ(a[0].u, 8.0f / 128.0f);
    EXPECT_FLOAT_EQ(a[0].v, 16.0f / 48.0f);
    EXPECT_FLOAT_EQ(a[2].u, 8.0f / 128.0f + 0.0625f);
    EXPECT_FLOAT_EQ(a[2].v, 16.0f / 48.0f + 1.0f / 6.0f);
    EXPECT_EQ(a[0].colour, kWhite);
    // Triangle order (x0, y0), (x1, y0), (x1, y1), (x0, y0), (x1, y1), (x0, y1).
    EXPECT_EQ(a[1].x, a[2].x);
    EXPECT_EQ(a[1].y, a[0].y);
    EXPECT_EQ(a[3].x, a[0].x);
    EXPECT_EQ(a[4].y, a[2].y);
    EXPECT_EQ(a[5].x, a[0].x);
    EXPECT_EQ(a[5].y, a[2].y);
    EXPECT_FLOAT_EQ(v[12].x, 12.0f); // "~" follows at 4 + 8
    // Line 1: "!hi" loses its "!" and is orange, 10 pixels lower.
    const OverlayVertex* box1 = &v[18];
    EXPECT_EQ(box1[0].y, 13.0f);
    EXPECT_EQ(box1[2].x, 2.0f * 8.0f + 6.0f);
    EXPECT_EQ(v[24].colour, kOrange);
    EXPECT_EQ(v[24].y, 14.0f);
    // Lines 2 and 3: boxes 4 wide and no glyphs.
    EXPECT_EQ(v[36].x, 2.0f);
    EXPECT_EQ(v[38].x, 6.0f);
    EXPECT_EQ(v[42].x, 2.0f);
    EXPECT_EQ(v[44].x, 6.0f);
    EXPECT_EQ(v[42].y, 33.0f);
}

TEST(OverlayText, ScaleGrowsWithTheViewportHeight) {
    const std::vector<std::string> line = {"x"};
    struct Case {
        int height;
        float c;
    };
    for (const Case k : {Case{1080, 1}, Case{1599, 1}, Case{1600, 2}, Case{2160, 2}, Case{2400, 3}}) {
        const std::vector<OverlayVertex> v = overlayTextVertices({3840, k.height}, line, {});
        ASSERT_EQ(v.size(), 12u);
        EXPECT_EQ(v[6].x, 4.0f * k.c) << k.height;
        EXPECT_EQ(v[6].y, 4.0f * k.c);
        EXPECT_EQ(v[8].x - v[6].x, 8.0f * k.c);
        EXPECT_EQ(v[2].x, 14.0f * k.c);
    }
}

TEST(OverlayText, UnprintableBytesDrawQuestionMarks) {
    const std::vector<std::string> line = {std::string("\t\x80\xff", 3)};
    const std::vector<OverlayVertex> v = overlayTextVertices({800, 600}, line, {});
    ASSERT_EQ(v.size(), 4u * 6u);
    for (int g = 1; g <= 3; ++g) {
        EXPECT_FLOAT_EQ(v[g * 6].u, 0.9375f);
        EXPECT_FLOAT_EQ(v[g * 6].v, 1.0f / 6.0f);
        EXPECT_FLOAT_EQ(v[g * 6 + 2].u, 1.0f);
        EXPECT_FLOAT_EQ(v[g * 6 + 2].v, 1.0f / 3.0f);
    }
}

TEST(OverlayText, BatchComesFirstAndUnchanged) {
    const std::vector<OverlayVertex> batch = {{1, 2, 3, 4, 5}, {6, 7, -1, -1, 9}};
    const std::vector<OverlayVertex> copy = overlayTextVertices({640, 480}, {}, batch);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[1].x, 6.0f);
    EXPECT_EQ(copy[1].colour, 9u);
    const std::vector<std::string> line = {"a"};
    const std::vector<OverlayVertex> both = overlayTextVertices({640, 480}, line, batch);
    ASSERT_EQ(both.size(), 14u);
    EXPECT_EQ(both[0].x, 1.0f);
    EXPECT_EQ(both[2].colour, kBox);
}

} // namespace
} // namespace qz::render
