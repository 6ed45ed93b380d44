// The overlay batch's quads: pixel quads, pages, the virtual canvas on
// windows of several shapes, sprites (stretched, mirrored, at their own
// size), bands and the two menu panels.
#include "UiFixtures.h"

#include "ui/OverlayBatch.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

using test::expectImage;
using test::expectQuad;
using test::expectSolid;
using test::expectVertices;

TEST(OverlayBatch, PixelQuadsAndPages) {
    OverlayBatch batch{800, 600, nullptr, nullptr, {}};
    batch.fillRect(0x80402010, 10, 20, 30, 40);
    batch.gradientRect(0x00000000, 0xFF000000, 1, 2, 3, 4);
    batch.image(1, 0xFFFFFFFF, 0, 0, 8, 8, 0, 0.25f, 1, 0.75f);
    batch.image(2, 0xFFFFFFFF, 0, 0, 8, 8, 0.5f, 0, 0.75f, 1);
    batch.atlasImage(0x11223344, 5, 6, 7, 8, 0.125f, 0.5f, 0.25f, 1);

    const std::vector<OverlayVertex> expected = {
        {10, 20, -1, -1, 0x80402010}, {40, 20, -1, -1, 0x80402010}, {40, 60, -1, -1, 0x80402010},
        {10, 20, -1, -1, 0x80402010}, {40, 60, -1, -1, 0x80402010}, {10, 60, -1, -1, 0x80402010},
        // The left corners carry the left colour.
        {1, 2, -1, -1, 0x00000000}, {3, 2, -1, -1, 0xFF000000}, {3, 4, -1, -1, 0xFF000000},
        {1, 2, -1, -1, 0x00000000}, {3, 4, -1, -1, 0xFF000000}, {1, 4, -1, -1, 0x00000000},
        // Page 1: u + 4.
        {0, 0, 4, 0.25f, 0xFFFFFFFF}, {8, 0, 5, 0.25f, 0xFFFFFFFF}, {8, 8, 5, 0.75f, 0xFFFFFFFF},
        {0, 0, 4, 0.25f, 0xFFFFFFFF}, {8, 8, 5, 0.75f, 0xFFFFFFFF}, {0, 8, 4, 0.75f, 0xFFFFFFFF},
        // Page 2: u + 6.
        {0, 0, 6.5f, 0, 0xFFFFFFFF}, {8, 0, 6.75f, 0, 0xFFFFFFFF}, {8, 8, 6.75f, 1, 0xFFFFFFFF},
        {0, 0, 6.5f, 0, 0xFFFFFFFF}, {8, 8, 6.75f, 1, 0xFFFFFFFF}, {0, 8, 6.5f, 1, 0xFFFFFFFF},
        // The atlas: u + 2.
        {5, 6, 2.125f, 0.5f, 0x11223344}, {12, 6, 2.25f, 0.5f, 0x11223344}, {12, 14, 2.25f, 1, 0x11223344},
        {5, 6, 2.125f, 0.5f, 0x11223344}, {12, 14, 2.25f, 1, 0x11223344}, {5, 14, 2.125f, 1, 0x11223344},
    };
    expectVertices(batch.vertices, expected);
}

