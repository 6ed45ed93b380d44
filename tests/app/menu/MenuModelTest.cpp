#include "app/menu/Menu.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

TEST(MenuModel, PushSetsEachScreensFirstCursor) {
    struct Case {
        MenuScreen screen;
        int32_t cursor;
    };
    Menu menu;
    menu.difficulty_ = 2;
    menu.options_.rtAvailable = false; // every ray-tracing option row greyed
    const Case cases[] = {
        {screen::kMainMenu, 0},          {screen::kLoadGame, -1},          {screen::kSaveGame, -1},
        {screen::kExtras, -1},           {screen::kDifficulty, 2},         {screen::kPda, 1},
        {screen::kGameOptions, 0},       {screen::kRayTracingOptions, 6}, // the back row
        {screen::kDisplayOptions, 0},
    };
    for (const Case& c : cases) {
        menu.clear();
        menu.labelFade_ = 0.7f;
        menu.scroll_ = 3;
        menu.slotPage_ = 2;
        menu.ringGlow_.fill(0.5f);
        menu.push(screen::kMainMenu);
        menu.cursor_ = 5;
        menu.push(c.screen);
        EXPECT_EQ(menu.cursor_, c.cursor) << int(c.screen);
        EXPECT_EQ(menu.cursorStack_.back(), 5);
        EXPECT_EQ(menu.lastCursor_, -1);
        EXPECT_EQ(menu.scroll_, 0);
        EXPECT_EQ(menu.slotPage_, 0);
        EXPECT_EQ(menu.labelFade_, 0.0f);
        EXPECT_EQ(menu.ringGlow_[0], c.screen == screen::kMainMenu ? 1.0f : 0.0f) << int(c.screen);
        EXPECT_EQ(menu.ringGlow_[3], 0.0f);
    }
}

TEST(MenuModel, RayTracingOpensOnTheFirstEnabledRow) {
    Menu menu;
    menu.options_.rt = 1; // OFF greys every row below the first
    menu.push(screen::kRayTracingOptions);
    EXPECT_EQ(menu.cursor_, 0);
    menu.options_.preset = 1; // ORIGINAL greys them all
    menu.push(screen::kRayTracingOptions);
    EXPECT_EQ(menu.cursor_, 6);
}

TEST(MenuModel, CollectibleListTakesTheCategoryChosen) {
    Menu menu;
    menu.push(screen::kPda);
    menu.push(screen::kCollectibles);
    menu.cursor_ = 2;
    menu.push(screen::kCollectibleList);
    EXPECT_EQ(menu.collectibleCategory_, 2);
    menu.pop();
    menu.cursor_ = 4; // the back row clamps to the last category
    menu.push(screen::kCollectibleList);
    EXPECT_EQ(menu.collectibleCategory_, 3);
}

TEST(MenuModel, PopRestoresTheCursorAndTheLastPopClosesTheMenu) {
    Menu menu;
    menu.push(screen::kPauseMenu);
    menu.cursor_ = 5;
    menu.push(screen::kOptionsMenu);
    menu.cursor_ = 2;
    EXPECT_TRUE(menu.open());
    menu.pop();
    EXPECT_EQ(menu.cursor_, 5);
    EXPECT_EQ(menu.labelFade_, 1.0f);
    menu.pop();
    EXPECT_EQ(menu.cursor_, 0);
    EXPECT_FALSE(menu.open());
    EXPECT_TRUE(menu.screens_.empty());
    EXPECT_TRUE(menu.cursorStack_.empty());
    menu.screens_ = {screen::kNone};
    EXPECT_FALSE(menu.open());
}

