#include "app/menu/Menu.h"

#include "MenuArt.h"

#include "formats/text/LocalText.h"
#include "support/archive/LocalText.h"
#include "ui/OverlayBatch.h"
#include "ui/UiResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qz::app {
namespace {

using namespace menu_art;

class MenuDraw : public testing::Test {
protected:
    OverlayBatch batch(int w, int h) {
        OverlayBatch b;
        b.width = w;
        b.height = h;
        b.resources = &resources;
        return b;
    }
    UiResources resources = art();
    formats::LocalText text = texts();
};

TEST_F(MenuDraw, NothingWithoutAScreen) {
    Menu menu;
    OverlayBatch b = batch(640, 480);
    menu.draw(b, text);
    EXPECT_TRUE(b.vertices.empty());
    menu.screens_ = {screen::kNone};
    menu.draw(b, text);
    EXPECT_TRUE(b.vertices.empty());
}

TEST_F(MenuDraw, TheGameIsDimmedUnderItsMenusButNotTheTitle) {
    ExtrasLists extras;
    for (MenuScreen s = 1; s <= 31; ++s) {
        for (const MenuScreen bottom : {screen::kMainMenu, screen::kPauseMenu}) {
            Menu menu;
            menu.extras_ = &extras;
            menu.push(bottom);
            if (s != bottom) menu.push(s);
            OverlayBatch b = batch(800, 600);
            menu.draw(b, text);
            const bool ownPainter = s == 9 || (s >= 12 && s <= 16) || s == 19 || s == 20 || s == 31;
            const bool dimmed = !b.vertices.empty() && b.vertices[0].colour == 0x70000000 && b.vertices[0].x == 0.0f &&
                                b.vertices[2].x == 800.0f && b.vertices[2].y == 600.0f;
            EXPECT_EQ(dimmed, bottom == screen::kPauseMenu && !ownPainter) << int(s) << " over " << int(bottom);
            for (const OverlayVertex& v : b.vertices) {
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << int(s);
            }
        }
    }
}

TEST_F(MenuDraw, PopupsReplaceTheirParent) {
    Menu menu;
    menu.push(screen::kMainMenu);
    OverlayBatch ring = batch(640, 480);
    menu.draw(ring, text);
    EXPECT_TRUE(spriteQuad(ring, 17)); // the ring backdrop
    EXPECT_TRUE(spriteQuad(ring, 15)); // the discs
    menu.cursor_ = 7;
    menu.handleInput(MenuInput::Accept);
    OverlayBatch popup = batch(640, 480);
    menu.draw(popup, text);
    EXPECT_FALSE(spriteQuad(popup, 17));
    EXPECT_FALSE(spriteQuad(popup, 15));
    EXPECT_TRUE(spriteQuad(popup, 106));
}

TEST_F(MenuDraw, CanvasPlacementAt16By9And4By3) {
    struct Case {
        int w, h;
        int32_t cursor;
        unsigned sprite;
        float cx, cy; ///< canvas centre
    };
    // The confirmation's button highlight: 76.8 x 26.56 at (283.8, 291.1)
    // on yes, (356.9, 291.1) on no.
    const Case cases[] = {{1920, 1080, 0, 107, 283.8f, 291.1f},
                          {1920, 1080, 1, 108, 356.9f, 291.1f},
                          {1024, 768, 0, 107, 283.8f, 291.1f},
                          {1024, 768, 1, 108, 356.9f, 291.1f}};
    for (const Case& c : cases) {
        Menu menu;
        menu.push(screen::kMainMenu);
        menu.popupText_ = 494;
        menu.push(screen::kConfirm);
        menu.cursor_ = c.cursor;
        OverlayBatch b = batch(c.w, c.h);
        menu.draw(b, text);
        const auto quad = spriteQuad(b, c.sprite);
        ASSERT_TRUE(quad) << c.w;
        const double s = double(c.h) / 480.0, ox = (double(c.w) - 640.0 * s) / 2.0;
        EXPECT_NEAR((*quad)[0], ox + (c.cx - 38.4) * s, 1e-3) << c.w;
        EXPECT_NEAR((*quad)[2], ox + (c.cx + 38.4) * s, 1e-3) << c.w;
        EXPECT_NEAR((*quad)[1], (c.cy - 13.28) * s, 1e-3) << c.w;
        EXPECT_NEAR((*quad)[3], (c.cy + 13.28) * s, 1e-3) << c.w;
        EXPECT_FALSE(spriteQuad(b, c.sprite == 107 ? 108 : 107));
    }
}

TEST_F(MenuDraw, ThePictureFillsA4By3WindowAndIsPillarboxedOnAWideOne) {
    for (const auto& [w, h, x0, width] : {std::tuple{800, 600, 0.0f, 800.0f}, std::tuple{1920, 1080, 240.0f, 1440.0f}}) {
        Menu menu;
        menu.push(screen::kMainMenu);
        menu.push(screen::kExtrasPicture);
        OverlayBatch b = batch(w, h);
        menu.draw(b, text);
        ASSERT_EQ(b.vertices.size(), 12u);
        EXPECT_EQ(b.vertices[0].colour, 0xFF000000);
        EXPECT_FLOAT_EQ(b.vertices[6].x, x0);
        EXPECT_FLOAT_EQ(b.vertices[8].x, x0 + width);
        EXPECT_FLOAT_EQ(b.vertices[6].u, 6.0f); // UI image 2
    }
}

TEST_F(MenuDraw, LinesAndTheMapFrame) {
    OverlayBatch b = batch(100, 100);
    appendLine(b, 0xFF00FF00, {10.0f, 10.0f}, {30.0f, 10.0f}, 4.0f);
    ASSERT_EQ(b.vertices.size(), 6u);
    // (a - n, b + n, b - n), (a - n, b + n, a + n) with n = (0, 2).
    const float expected[6][2] = {{10, 8}, {30, 12}, {30, 8}, {10, 8}, {30, 12}, {10, 12}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(b.vertices[size_t(i)].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(b.vertices[size_t(i)].y, expected[i][1]) << i;
        EXPECT_EQ(b.vertices[size_t(i)].u, -1.0f);
    }
    OverlayBatch zero = batch(100, 100);
    appendLine(zero, 0xFFFFFFFF, {5.0f, 5.0f}, {5.0f, 5.0f}, 2.0f);
    for (const OverlayVertex& v : zero.vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));

    for (const auto& [w, h, rule] : {std::tuple{1920, 1080, 1.0f}, std::tuple{320, 240, 1.0f}, std::tuple{3840, 2160, 2.0f}}) {
        Menu menu;
        menu.push(screen::kPda);
        menu.push(screen::kMapView);
        OverlayBatch m = batch(w, h);
        menu.draw(m, text);
        // The top rule right under the bar, at least a pixel high.
        bool found = false;
        for (size_t i = 0; i + 5 < m.vertices.size(); i += 6)
            if (m.vertices[i].colour == 0xFF3E3C37) {
                EXPECT_FLOAT_EQ(m.vertices[i + 2].y - m.vertices[i].y, rule) << w;
                found = true;
                break;
            }
        EXPECT_TRUE(found);
        if (w == 1920) {
            // The side brackets' lines are 2 pixels wide at 1080 lines.
            size_t bracket = 0;
            for (size_t i = 0; i + 2 < m.vertices.size(); ++i)
                if (m.vertices[i].colour == 0xFF6E6C69) {
                    bracket = i;
                    break;
                }
            ASSERT_GT(bracket, 0u);
            EXPECT_FLOAT_EQ(std::fabs(m.vertices[bracket + 1].x - m.vertices[bracket].x), 2.0f);
        }
    }
}

TEST_F(MenuDraw, RingOrderFollowsTheHighlight) {
    Menu menu;
    menu.push(screen::kMainMenu);
    menu.ringGlow_ = {0, 0, 0, 0, 0, 0, 0, 0};
    const auto iconOrder = [&] {
        OverlayBatch b = batch(640, 480);
        menu.draw(b, text);
        std::vector<unsigned> seen;
        for (size_t i = 0; i + 5 < b.vertices.size(); i += 6)
            for (unsigned id : {18u, 19u, 20u, 21u, 22u, 23u, 24u, 26u}) {
                const SpriteRect& r = resources.sprites.at(id);
                if (std::fabs(b.vertices[i].u - (r.u0 + 2.0f)) < 1e-6f && std::fabs(b.vertices[i].v - r.v0) < 1e-6f)
                    seen.push_back(id);
            }
        return seen;
    };
    EXPECT_EQ(iconOrder(), (std::vector<unsigned>{18, 19, 20, 21, 22, 23, 24, 26}));
    menu.ringGlow_[2] = 0.5f;
    EXPECT_EQ(iconOrder(), (std::vector<unsigned>{18, 19, 21, 22, 23, 24, 26, 20}));
}

TEST_F(MenuDraw, TheSlotPanelIsDrawnOverTheSlotRing) {
    Menu menu;
    menu.slots_ = {save::SlotInfo{.name = "savegame-1", .label = "Savegame 1", .time = "10:00:00"}};
    menu.push(screen::kPauseMenu);
    menu.cursor_ = 3;
    menu.push(screen::kLoadGame);
    menu.cursor_ = 1;
    menu.labelFade_ = 1.0f;
    OverlayBatch b = batch(640, 480);
    menu.draw(b, text);
    size_t lastDisc = 0, panelBody = 0;
    const SpriteRect& disc = resources.sprites.at(15);
    for (size_t i = 0; i + 5 < b.vertices.size(); i += 6) {
        if (std::fabs(b.vertices[i].u - (disc.u0 + 2.0f)) < 1e-6f && std::fabs(b.vertices[i].v - disc.v0) < 1e-6f)
            lastDisc = i;
        if (panelBody == 0 && b.vertices[i].u < 0.0f && b.vertices[i].colour == 0xFF000000) panelBody = i;
    }
    ASSERT_GT(panelBody, 0u);
    EXPECT_GT(panelBody, lastDisc) << "the panel follows the ring's quads";

    menu.cursor_ = 0; // no slot row: no panel
    OverlayBatch none = batch(640, 480);
    menu.draw(none, text);
    for (size_t i = 0; i + 5 < none.vertices.size(); i += 6)
        EXPECT_FALSE(none.vertices[i].u < 0.0f && none.vertices[i].colour == 0xFF000000);
}

} // namespace
} // namespace qz::app
