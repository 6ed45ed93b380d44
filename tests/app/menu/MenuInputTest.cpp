#include "app/menu/Menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::app {
namespace {

using In = MenuInput;
using Act = MenuAction;

save::SlotInfo slot(const std::string& name) {
    save::SlotInfo s;
    s.name = name;
    s.autosave = name == "autosave";
    return s;
}

Menu titleMenu() {
    Menu menu;
    menu.push(screen::kMainMenu);
    return menu;
}

TEST(MenuInput, TheRingStepsAroundItsCentre) {
    Menu menu = titleMenu();
    EXPECT_EQ(menu.handleInput(In::Up), Act::None);
    EXPECT_EQ(menu.cursor_, 0); // nothing moves from the centre
    menu.handleInput(In::Left);
    EXPECT_EQ(menu.cursor_, 4); // the ring row nearest the centre height
    EXPECT_EQ(menu.lastCursor_, 4);
    menu.handleInput(In::Down);
    menu.handleInput(In::Down);
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.cursor_, 7);
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.cursor_, 0); // past the last ring row: the centre, not row 1
    EXPECT_EQ(menu.lastCursor_, 7);
    menu.handleInput(In::Left);
    EXPECT_EQ(menu.cursor_, 7); // back to the last row visited
    menu.handleInput(In::Right);
    EXPECT_EQ(menu.cursor_, 0);
    menu.labelFade_ = 1.0f;
    menu.handleInput(In::Right); // already there: the label keeps its fade
    EXPECT_EQ(menu.labelFade_, 1.0f);
    menu.cursor_ = 1;
    menu.handleInput(In::Up);
    EXPECT_EQ(menu.cursor_, 0);
}

TEST(MenuInput, BackOnTitlePauseAndOptions) {
    Menu title = titleMenu();
    EXPECT_EQ(title.handleInput(In::Back), Act::None);
    EXPECT_EQ(title.screens_.size(), 1u);

    Menu pause;
    pause.push(screen::kPauseMenu);
    EXPECT_EQ(pause.handleInput(In::Back), Act::Resume);
    EXPECT_FALSE(pause.open());

    pause.push(screen::kPauseMenu);
    pause.cursor_ = 5;
    EXPECT_EQ(pause.handleInput(In::Accept), Act::None);
    EXPECT_EQ(pause.top(), screen::kOptionsMenu);
    pause.handleInput(In::Down);
    EXPECT_EQ(pause.handleInput(In::Back), Act::None);
    EXPECT_EQ(pause.top(), screen::kPauseMenu);
    EXPECT_EQ(pause.cursor_, 5);

    pause.push(screen::kAudioOptions);
    pause.cursor_ = 3; // the back row acts as Back
    EXPECT_EQ(pause.handleInput(In::Accept), Act::None);
    EXPECT_EQ(pause.top(), screen::kPauseMenu);
}

TEST(MenuInput, ConfirmPopupStartsOnNoAndTogglesItsAnswer) {
    Menu menu = titleMenu();
    menu.cursor_ = 7; // quit, asks 494
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None);
    EXPECT_EQ(menu.top(), screen::kConfirm);
    EXPECT_EQ(menu.popupText_, 494);
    EXPECT_EQ(menu.cursor_, 1);
    EXPECT_EQ(menu.handleInput(In::Back), Act::None);
    EXPECT_EQ(menu.top(), screen::kConfirm);
    for (In in : {In::Up, In::Down, In::Left, In::Right}) {
        const int32_t before = menu.cursor_;
        menu.handleInput(in);
        EXPECT_EQ(menu.cursor_, 1 - before);
    }
    EXPECT_EQ(menu.cursor_, 1);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None); // no
    EXPECT_EQ(menu.top(), screen::kMainMenu);
    EXPECT_EQ(menu.cursor_, 7);
    menu.handleInput(In::Accept);
    menu.handleInput(In::Left);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::QuitGame); // yes
    EXPECT_EQ(menu.top(), screen::kMainMenu);
}