TEST(MenuModel, HighlightsAndTheCaptionFadeFollowTheCursor) {
    Menu menu;
    menu.push(screen::kMainMenu);
    menu.cursor_ = 2;
    menu.ringGlow_[0] = 1.0f;
    menu.animate(0.075f);
    EXPECT_FLOAT_EQ(menu.ringGlow_[0], 0.5f);
    EXPECT_FLOAT_EQ(menu.ringGlow_[2], 0.5f);
    EXPECT_FLOAT_EQ(menu.labelFade_, 0.15f);
    menu.animate(1.0f); // never past the target
    EXPECT_FLOAT_EQ(menu.ringGlow_[0], 0.0f);
    EXPECT_FLOAT_EQ(menu.ringGlow_[2], 1.0f);
    EXPECT_FLOAT_EQ(menu.labelFade_, 1.0f);
    menu.push(screen::kGameOptions); // not a ring: everything fades
    menu.ringGlow_[0] = 1.0f;
    menu.animate(0.15f);
    EXPECT_FLOAT_EQ(menu.ringGlow_[0], 0.0f);
}

TEST(MenuModel, UnlockConditions) {
    save::Profile chapter1;
    chapter1.chapters = 1;
    save::Profile finished;
    finished.finished = true;
    save::Profile bit7;
    bit7.chapters = 0x80;
    save::Profile treasures;
    treasures.treasures = true;
    save::Profile relics;
    relics.relics = true;
    struct Case {
        int32_t condition;
        const save::Profile& profile;
        bool unlocked;
    };
    const Case cases[] = {
        {-1, chapter1, true}, {3, chapter1, false}, {4, chapter1, true},  {5, chapter1, false},
        {10, bit7, true},     {9, bit7, false},     {11, chapter1, false}, {11, finished, true},
        {2, finished, false}, {0, finished, false}, {14, finished, false}, {12, treasures, true},
        {12, finished, false}, {13, relics, true},  {13, treasures, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isUnlocked(c.condition, c.profile), c.unlocked) << c.condition;
    for (int32_t c = 3; c <= 11; ++c) EXPECT_TRUE(isUnlocked(c, finished)) << c;
}

TEST(MenuModel, ChoiceIndexAndSteps) {
    int32_t fov = 57;
    MenuRow row;
    row.choice = &fov;
    row.choiceBase = 30;
    row.choiceStep = 5;
    for (int deg = 30; deg <= 120; deg += 5) row.choices.push_back(std::to_string(deg));
    EXPECT_EQ(row.choiceIndex().index, 5);
    EXPECT_EQ(row.choiceIndex().remainder, 2);
    row.stepChoice(1, false);
    EXPECT_EQ(fov, 60);
    fov = 120;
    row.stepChoice(1, false);
    EXPECT_EQ(fov, 120);
    row.stepChoice(1, true);
    EXPECT_EQ(fov, 30);
    row.stepChoice(-1, true);
    EXPECT_EQ(fov, 120);
    fov = 500; // far past the list: shown as the last choice
    EXPECT_EQ(row.choiceIndex().index, 18);
    fov = 0;
    EXPECT_EQ(row.choiceIndex().index, 0);

    int32_t plain = 1;
    MenuRow empty;
    empty.choice = &plain;
    empty.stepChoice(1, true);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(empty.choiceIndex().index, 0);
}

TEST(MenuModel, OptionCouplings) {
    struct Case {
        int32_t preset, rt;
        bool fsr, frameGeneration;
        int32_t rtAfter;
        bool frameGenerationAfter;
    };
    const Case cases[] = {
        {1, 2, true, true, 0, true},   {1, 3, true, true, 0, true},   {1, 1, true, true, 1, true},
        {0, 2, true, true, 2, true},   {0, 3, false, true, 3, false}, {1, 0, false, false, 0, false},
    };
    for (const Case& c : cases) {
        OptionChoices o;
        o.preset = c.preset;
        o.rt = c.rt;
        o.fsr = c.fsr;
        o.frameGeneration = c.frameGeneration;
        applyOptionCouplings(o);
        EXPECT_EQ(o.rt, c.rtAfter);
        EXPECT_EQ(o.frameGeneration, c.frameGenerationAfter);
    }
}

} // namespace
} // namespace qz::app