// The canvas spans the window's height; its horizontal placement depends on
// the window's shape: centred with margins on 16:9, exact on 4:3,
// overhanging on 5:4.
TEST(OverlayBatch, CanvasOnWindowShapes) {
    struct Case {
        int32_t width, height;
        float s, ox;
    };
    const Case cases[] = {
        {640, 480, 1.0f, 0.0f},               // 4:3
        {1024, 768, 1.6f, 0.0f},              // 4:3
        {1920, 1080, 2.25f, 240.0f},          // 16:9
        {1280, 720, 1.5f, 160.0f},            // 16:9
        {1280, 1024, 2.1333333f, -42.666667f}, // 5:4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        OverlayBatch batch{c.width, c.height, nullptr, nullptr, {}};
        EXPECT_TRUE(test::near(batch.canvasScale(), c.s));
        EXPECT_TRUE(test::near(batch.canvasLeft(), c.ox));
        batch.canvasRect(0xFF000000, 0, 0, 640, 480);
        batch.canvasRect(0x12345678, 100, 50, 20, 10);
        std::vector<OverlayVertex> expected;
        expectSolid(expected, 0xFF000000, c.ox, 0, 640 * c.s, float(c.height));
        expectSolid(expected, 0x12345678, c.ox + 100 * c.s, 50 * c.s, 20 * c.s, 10 * c.s);
        expectVertices(batch.vertices, expected);
    }
    // Canvas x 320 is the window's centre: the full canvas covers 240..1680.
    OverlayBatch wide{1920, 1080, nullptr, nullptr, {}};
    wide.canvasRect(0, 0, 0, 640, 480);
    EXPECT_FLOAT_EQ(wide.vertices[0].x, 240.0f);
    EXPECT_FLOAT_EQ(wide.vertices[1].x, 1680.0f);
    EXPECT_FLOAT_EQ(wide.vertices[2].y, 1080.0f);
}

TEST(OverlayBatch, SpritesStretchedMirroredAndAtTheirOwnSize) {
    const UiResources resources = test::fixtureResources();
    const SpriteRect& r = *resources.sprite(test::kSprite); // 64 x 32 pixels
    OverlayBatch batch{1920, 1080, &resources, nullptr, {}};
    const float s = 2.25f, ox = 240.0f;

    batch.canvasSprite(test::kSprite, 0x80FFFFFF, 320, 240, 100, 50);
    batch.canvasSpriteMirrored(test::kSprite, false, false, 100, 200, 40, 20);
    batch.canvasSpriteMirrored(test::kSprite, true, false, 100, 200, 40, 20);
    batch.canvasSpriteMirrored(test::kSprite, false, true, 100, 200, 40, 20);
    batch.canvasSpriteMirrored(test::kSprite, true, true, 100, 200, 40, 20);
    batch.spriteAt(test::kSprite, 0xFF00FF00, false, 50, 60, 10, -4, 0.5f);
    batch.spriteAt(test::kSprite, 0xFF00FF00, true, 50, 60, 10, -4, 0.5f);

    std::vector<OverlayVertex> e;
    expectImage(e, 0, 0x80FFFFFF, ox + 270 * s, 215 * s, 100 * s, 50 * s, r.u0, r.v0, r.u1, r.v1);
    const float mx = ox + 80 * s, my = 190 * s, mw = 40 * s, mh = 20 * s;
    expectImage(e, 0, 0xFFFFFFFF, mx, my, mw, mh, r.u0, r.v0, r.u1, r.v1);
    expectImage(e, 0, 0xFFFFFFFF, mx, my, mw, mh, r.u1, r.v0, r.u0, r.v1); // the left edge samples u1
    expectImage(e, 0, 0xFFFFFFFF, mx, my, mw, mh, r.u0, r.v1, r.u1, r.v0);
    expectImage(e, 0, 0xFFFFFFFF, mx, my, mw, mh, r.u1, r.v1, r.u0, r.v0);
    // Own size: 64 x 32 pixels x 0.5 x s; anchor (50 + 10 s, 60 - 4 s).
    const float w = 64 * 0.5f * s, h = 32 * 0.5f * s, ax = 50 + 10 * s, ay = 60 - 4 * s;
    expectImage(e, 0, 0xFF00FF00, ax, ay, w, h, r.u0, r.v0, r.u1, r.v1);
    expectImage(e, 0, 0xFF00FF00, ax - w / 2, ay - h / 2, w, h, r.u0, r.v0, r.u1, r.v1);
    expectVertices(batch.vertices, e);
}