TEST(MenuInput, OptionPagesSkipGreyedRowsAndEditValues) {
    Menu menu = titleMenu();
    menu.push(screen::kUpscalingOptions); // fsr off: rows 1..3 greyed
    EXPECT_EQ(menu.cursor_, 0);
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.cursor_, 4);
    menu.handleInput(In::Up);
    EXPECT_EQ(menu.cursor_, 0);
    menu.handleInput(In::Up);
    EXPECT_EQ(menu.cursor_, 5); // wraps to the back row
    menu.cursor_ = 2;           // a greyed slider keeps its value
    menu.handleInput(In::Right);
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.options_.sharpness, 5);
    EXPECT_EQ(menu.top(), screen::kUpscalingOptions);

    menu.cursor_ = 0; // a toggle: both directions flip it
    menu.handleInput(In::Right);
    EXPECT_TRUE(menu.options_.fsr);
    menu.handleInput(In::Right);
    EXPECT_FALSE(menu.options_.fsr);
    menu.options_.fsr = true;
    menu.options_.frameGeneration = true;
    menu.handleInput(In::Left); // FSR off takes frame generation with it
    EXPECT_FALSE(menu.options_.frameGeneration);

    menu.push(screen::kAudioOptions);
    menu.cursor_ = 1;
    for (int i = 0; i < 5; ++i) menu.handleInput(In::Right);
    EXPECT_EQ(menu.musicVolume_, 10);
    menu.handleInput(In::Left);
    EXPECT_EQ(menu.musicVolume_, 9);
    menu.handleInput(In::Accept); // a slider does nothing on accept
    EXPECT_EQ(menu.top(), screen::kAudioOptions);

    menu.push(screen::kQualityOptions);
    menu.options_.rt = 2;
    menu.handleInput(In::Accept); // PRESET: accept steps with wrap to ORIGINAL
    EXPECT_EQ(menu.options_.preset, 1);
    EXPECT_EQ(menu.options_.rt, 0); // SHADOWS is not allowed with ORIGINAL
    menu.handleInput(In::Right);   // no wrap past the last preset
    EXPECT_EQ(menu.options_.preset, 1);

    menu.push(screen::kRayTracingOptions);
    menu.options_.preset = 0;
    menu.options_.rt = 0;
    menu.cursor_ = 0;
    menu.handleInput(In::Right);
    menu.handleInput(In::Right);
    EXPECT_EQ(menu.options_.rt, 2);

    menu.push(screen::kTailoring);
    menu.handleInput(In::Right);
    menu.handleInput(In::Right);
    EXPECT_EQ(menu.tailoring_[0], 2);
}

TEST(MenuInput, SaveListPagesAndRows) {
    Menu menu;
    menu.slots_ = {slot("autosave"), slot("a"), slot("b"), slot("c"), slot("d"), slot("e")};
    menu.push(screen::kPauseMenu);
    menu.cursor_ = 4;
    menu.handleInput(In::Accept);
    ASSERT_EQ(menu.top(), screen::kSaveGame);
    EXPECT_EQ(menu.handleInput(In::Down), Act::None);
    EXPECT_EQ(menu.cursor_, -1); // nothing selected: up and down wait for a right
    menu.handleInput(In::Right);
    EXPECT_EQ(menu.cursor_, 1);
    menu.cursor_ = 5;
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.slotPage_, 1);
    menu.handleInput(In::Accept); // the last page stays
    EXPECT_EQ(menu.slotPage_, 1);
    menu.cursor_ = 3; // the row after the last slot: a new save at once
    EXPECT_EQ(menu.handleInput(In::Accept), Act::Save);
    EXPECT_EQ(menu.selectedName_, "");
    menu.cursor_ = 1;
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None); // "d" asks first
    EXPECT_EQ(menu.top(), screen::kConfirm);
    EXPECT_EQ(menu.selectedName_, "d");
    menu.cursor_ = 0;
    EXPECT_EQ(menu.handleInput(In::Accept), Act::Save);
    menu.cursor_ = 0;
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.slotPage_, 0);
    menu.cursor_ = 1; // the autosave opens message 17
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.top(), screen::kMessage);
    EXPECT_EQ(menu.popupText_, 17);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None);
    EXPECT_EQ(menu.top(), screen::kSaveGame);
    menu.cursor_ = 2;
    menu.handleInput(In::Delete);
    EXPECT_EQ(menu.top(), screen::kConfirm);
    EXPECT_EQ(menu.popupText_, 10);
    EXPECT_EQ(menu.selectedName_, "a");
    menu.handleInput(In::Up);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::DeleteSave);
    menu.handleInput(In::Left);
    EXPECT_EQ(menu.cursor_, -1);
}

