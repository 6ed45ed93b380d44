#include "cine/movie/SubtitleGeometry.h"

#include "render/DebugText.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

TEST(DebugSubtitles, PlacesBothLinesCentredInScaledCells) {
    // 640 x 480: scale 2; the older line "AB" at x = (320 - 16) / 2 = 152,
    // y = 352 / 480 x 480 / 2 = 176 (units of 2 pixels), its shadow one
    // unit right and down; the newer line at y = 374 / 2 = 187.
    const std::vector<sdl::Vertex2d> v = debugSubtitleVertices(640, 480, "AB", "\xC8");
    ASSERT_EQ(size_t(2 * 2 * 6 + 1 * 2 * 6), v.size());
    const auto expectQuad = [&](size_t first, float x, float y, uint8_t grey, char glyph) {
        const float u0 = float((glyph % 16) * 8) / render::kDebugFontWidth;
        const float v0 = float((glyph / 16 - 2) * 8) / render::kDebugFontHeight;
        EXPECT_FLOAT_EQ(x, v[first].x) << first;
        EXPECT_FLOAT_EQ(y, v[first].y) << first;
        EXPECT_FLOAT_EQ(x + 16, v[first + 2].x) << first; // 8 pixels at scale 2
        EXPECT_FLOAT_EQ(y + 16, v[first + 2].y) << first;
        EXPECT_FLOAT_EQ(u0, v[first].u) << first;
        EXPECT_FLOAT_EQ(v0, v[first].v) << first;
        EXPECT_EQ(grey, v[first].r);
        EXPECT_EQ(255, v[first].a);
    };
    expectQuad(0, 305, 353, 0, 'A');    // shadow of 'A'
    expectQuad(6, 321, 353, 0, 'B');    // shadow of 'B'
    expectQuad(12, 304, 352, 255, 'A'); // 'A'
    expectQuad(18, 320, 352, 255, 'B');
    // A byte outside 32..126 is drawn as '?', centred alone: x = (320 - 8) / 2.
    expectQuad(24, 313, 375, 0, '?');
    expectQuad(30, 312, 374, 255, '?');

    // Below 240 lines the scale stays 1: 200 lines put the older line at 146.67.
    const std::vector<sdl::Vertex2d> small = debugSubtitleVertices(100, 200, "", "x");
    ASSERT_EQ(12u, small.size());
    EXPECT_FLOAT_EQ(374.0f / 480.0f * 200.0f, small[6].y);
    EXPECT_FLOAT_EQ(46.0f, small[6].x);
}

} // namespace
} // namespace qz::app
