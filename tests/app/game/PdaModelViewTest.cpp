// The PDA's model preview: which row's model a page asks for and where, and
// when it is drawn into the backdrop again.
#include "app/game/PdaModelView.h"

#include "vrx/FormatError.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

using Rect = std::array<int32_t, 4>;

Menu pdaMenu() {
    Menu menu;
    menu.push(screen::kPauseMenu);
    menu.push(screen::kPda);
    menu.weapons_ = {PdaWeaponRow{.weapon = 1, .objectName = "wp_uzi"},
                     PdaWeaponRow{.weapon = 2, .objectName = "wp_shotgun"}};
    menu.collectibles_[0] = {PdaItemRow{.nameText = 1274, .spriteId = 706},
                             PdaItemRow{.nameText = 1248, .modelName = "pr_grenade"}, PdaItemRow{.nameText = 9}};
    menu.collectibles_[1] = {PdaItemRow{.nameText = 1260, .modelName = "g_grapple"}};
    return menu;
}

TEST(PdaModelView, TheWeaponsAndCollectiblesPagesAskForTheCursorRowsModel) {
    struct Case {
        MenuScreen screen;
        int32_t category, cursor;
        const char* model; ///< null: no preview
        Rect rect;
    };
    const Case cases[] = {
        {screen::kWeapons, 0, 1, "wp_shotgun", {573, 214, 422, 163}},
        {screen::kWeapons, 0, 0, "wp_uzi", {573, 214, 422, 163}},
        {screen::kWeapons, 0, 2, nullptr, {}},  // the back row
        {screen::kWeapons, 0, -1, nullptr, {}},
        {screen::kCollectibleList, 0, 1, "pr_grenade", {580, 193, 433, 167}},
        {screen::kCollectibleList, 0, 0, nullptr, {}}, // a picture sprite instead
        {screen::kCollectibleList, 0, 2, nullptr, {}}, // no model named
        {screen::kCollectibleList, 1, 0, "g_grapple", {580, 193, 433, 167}},
        {screen::kCollectibles, 0, 0, nullptr, {}},
        {screen::kPda, 0, 2, nullptr, {}},
    };
    for (const Case& c : cases) {
        Menu menu = pdaMenu();
        if (c.screen == screen::kCollectibleList) {
            menu.push(screen::kCollectibles);
            menu.cursor_ = c.category;
        }
        if (c.screen != screen::kPda) menu.push(c.screen);
        menu.cursor_ = c.cursor;
        const std::optional<PdaModelRequest> request = pdaModelRequest(menu);
        ASSERT_EQ(request.has_value(), c.model != nullptr) << int(c.screen) << " " << c.cursor;
        if (!request) continue;
        EXPECT_EQ(request->model, c.model);
        EXPECT_EQ(request->rect, c.rect);
    }
}

/// A backdrop of `width` x 720 in one colour.
Backdrop backdrop(const char* name, uint32_t width) {
    Backdrop b;
    b.name = name;
    b.image.width = width;
    b.image.height = 720;
    b.image.pixels.assign(size_t(width) * 720 * 4, 200);
    b.generation = 1;
    return b;
}

std::array<uint8_t, 4> pixel(const Backdrop& b, uint32_t x, uint32_t y) {
    const uint8_t* p = &b.image.pixels[(size_t(y) * b.image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

/// One upright triangle, untextured.
MapModel triangle() {
    MapModel m;
    m.positions = {{-10, 0, 0}, {10, 0, 0}, {0, 0, 20}};
    m.uvs.resize(3);
    m.indices = {0, 1, 2};
    m.draws = {{0, 3, -1}};
    m.boundsMin = {-10, 0, 0};
    m.boundsMax = {10, 0, 20};
    return m;
}

constexpr std::array<uint8_t, 4> kBorder{13, 52, 58, 255}, kUntouched{200, 200, 200, 200};

TEST(PdaModelView, TheModelIsDrawnIntoTheBackdropOnlyWhenSomethingChanged) {
    const MapModel model = triangle();
    int loads = 0;
    const ModelSource source = [&](const std::string& name) -> const MapModel* {
        ++loads;
        if (name == "missing") throw vrx::FormatError("not in bigfile: pc-w\\missing.drm");
        return &model;
    };
    PdaModelView last;
    Backdrop wide = backdrop("pda_bg_1280", 1280);
    const PdaModelRequest weapon{"wp_uzi", {573, 214, 422, 163}};
    ASSERT_TRUE(updatePdaModelView(last, wide, weapon, source));
    EXPECT_EQ(wide.generation, 2u);
    EXPECT_EQ(pixel(wide, 573, 214), kBorder);
    EXPECT_EQ(pixel(wide, 994, 376), kBorder);
    EXPECT_EQ(pixel(wide, 572, 214), kUntouched);
    EXPECT_EQ(pixel(wide, 995, 377), kUntouched);
    const std::array<uint8_t, 4> centre = pixel(wide, 573 + 211, 214 + 100);
    EXPECT_EQ(centre[0], centre[1]) << "the untextured model is grey";
    EXPECT_GT(centre[0], 100);

    // The same model, rectangle and backdrop: nothing drawn, nothing loaded.
    wide.image.pixels[(size_t(214) * 1280 + 573) * 4] = 1;
    EXPECT_FALSE(updatePdaModelView(last, wide, weapon, source));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(wide.generation, 2u);
    EXPECT_EQ(wide.image.pixels[(size_t(214) * 1280 + 573) * 4], 1);

    // The narrow backdrop takes the rectangle 160 pixels further left.
    Backdrop narrow = backdrop("pda_bg_960", 960);
    ASSERT_TRUE(updatePdaModelView(last, narrow, weapon, source));
    EXPECT_EQ(pixel(narrow, 413, 214), kBorder);
    EXPECT_EQ(pixel(narrow, 412, 214), kUntouched);
    EXPECT_EQ(last.backdrop, "pda_bg_960");

    // A model that cannot be read leaves the empty frame, once.
    const PdaModelRequest missing{"missing", {580, 193, 433, 167}};
    Backdrop other = backdrop("pda_bg_1280", 1280);
    ASSERT_TRUE(updatePdaModelView(last, other, missing, source));
    EXPECT_EQ(pixel(other, 580, 193), kBorder);
    const std::array<uint8_t, 4> empty = pixel(other, 580 + 216, 193 + 83);
    EXPECT_LT(int(empty[0]) + empty[1] + empty[2], 100) << "background only";
    EXPECT_FALSE(updatePdaModelView(last, other, missing, source));
    EXPECT_EQ(loads, 3);
}

} // namespace
} // namespace qz::app