TEST(MenuInput, LoadListEmptyRowsAndPageCount) {
    Menu menu;
    menu.slots_ = {slot("a"), slot("b"), slot("c"), slot("d")};
    menu.push(screen::kMainMenu);
    menu.push(screen::kLoadGame);
    menu.cursor_ = 5;
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.slotPage_, 0); // four slots: one page on the load list
    menu.push(screen::kSaveGame);
    menu.cursor_ = 5;
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.slotPage_, 1); // the save list has room for a new slot
    menu.pop();
    menu.slotPage_ = 0; // the page is the screen's own: a pop leaves it
    menu.slots_.resize(1);
    menu.cursor_ = 3;
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None);
    EXPECT_EQ(menu.handleInput(In::Delete), Act::None);
    EXPECT_EQ(menu.top(), screen::kLoadGame);
    menu.cursor_ = 1;
    menu.handleInput(In::Accept);
    menu.handleInput(In::Left);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::Load);
    EXPECT_FALSE(menu.open());
    EXPECT_EQ(menu.selectedName_, "a");
}

TEST(MenuInput, BindingsList) {
    Menu menu;
    menu.bindingRows_.resize(20);
    menu.push(screen::kPauseMenu);
    menu.push(screen::kControls);
    menu.push(screen::kBindingList);
    menu.handleInput(In::Up);
    EXPECT_EQ(menu.cursor_, 20); // wraps to the back row
    EXPECT_EQ(menu.scroll_, 0);  // which does not scroll
    EXPECT_EQ(menu.handleInput(In::Delete), Act::None);
    menu.handleInput(In::Up);
    EXPECT_EQ(menu.scroll_, 5);
    EXPECT_EQ(menu.handleInput(In::Delete), Act::ClearBinding);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::Rebind);
    EXPECT_TRUE(menu.capturing_);
    EXPECT_EQ(menu.handleInput(In::Down), Act::None);
    EXPECT_EQ(menu.cursor_, 19);
    menu.capturing_ = false;
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None);
    EXPECT_EQ(menu.top(), screen::kControls);
}

TEST(MenuInput, ExtrasOutfitsAndMovies) {
    ExtrasLists extras;
    extras[0] = {ExtrasEntry{.nameText = 300, .condition = -1, .picture = "p", .movie = "explode"},
                 ExtrasEntry{.nameText = 301, .condition = 2, .picture = "q"},
                 ExtrasEntry{.nameText = 302, .condition = -1, .picture = "r"}};
    Menu menu = titleMenu();
    menu.extras_ = &extras;
    menu.cursor_ = 6;
    menu.handleInput(In::Accept);
    ASSERT_EQ(menu.top(), screen::kExtras);
    EXPECT_EQ(menu.cursor_, -1);
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.cursor_, -1);
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.cursor_, 0);
    menu.handleInput(In::Accept);
    ASSERT_EQ(menu.top(), screen::kExtrasList);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::PlayMovie); // from the title: no question
    EXPECT_EQ(menu.selectedName_, "explode.bik");
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None); // locked
    EXPECT_EQ(menu.top(), screen::kExtrasList);
    menu.handleInput(In::Down);
    menu.handleInput(In::Alt);
    EXPECT_EQ(menu.top(), screen::kExtrasPicture);
    menu.handleInput(In::Back);
    menu.handleInput(In::Back);
    EXPECT_EQ(menu.top(), screen::kExtras);

    menu.cursor_ = 5;
    menu.handleInput(In::Accept);
    menu.outfit_ = "x";
    menu.cursor_ = 1; // casual, locked without chapter bit 0
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None);
    EXPECT_EQ(menu.outfit_, "x");
    menu.profile_.chapters = 1;
    EXPECT_EQ(menu.handleInput(In::Accept), Act::WearOutfit);
    EXPECT_EQ(menu.outfit_, "vessra_casual");
    menu.cursor_ = 0;
    EXPECT_EQ(menu.handleInput(In::Accept), Act::WearOutfit);
    EXPECT_EQ(menu.outfit_, "");
    for (int i = 0; i < 12; ++i) menu.handleInput(In::Down);
    EXPECT_EQ(menu.cursor_, 9);
    EXPECT_EQ(menu.scroll_, 5);

    Menu pause; // from the pause menu a movie asks 471 first
    pause.extras_ = &extras;
    pause.push(screen::kPauseMenu);
    pause.push(screen::kExtras);
    pause.cursor_ = 0;
    pause.push(screen::kExtrasList);
    EXPECT_EQ(pause.handleInput(In::Accept), Act::None);
    EXPECT_EQ(pause.popupText_, 471);
    pause.cursor_ = 0;
    EXPECT_EQ(pause.handleInput(In::Accept), Act::PlayMovie);
}

