#include "cine/movie/SubtitleGeometry.h"

#include "render/DebugText.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <array>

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

/// A 256 x 256 atlas whose font page 0 (sprite 7) lies at pixel (64, 128),
/// 128 x 64, so one page texel is 1/256 of the atlas both ways. The font:
/// cell height 16, extra advance 2, scale 1 x 1; 'A' 10 texels wide in the
/// cell at (16, 8), 'B' 6 wide at (40, 0).
UiResources subtitleFont() {
    UiResources r;
    r.atlas.width = 256;
    r.atlas.height = 256;
    r.sprites[7] = SpriteRect{0.25f, 0.5f, 0.75f, 0.75f, 128, 64};
    r.font.page0Texture = 7;
    r.font.page1Texture = 8;
    r.font.cellHeight = 16;
    r.font.extraAdvance = 2;
    r.font.scaleX = 1.0f;
    r.font.scaleY = 1.0f;
    r.font.glyphs['A'] = Glyph{10, 16, 8, 0};
    r.font.glyphs['B'] = Glyph{6, 40, 0, 0};
    return r;
}

/// One expected glyph quad in window pixels with its texture rectangle in
/// atlas units and its colour bytes.
struct ExpectedQuad {
    float x, y, w, h;
    float u0, v0, u1, v1;
    std::array<uint8_t, 4> rgba;
};

void expectQuads(const std::vector<sdl::Vertex2d>& v, const std::vector<ExpectedQuad>& quads) {
    ASSERT_EQ(quads.size() * 6, v.size());
    for (size_t q = 0; q < quads.size(); ++q) {
        const ExpectedQuad& e = quads[q];
        // Corners in the batch's order: top-left, top-right, bottom-right,
        // top-left, bottom-right, bottom-left.
        const float xs[6] = {e.x, e.x + e.w, e.x + e.w, e.x, e.x + e.w, e.x};
        const float ys[6] = {e.y, e.y, e.y + e.h, e.y, e.y + e.h, e.y + e.h};
        const float us[6] = {e.u0, e.u1, e.u1, e.u0, e.u1, e.u0};
        const float vs[6] = {e.v0, e.v0, e.v1, e.v0, e.v1, e.v1};
        for (size_t k = 0; k < 6; ++k) {
            const sdl::Vertex2d& a = v[q * 6 + k];
            SCOPED_TRACE("quad " + std::to_string(q) + " vertex " + std::to_string(k));
            EXPECT_NEAR(xs[k], a.x, 1e-3);
            EXPECT_NEAR(ys[k], a.y, 1e-3);
            EXPECT_NEAR(us[k], a.u, 1e-6);
            EXPECT_NEAR(vs[k], a.v, 1e-6);
            EXPECT_EQ(e.rgba, (std::array<uint8_t, 4>{a.r, a.g, a.b, a.a}));
        }
    }
}

TEST(FontSubtitles, GameFontLinesAsWindowVertices) {
    const UiResources font = subtitleFont();
    // 1280 x 720: canvas scale s = 720 / 480 = 1.5, left edge ox = (1280 -
    // 640 x 1.5) / 2 = 160. At text scale 0.6 'A' advances (10 + 2) x 0.6 - 1
    // = 6.2 and 'B' (6 + 2) x 0.6 - 1 = 3.8 canvas units, so "AB" (10 wide)
    // starts at canvas x 315 and "B" at 320 - 1.9 = 318.1. Quads are 9 x 14.4
    // pixels for 'A' (10 x 0.6 x 1.5 by 16 x 0.6 x 1.5) and 5.4 x 14.4 for 'B'.
    // Each glyph samples half a texel inside its cell: 'A' from atlas texel
    // (64 + 16.5, 128 + 8.5) to (64 + 25.5, 128 + 23.5), 'B' from (104.5,
    // 128.5) to (109.5, 143.5), out of 256; the batch's page offset of 2 in u
    // is taken off again.
    const float t = 1.0f / 256.0f;
    const float aU0 = 80.5f * t, aV0 = 136.5f * t, aU1 = 89.5f * t, aV1 = 151.5f * t;
    const float bU0 = 104.5f * t, bV0 = 128.5f * t, bU1 = 109.5f * t, bV1 = 143.5f * t;
    // The shadow is 0xC0000000 (bytes R, G, B, A in memory: 0, 0, 0, 0xC0),
    // one canvas unit right and down; the text is opaque white.
    const std::array<uint8_t, 4> shadow{0, 0, 0, 0xC0}, white{255, 255, 255, 255};
    const ExpectedQuad olderShadowA{160 + 316.0f * 1.5f, 353 * 1.5f, 9, 14.4f, aU0, aV0, aU1, aV1, shadow};
    const ExpectedQuad olderShadowB{160 + 322.2f * 1.5f, 353 * 1.5f, 5.4f, 14.4f, bU0, bV0, bU1, bV1, shadow};
    const ExpectedQuad olderA{160 + 315.0f * 1.5f, 352 * 1.5f, 9, 14.4f, aU0, aV0, aU1, aV1, white};
    const ExpectedQuad olderB{160 + 321.2f * 1.5f, 352 * 1.5f, 5.4f, 14.4f, bU0, bV0, bU1, bV1, white};
    const ExpectedQuad newerShadowB{160 + 319.1f * 1.5f, 375 * 1.5f, 5.4f, 14.4f, bU0, bV0, bU1, bV1, shadow};
    const ExpectedQuad newerB{160 + 318.1f * 1.5f, 374 * 1.5f, 5.4f, 14.4f, bU0, bV0, bU1, bV1, white};

    expectQuads(fontSubtitleVertices(font, 1280, 720, "AB", "B"),
                {olderShadowA, olderShadowB, olderA, olderB, newerShadowB, newerB});
    // An empty older line leaves its place empty; the newer one stays at 374.
    expectQuads(fontSubtitleVertices(font, 1280, 720, "", "B"), {newerShadowB, newerB});
    EXPECT_TRUE(fontSubtitleVertices(font, 1280, 720, "", "").empty());

    // Without the page's sprite nothing is drawn.
    UiResources noPage = font;
    noPage.sprites.clear();
    EXPECT_TRUE(fontSubtitleVertices(noPage, 1280, 720, "AB", "B").empty());
}

} // namespace
} // namespace qz::app
