#include "app/game/MenuActions.h"

#include "app/game/GameProgram.h"

#include "audio/Mixer.h"
#include "audio/SoundTable.h"
#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"
#include "input/ControlSettings.h"
#include "save/SaveStorage.h"
#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace qz::app {
namespace {

using In = MenuInput;

/// runMenuAction over an empty world, with every call it makes recorded.
class MenuActions : public testing::Test {
protected:
    void SetUp() override {
        menu.push(screen::kMainMenu);
        for (uint32_t dtp : {214u, 217u, 243u, 247u, 248u}) {
            auto node = std::make_unique<audio::SoundNode>();
            node->kind = audio::SoundNode::Assignment;
            node->volume = 0.5f;
            audio::SoundNode wave;
            wave.kind = audio::SoundNode::Wave;
            wave.soundId = 9000 + dtp;
            node->children.push_back(wave);
            sounds.cache[dtp] = std::move(node);
        }
        context.sounds = &sounds;
        context.mixer = &mixer;
        context.savesDir = dir.path();
        context.log = [this](const std::string& line) { log += line; };
        context.applySettings = [this] { calls.push_back("apply"); };
        context.syncOptionsMenu = [this] { calls.push_back("sync"); };
        context.refreshBindingLabels = [this] { calls.push_back("labels"); };
        context.refreshPda = [this] { calls.push_back("pda"); };
        context.showLoadingScreen = [this](int chapter) { calls.push_back("loading " + std::to_string(chapter)); };
        context.chapterOfSlot = [](const std::string&) { return 4; };
        context.setProfile = [this](const save::Profile& p) { calls.push_back("profile " + p.outfit); };
        context.playHelpHint = [this](int which) { calls.push_back("hint " + std::to_string(which)); };
        context.startGame = [this](int chapter, bool keep, int weapon, bool use) {
            calls.push_back("start " + std::to_string(chapter) + (keep ? " keep" : "") + " " + std::to_string(weapon) +
                            (use ? " use" : ""));
        };
        context.setTitleMusic = [this](bool on, const std::string& why) {
            calls.push_back(std::string("title ") + (on ? "on " : "off ") + why);
        };
        context.resetAudio = [this](const std::string& why) { calls.push_back("reset " + why); };
        context.resumeSavedMusic = [this](const std::string& why) { calls.push_back("resume " + why); };
        context.startMenuMovie = [this] { calls.push_back("menu movie"); };
        context.playMovieFromMenu = [this](const std::string& file) { calls.push_back("movie " + file); };
        context.saveToSlot = [this](const std::string& slot) {
            calls.push_back("save " + slot);
            return saveWorks;
        };
        context.loadFromSlot = [this](const std::string& slot) {
            calls.push_back("load " + slot);
            world->progress().setChapter(3);
            return loadWorks;
        };
        context.listSlots = [this] { return slotList; };
        context.showNotice = [this](int id, double seconds) {
            calls.push_back("notice " + std::to_string(id) + " " + std::to_string(int(seconds * 10)));
        };
    }

