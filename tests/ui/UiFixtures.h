#pragma once

// In-memory UI resources with round numbers for the drawing tests, and
// helpers to build and compare expected vertex lists.

#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qz::app::test {

/// Texture ids of the fixture.
inline constexpr uint32_t kPage0 = 10;
inline constexpr uint32_t kPage1 = 11;
inline constexpr uint32_t kSprite = 20; ///< 64 x 32 pixels at u 0.5..0.53125, v 0.25..0.28125
inline constexpr uint32_t kRule = 105;

/// An atlas of 2048 x 1024 (pixels not filled) with: page 0 at pixel
/// (512, 512), 256 x 128 (one texel = 1/2048 by 1/1024); page 1 at (0, 0),
/// 128 x 64; sprite 20 at (1024, 256), 64 x 32; sprite 105 at (0, 512), 32 x
/// 4. The font: cell height 16, extra advance 2, scale x 0.5, y 0.75; glyphs
/// 'A' (width 10, cell 16, 24), ' ' (width 4, cell 0, 0), '/' (width 6, cell
/// 40, 0), U+1801 (page 1, width 12, cell 12, 16), U+18AF (page 1, width 8,
/// cell 0, 48), U+1820 (page 1, width 8, cell 24, 0).
inline UiResources fixtureResources() {
    UiResources r;
    r.atlas.width = 2048;
    r.atlas.height = 1024;
    const auto rect = [](float x, float y, int32_t w, int32_t h) {
        return SpriteRect{x / 2048.0f, y / 1024.0f, (x + float(w)) / 2048.0f, (y + float(h)) / 1024.0f, w, h};
    };
    r.sprites[kPage0] = rect(512, 512, 256, 128);
    r.sprites[kPage1] = rect(0, 0, 128, 64);
    r.sprites[kSprite] = rect(1024, 256, 64, 32);
    r.sprites[kRule] = rect(0, 512, 32, 4);
    GameFont& f = r.font;
    f.page0Texture = kPage0;
    f.page1Texture = kPage1;
    f.cellHeight = 16;
    f.extraAdvance = 2;
    f.scaleX = 0.5f;
    f.scaleY = 0.75f;
    f.glyphs['A'] = Glyph{10, 16, 24, 0};
    f.glyphs[' '] = Glyph{4, 0, 0, 0};
    f.glyphs['/'] = Glyph{6, 40, 0, 0};
    f.glyphs[0x1801] = Glyph{12, 12, 16, 1};
    f.glyphs[0x18AF] = Glyph{8, 0, 48, 1};
    f.glyphs[0x1820] = Glyph{8, 24, 0, 1};
    return r;
}

/// Appends the six vertices of a quad as the batch lays them out.
inline void expectQuad(std::vector<OverlayVertex>& out, float x0, float y0, float x1, float y1, float u0, float v0,
                       float u1, float v1, uint32_t left, uint32_t right) {
    const OverlayVertex a{x0, y0, u0, v0, left}, b{x1, y0, u1, v0, right}, c{x1, y1, u1, v1, right},
        d{x0, y1, u0, v1, left};
    out.insert(out.end(), {a, b, c, a, c, d});
}

/// A solid quad of (x, y, w, h).
inline void expectSolid(std::vector<OverlayVertex>& out, uint32_t colour, float x, float y, float w, float h) {
    expectQuad(out, x, y, x + w, y + h, -1, -1, -1, -1, colour, colour);
}

/// A textured quad of (x, y, w, h) on `page`.
inline void expectImage(std::vector<OverlayVertex>& out, unsigned page, uint32_t colour, float x, float y, float w,
                        float h, float u0, float v0, float u1, float v1) {
    const float o = float(2 * page + 2);
    expectQuad(out, x, y, x + w, y + h, u0 + o, v0, u1 + o, v1, colour, colour);
}

inline bool near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); }

/// Compares two vertex lists field by field (positions and texture
/// coordinates to a relative 1e-4, colours exactly).
inline void expectVertices(const std::vector<OverlayVertex>& actual, const std::vector<OverlayVertex>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        const OverlayVertex& a = actual[i];
        const OverlayVertex& e = expected[i];
        EXPECT_TRUE(near(a.x, e.x) && near(a.y, e.y) && near(a.u, e.u) && near(a.v, e.v) && a.colour == e.colour)
            << "vertex " << i << " (quad " << i / 6 << "): got (" << a.x << ", " << a.y << ", " << a.u << ", " << a.v
            << ", " << std::hex << a.colour << std::dec << ") expected (" << e.x << ", " << e.y << ", " << e.u << ", "
            << e.v << ", " << std::hex << e.colour << std::dec << ")";
    }
}

/// The expected quad of `glyph` with its pen at canvas (penX, y), worked out
/// from the font's metrics: width x scaleX x scale by cellHeight x scaleY x
/// scale, sampling half a texel inside the glyph's cell.
inline void expectGlyph(std::vector<OverlayVertex>& out, const UiResources& r, const OverlayBatch& b, const Glyph& g,
                        float penX, float y, float scale, uint32_t colour) {
    const SpriteRect& p = *r.sprite(g.page ? r.font.page1Texture : r.font.page0Texture);
    const float du = (p.u1 - p.u0) / float(p.width), dv = (p.v1 - p.v0) / float(p.height);
    const float gu = p.u0 + g.x * du, gv = p.v0 + g.y * dv;
    const float s = b.canvasScale(), ox = b.canvasLeft();
    expectImage(out, 0, colour, ox + penX * s, y * s, g.width * r.font.scaleX * scale * s,
                r.font.cellHeight * r.font.scaleY * scale * s, gu + du / 2, gv + dv / 2, gu + (g.width - 0.5f) * du,
                gv + (r.font.cellHeight - 0.5f) * dv);
}

/// The pen advance of `glyph`.
inline float advance(const UiResources& r, const Glyph& g, float scale, float spacing = 0) {
    return (g.width + r.font.extraAdvance) * r.font.scaleX * scale - 1 + spacing;
}

/// Width of a text of the fixture's ASCII glyphs.
inline float textWidth(const UiResources& r, std::string_view text, float scale) {
    float w = 0;
    for (char c : text) w += advance(r, r.font.glyphs.at(uint32_t(c)), scale);
    return w;
}

/// The quads of a text of the fixture's ASCII glyphs drawn at canvas (x, y).
inline void expectText(std::vector<OverlayVertex>& out, const UiResources& r, const OverlayBatch& b,
                       std::string_view text, float x, float y, float scale, uint32_t colour) {
    for (char c : text) {
        const Glyph& g = r.font.glyphs.at(uint32_t(c));
        expectGlyph(out, r, b, g, x, y, scale, colour);
        x += advance(r, g, scale);
    }
}

} // namespace qz::app::test