TEST(OverlayBatch, AbsentSpritesAndResourcesAppendNothing) {
    const UiResources resources = test::fixtureResources();
    for (const UiResources* res : {&resources, static_cast<const UiResources*>(nullptr)}) {
        SCOPED_TRACE(res ? "unknown sprite id" : "no resources");
        const unsigned id = res ? 999 : test::kSprite;
        OverlayBatch batch{640, 480, res, nullptr, {}};
        batch.canvasSprite(id, 0xFFFFFFFF, 1, 2, 3, 4);
        batch.canvasSpriteMirrored(id, true, true, 1, 2, 3, 4);
        batch.spriteAt(id, 0xFFFFFFFF, true, 1, 2, 3, 4, 1);
        EXPECT_TRUE(batch.vertices.empty());
    }
}

TEST(OverlayBatch, BandsFadeOnBothSides) {
    OverlayBatch batch{1280, 720, nullptr, nullptr, {}};
    const float s = 1.5f, ox = 160.0f;
    batch.canvasBand(0xC0102030, 100, 20, 50, 150);
    batch.canvasBand(0xFF000000, 0, 10, 30, 30); // no fade: zero-width fade quads
    std::vector<OverlayVertex> e;
    const auto x = [&](float cx) { return ox + cx * s; };
    expectQuad(e, x(170), 150, x(270), 180, -1, -1, -1, -1, 0x00102030, 0xC0102030);
    expectQuad(e, x(270), 150, x(370), 180, -1, -1, -1, -1, 0xC0102030, 0xC0102030);
    expectQuad(e, x(370), 150, x(470), 180, -1, -1, -1, -1, 0xC0102030, 0x00102030);
    expectQuad(e, x(290), 0, x(290), 15, -1, -1, -1, -1, 0x00000000, 0xFF000000);
    expectQuad(e, x(290), 0, x(350), 15, -1, -1, -1, -1, 0xFF000000, 0xFF000000);
    expectQuad(e, x(350), 0, x(350), 15, -1, -1, -1, -1, 0xFF000000, 0x00000000);
    expectVertices(batch.vertices, e);
}

TEST(OverlayBatch, MenuPanels) {
    const UiResources resources = test::fixtureResources();
    const SpriteRect& rule = *resources.sprite(test::kRule);
    const float s = 2.25f, ox = 240.0f;
    const auto x = [&](float cx) { return ox + cx * s; };
    std::vector<OverlayVertex> panel;
    expectQuad(panel, x(139), 110 * s, x(195), 300 * s, -1, -1, -1, -1, 0x00000000, 0xFF000000);
    expectQuad(panel, x(195), 110 * s, x(445), 300 * s, -1, -1, -1, -1, 0xFF000000, 0xFF000000);
    expectQuad(panel, x(445), 110 * s, x(501), 300 * s, -1, -1, -1, -1, 0xFF000000, 0x00000000);

    OverlayBatch bare{1920, 1080, nullptr, nullptr, {}};
    bare.listPanel(300);
    expectVertices(bare.vertices, panel); // no rules without sprite 105

    OverlayBatch batch{1920, 1080, &resources, nullptr, {}};
    batch.listPanel(300);
    expectImage(panel, 0, 0xFFFFFFFF, x(115.5f), 109.75f * s, 409 * s, 1.8f * s, rule.u0, rule.v0, rule.u1, rule.v1);
    expectImage(panel, 0, 0xFFFFFFFF, x(320 - 204.5f), (300.65f - 0.9f) * s, 409 * s, 1.8f * s, rule.u0, rule.v0,
                rule.u1, rule.v1);
    expectVertices(batch.vertices, panel);

    OverlayBatch dialog{1920, 1080, nullptr, nullptr, {}};
    dialog.dialogPanel();
    std::vector<OverlayVertex> frame;
    expectSolid(frame, 0xFF423C10, x(256.46667f), 270.19998f * s, 326.86667f * s, 0.93333334f * s);
    expectSolid(frame, 0xFF000000, x(256.46667f), 271.53333f * s, 326.86667f * s, 78.466675f * s);
    expectVertices(dialog.vertices, frame);
}

} // namespace
} // namespace qz::app