    void run(In input) {
        calls.clear();
        log.clear();
        runMenuAction(context, input);
    }
    bool called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    testkit::TempDir dir;
    Menu menu;
    std::unique_ptr<game::World> world = fixtures::emptyWorld();
    std::array<int32_t, 4> tailoring{1, 1, 1, 1};
    ControlSettings controls;
    bool labelGamepad = false, textChanged = false, controlsChanged = false, running = true;
    int32_t lastChapter = -2;
    std::optional<AutosaveKey> autosaveKey;
    CameraPose mapPose;
    audio::SoundTable sounds;
    audio::Mixer mixer;
    std::vector<save::SlotInfo> slotList;
    bool saveWorks = true, loadWorks = true;
    std::vector<std::string> calls;
    std::string log;
    MenuActionContext context{menu,        world,       tailoring, controls,  false,  labelGamepad, textChanged,
                              controlsChanged, running, lastChapter, autosaveKey, mapPose};
};

std::string soundLine(uint32_t dtp) {
    return "qz-game: menu sound DTP " + std::to_string(dtp) + " wave " + std::to_string(9000 + dtp) + " (silent)\n";
}

TEST_F(MenuActions, EachMoveHasItsSound) {
    run(In::Up); // nothing moves on the centre row: no sound, but the settings still apply
    EXPECT_EQ(log, "");
    EXPECT_EQ(calls, std::vector<std::string>{"apply"});
    run(In::Left);
    EXPECT_EQ(log, soundLine(214));
    menu.cursor_ = 5;
    run(In::Accept);
    EXPECT_EQ(log, soundLine(243)); // a screen opens
    menu.cursor_ = 2;
    run(In::Accept); // audio options
    menu.cursor_ = 1;
    run(In::Right);
    EXPECT_EQ(log, soundLine(247));
    EXPECT_EQ(menu.musicVolume_, 9);
    run(In::Left);
    EXPECT_EQ(log, soundLine(248));
    run(In::Back);
    EXPECT_EQ(log, soundLine(217));
    menu.push(screen::kControllerOptions);
    run(In::Right); // the pad row has one choice: nothing changes
    EXPECT_EQ(log, "");
    menu.cursor_ = 1;
    run(In::Right); // vibration is not among the sounding values
    EXPECT_FALSE(menu.vibration_);
    EXPECT_EQ(log, "");
    menu.cursor_ = 4;
    run(In::Right); // the vertical inversion is
    EXPECT_EQ(log, soundLine(248 - 1));

    context.sounds = nullptr; // no game sound, no menu sound
    run(In::Left);
    EXPECT_EQ(log, "");
    context.sounds = &sounds;
    sounds.cache[214]->children.front().kind = audio::SoundNode::Stream;
    run(In::Up);
    EXPECT_EQ(log, "qz-game: menu sound DTP 214: not an Assignment -> Wave\n");
}

TEST_F(MenuActions, NewGameAppliesTheDifficultyToEveryTailoringLevel) {
    world->combat().health().tailoring = {2, 2, 2, 2, 0};
    world->progress().setTreasureHunt(true);
    menu.cursor_ = 1;
    run(In::Accept);
    ASSERT_EQ(menu.top(), screen::kDifficulty);
    run(In::Accept); // the second difficulty: level 1
    EXPECT_EQ(world->combat().health().tailoring, (std::array<int32_t, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(tailoring, (std::array<int32_t, 4>{1, 1, 1, 1}));
    EXPECT_FALSE(world->progress().treasureHunt());
    EXPECT_EQ(calls, (std::vector<std::string>{"apply", "apply", "movie explode.bik", "start 0 0"}));
    EXPECT_EQ(log, soundLine(243) + "qz-game: new game\nqz-game: tick 0 menu action 2\n");
    context.noMovies = true;
    menu.push(screen::kDifficulty);
    run(In::Accept);
    EXPECT_FALSE(called("movie explode.bik"));
}

TEST_F(MenuActions, TailoringFollowsTheWorldAfterEveryInput) {
    world->combat().health().tailoring = {0, 1, 2, 1, 2};
    menu.tailoring_ = {0, 1, 2, 1};
    menu.push(screen::kTailoring);
    run(In::Right);
    EXPECT_EQ(world->combat().health().tailoring, (std::array<int32_t, 5>{1, 1, 2, 1, 2})); // the fifth is the world's own
    EXPECT_EQ(tailoring, (std::array<int32_t, 4>{1, 1, 2, 1}));
    EXPECT_EQ(menu.tailoring_, (std::array<int32_t, 4>{1, 1, 2, 1}));
    world->combat().health().tailoring = {2, 2, 2, 2, 2};
    run(In::Up);
    EXPECT_EQ(menu.difficulty_, 2);
}

TEST_F(MenuActions, ContinueLoadsTheAutosaveAndRemembersWhatWasLoaded) {
    slotList = {save::SlotInfo{.name = "first"}, save::SlotInfo{.name = "autosave", .autosave = true}};
    menu.slots_ = slotList;
    world->progress().setAutosaveCountForTest(5);
    run(In::Accept);
    EXPECT_EQ(calls, (std::vector<std::string>{"apply", "loading 4", "title off game starts", "reset continue",
                                               "load autosave", "resume continue"}));
    EXPECT_EQ(lastChapter, 3);
    ASSERT_TRUE(autosaveKey);
    EXPECT_EQ(autosaveKey->chapter, 3);
    EXPECT_EQ(autosaveKey->requests, 5);
    EXPECT_FALSE(menu.open());

    loadWorks = false;
    menu.push(screen::kMainMenu);
    menu.slots_ = {save::SlotInfo{.name = "only"}};
    run(In::Accept);
    EXPECT_TRUE(called("load only"));
    EXPECT_TRUE(called("notice 3 20"));
    EXPECT_FALSE(called("resume continue"));

    menu.push(screen::kMainMenu);
    menu.slots_.clear(); // nothing to continue: a new game
    run(In::Accept);
    EXPECT_TRUE(called("start 0 0"));
}

TEST_F(MenuActions, SaveNamesANewSlotAndListsTheSlotsAgain) {
    using Slots = std::vector<save::SlotInfo>;
    EXPECT_EQ(newSaveName({}), "savegame-1");
    EXPECT_EQ(newSaveName(Slots{{.name = "savegame-1"}, {.name = "savegame-3"}}), "savegame-2");
    EXPECT_EQ(newSaveName(Slots{{.name = "savegame-01"}, {.name = "x"}}), "savegame-1");

    menu.clear();
    menu.push(screen::kPauseMenu);
    menu.slots_ = Slots{{.name = "savegame-1"}, {.name = "savegame-3"}};
    slotList = Slots{{.name = "new"}};
    menu.push(screen::kSaveGame);
    menu.cursor_ = 3;
    run(In::Accept);
    EXPECT_TRUE(called("save savegame-2"));
    EXPECT_TRUE(called("notice 18 20"));
    EXPECT_EQ(menu.slots_, slotList);
    saveWorks = false; // refused (a dead player): notice 5
    menu.slots_ = Slots{{.name = "savegame-1"}};
    menu.cursor_ = 1;
    run(In::Accept);
    menu.cursor_ = 0;
    run(In::Accept);
    EXPECT_TRUE(called("save savegame-1"));
    EXPECT_TRUE(called("notice 5 20"));
}

TEST_F(MenuActions, DeleteRemovesTheSlotAndItsBackup) {
    const std::filesystem::path slot = save::slotPath("doomed", dir.path());
    std::ofstream(slot) << "x";
    std::ofstream(slot.string() + ".bak") << "y";
    menu.slots_ = {save::SlotInfo{.name = "doomed"}};
    menu.push(screen::kLoadGame);
    menu.cursor_ = 1;
    run(In::Delete);
    menu.cursor_ = 0;
    run(In::Accept);
    EXPECT_FALSE(std::filesystem::exists(slot));
    EXPECT_FALSE(std::filesystem::exists(slot.string() + ".bak")) << "a backup would bring the game back";
    EXPECT_TRUE(called("notice 11 20"));
    EXPECT_EQ(log, soundLine(243) + "qz-game: tick 0 menu action 6\n");

    menu.slots_ = {save::SlotInfo{.name = "doomed"}}; // gone already: notice 9
    menu.cursor_ = 1;
    run(In::Delete);
    menu.cursor_ = 0;
    run(In::Accept);
    EXPECT_TRUE(called("notice 9 20"));
}

TEST_F(MenuActions, QuitMoviesAndOutfits) {
    menu.clear();
    menu.push(screen::kPauseMenu);
    menu.cursor_ = 7;
    run(In::Accept);
    menu.cursor_ = 0;
    lastChapter = 4;
    run(In::Accept);
    EXPECT_EQ(calls, (std::vector<std::string>{"apply", "reset quit to menu", "menu movie", "title on main menu"}));
    EXPECT_EQ(menu.screens_, std::vector<MenuScreen>{screen::kMainMenu});
    EXPECT_EQ(lastChapter, -2);

    menu.cursor_ = 7; // from the title: the game ends
    run(In::Accept);
    menu.cursor_ = 0;
    run(In::Accept);
    EXPECT_FALSE(running);

    menu.selectedName_ = "explode.bik";
    menu.clear();
    menu.push(screen::kPauseMenu);
    MenuRow play;
    play.action = MenuAction::PlayMovie;
    menu.pendingRow_ = play;
    menu.push(screen::kConfirm);
    menu.cursor_ = 0;
    run(In::Accept); // from the pause menu: back to the title after it
    EXPECT_EQ(calls[1], "movie explode.bik");
    EXPECT_TRUE(called("reset quit to menu"));

    world->appearance().restoreUnitOutfit("vessra");
    menu.profile_.chapters = 1;
    menu.push(screen::kExtras);
    menu.cursor_ = 5;
    menu.push(screen::kExtrasList);
    menu.extrasCategory_ = 5;
    menu.cursor_ = 1;
    run(In::Accept);
    EXPECT_EQ(world->appearance().outfit(), "vessra_casual");
    EXPECT_EQ(world->appearance().outfitOverride(), "vessra_casual");
    EXPECT_TRUE(called("profile vessra_casual"));
    menu.cursor_ = 0;
    run(In::Accept);
    EXPECT_EQ(world->appearance().outfit(), "vessra");
    EXPECT_EQ(world->appearance().outfitOverride(), "");
}

TEST_F(MenuActions, EquipWeaponKeepsTheWantedWeaponInStep) {
    struct Case {
        int32_t choice, secondary, want;
        bool drawn;
        int32_t secondaryAfter, wantAfter;
        bool redraw;
        const char* line;
    };
    const Case cases[] = {
        {2, 1, 1, true, 2, 2, true, "equip shotgun"},   {2, 1, 1, false, 2, 2, false, "equip shotgun"},
        {2, 1, 0, true, 2, 0, false, "equip shotgun"},  {4, 1, 1, true, 1, 1, false, "equip uzi"},
        {1, 1, 1, true, 1, 1, false, "equip uzi"},      {3, 0, 0, true, 3, 0, false, "equip speargun"},
    };
    for (const Case& c : cases) {
        game::PlayerCombat& combat = world->combat().state();
        combat.secondary = c.secondary;
        combat.want = c.want;
        combat.drawn = c.drawn;
        combat.redraw = false;
        menu.clear();
        menu.weapons_ = {PdaWeaponRow{.weapon = c.choice, .nameText = 1}};
        menu.push(screen::kPda);
        menu.push(screen::kWeapons);
        run(In::Accept);
        EXPECT_EQ(combat.secondary, c.secondaryAfter) << c.choice;
        EXPECT_EQ(combat.want, c.wantAfter) << c.choice;
        EXPECT_EQ(combat.redraw, c.redraw) << c.choice;
        EXPECT_TRUE(called("pda"));
        EXPECT_NE(log.find(std::string("qz-game: tick 0 ") + c.line + "\n"), std::string::npos) << log;
    }
}

TEST_F(MenuActions, RecentreMapPutsTheMapCameraBehindThePlayer) {
    // The player at (-300, 250, -20) with heading pi: the view's yaw is
    // atan2(-cos pi, sin pi) = pi/2, so it stands 2200 cos 25 = 1993.8771
    // back along -y and 300 + 2200 sin 25 = 1229.7602 above the feet.
    world->player().current.position = {-300.0f, 250.0f, -20.0f};
    world->player().current.yaw = 3.1415927f;
    mapPose = CameraPose{1.0f, 2.0f, 3.0f, 0.4f, 0.1f};
    menu.clear();
    menu.push(screen::kPda);
    menu.push(screen::kMapView);
    run(In::Alt);
    EXPECT_NEAR(mapPose.x, -300.0f, 1e-3f);
    EXPECT_NEAR(mapPose.y, 250.0f - 1993.8771f, 1e-3f);
    EXPECT_NEAR(mapPose.z, -20.0f + 1229.7602f, 1e-3f);
    EXPECT_NEAR(mapPose.yaw, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(mapPose.pitch, -0.43633232f);
    EXPECT_EQ(menu.top(), screen::kMapView) << "recentring leaves the map screen open";
}

TEST_F(MenuActions, TreasureHuntWithoutTheAutosaveStartsEmpty) {
    world->progress().findsForTest().collected = {5, 6};
    world->progress().findsForTest().found = {1, 2, 3};
    menu.gameFinished_ = true;
    run(In::Accept);
    EXPECT_TRUE(world->progress().collected().empty());
    EXPECT_EQ(world->progress().found(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(world->progress().treasureHunt());
    EXPECT_TRUE(called("start 1 keep 0"));
    EXPECT_NE(log.find("qz-game: treasure hunt without the autosave: "), std::string::npos);
}

TEST_F(MenuActions, ClearBindingRemovesTheShownClassOnly) {
    menu.bindingRows_ = {BindingRow{.action = "jump"}, BindingRow{.action = "menu_up"}};
    controls.bindings["jump"] = {"Space", "Pad a", "Mouse Right", "not a key"};
    menu.push(screen::kBindingList);
    run(In::Delete);
    EXPECT_EQ(controls.bindings["jump"], (std::vector<std::string>{"Pad a"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"apply", "apply", "labels"}));
    labelGamepad = true;
    controls.bindings["jump"] = {"Space", "Pad a"};
    run(In::Delete);
    EXPECT_EQ(controls.bindings["jump"], (std::vector<std::string>{"Space"}));
    const std::vector<std::string> menuUp = controls.bindings["menu_up"];
    menu.cursor_ = 1;
    run(In::Delete);
    EXPECT_EQ(controls.bindings["menu_up"], menuUp);

    controls.bindings["jump"].clear();
    controls.invertY = true;
    menu.cursor_ = 2;
    menu.clear();
    menu.push(screen::kControls);
    menu.cursor_ = 2;
    run(In::Accept);
    EXPECT_EQ(controls, ControlSettings());
    EXPECT_EQ(calls, (std::vector<std::string>{"apply", "sync", "apply", "labels"}));
}

TEST_F(MenuActions, LanguageOrControlsChangeRefreshTheLabels) {
    context.applySettings = [this] { textChanged = true; };
    run(In::Up);
    EXPECT_FALSE(textChanged);
    EXPECT_EQ(calls, std::vector<std::string>{"labels"});
}

TEST(MenuSlots, AnUnreadableSavesDirectoryListsNoSlotsWithOneLine) {
    testing::internal::CaptureStderr();
    const std::vector<save::SlotInfo> slots = menuSlots([]() -> std::vector<save::SlotInfo> {
        throw std::filesystem::filesystem_error("directory iterator cannot advance", "/saves",
                                                std::make_error_code(std::errc::io_error));
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(err.rfind("qz-game: save slots: ", 0), 0u) << err;
    EXPECT_NE(err.find("/saves"), std::string::npos) << err;
}

TEST(MapCameraPose, BacksAwayAlongTheHeading) {
    const CameraPose pose = mapCameraPose({0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(pose.yaw, float(-std::numbers::pi / 2));
    EXPECT_NEAR(pose.x, 0.0f, 1e-3f);
    EXPECT_NEAR(pose.y, 1993.8771f, 1e-3f);
    EXPECT_NEAR(pose.z, 1229.7602f, 1e-3f);
    EXPECT_FLOAT_EQ(pose.pitch, -0.43633232f);
    // Against double precision for a few headings and focuses.
    for (const float heading : {0.3f, 1.7f, -2.9f}) {
        const CameraPose p = mapCameraPose({100.0f, -50.0f}, 20.0f, heading);
        const double yaw = std::atan2(-std::cos(double(heading)), std::sin(double(heading)));
        EXPECT_NEAR(p.x, 100.0 - std::cos(yaw) * 2200.0 * std::cos(25.0 * std::numbers::pi / 180.0), 1e-2);
        EXPECT_NEAR(p.y, -50.0 - std::sin(yaw) * 2200.0 * std::cos(25.0 * std::numbers::pi / 180.0), 1e-2);
        EXPECT_NEAR(p.z, 20.0 + 300.0 + 2200.0 * std::sin(25.0 * std::numbers::pi / 180.0), 1e-2);
    }
}

} // namespace
} // namespace qz::app