TEST(MenuInput, PdaRowsChaptersAndWeapons) {
    Menu menu;
    menu.weapons_ = {PdaWeaponRow{.weapon = 1, .nameText = 900}, PdaWeaponRow{.weapon = 3, .nameText = 901}};
    menu.treasureHunt_ = true;
    menu.push(screen::kPda);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None); // row 1 does nothing
    EXPECT_EQ(menu.top(), screen::kPda);
    menu.cursor_ = 4;
    EXPECT_EQ(menu.handleInput(In::Accept), Act::Hint);
    EXPECT_EQ(menu.handleInput(In::Alt), Act::Answer);
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.cursor_, 6); // the journal row is greyed
    menu.handleInput(In::Accept);
    ASSERT_EQ(menu.top(), screen::kChapterSelect);
    menu.handleInput(In::Down);
    menu.handleInput(In::Down);
    menu.handleInput(In::Accept);
    ASSERT_EQ(menu.top(), screen::kChapterWeapon);
    EXPECT_EQ(menu.chapterChoice_, 3);
    menu.handleInput(In::Down);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::StartChapter);
    EXPECT_EQ(menu.startWeapon_, 3);
    EXPECT_FALSE(menu.open());

    menu.weapons_.clear();
    menu.push(screen::kPda);
    menu.push(screen::kChapterSelect);
    menu.cursor_ = 6;
    EXPECT_EQ(menu.handleInput(In::Accept), Act::StartChapter);
    EXPECT_EQ(menu.chapterChoice_, 7);
    EXPECT_EQ(menu.startWeapon_, -1);

    menu.weapons_ = {PdaWeaponRow{.weapon = 5, .nameText = 902}};
    menu.push(screen::kPda);
    menu.push(screen::kWeapons);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::EquipWeapon);
    EXPECT_EQ(menu.weaponChoice_, 5);
    EXPECT_EQ(menu.top(), screen::kWeapons);
    menu.handleInput(In::Back);
    EXPECT_EQ(menu.handleInput(In::Back), Act::Resume); // the PDA opened from play
}

TEST(MenuInput, DifficultyCollectiblesAndMap) {
    Menu menu = titleMenu();
    menu.cursor_ = 1;
    menu.handleInput(In::Accept);
    ASSERT_EQ(menu.top(), screen::kDifficulty);
    EXPECT_EQ(menu.cursor_, 1);
    menu.handleInput(In::Up);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::NewGame);
    EXPECT_EQ(menu.difficulty_, 0);
    EXPECT_FALSE(menu.open());

    menu.collectibles_[0] = {PdaItemRow{.nameText = 1}, PdaItemRow{.nameText = 2}};
    menu.push(screen::kPda);
    menu.push(screen::kCollectibles);
    menu.cursor_ = 0;
    menu.handleInput(In::Accept);
    ASSERT_EQ(menu.top(), screen::kCollectibleList);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None);
    EXPECT_EQ(menu.top(), screen::kCollectibleList); // an item row does nothing
    menu.cursor_ = 2;
    menu.handleInput(In::Accept);
    EXPECT_EQ(menu.top(), screen::kCollectibles);

    menu.push(screen::kMapView);
    EXPECT_EQ(menu.handleInput(In::Alt), Act::RecentreMap);
    EXPECT_EQ(menu.handleInput(In::Accept), Act::None);
    EXPECT_EQ(menu.handleInput(In::Back), Act::None);
    EXPECT_EQ(menu.top(), screen::kCollectibles);

    Menu empty;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(empty.handleInput(MenuInput(i)), Act::None);
}

} // namespace
} // namespace qz::app
