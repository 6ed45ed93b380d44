// The game and chapter start: its steps in order, the progress reset, and
// a chapter the world cannot enter.
#include "app/front/StartGame.h"

#include "game/scene/SceneFixtures.h"
#include "game/world/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qz::app {
namespace {

/// A start whose calls are recorded in order.
struct Recorder {
    std::vector<std::string> calls;
    StartGameCalls start(game::World& world) {
        StartGameCalls c;
        c.world = &world;
        c.showLoadingScreen = [this](int chapter) { calls.push_back("loading " + std::to_string(chapter)); };
        c.setTitleMusic = [this](bool on, const std::string& why) {
            calls.push_back(std::string("title music ") + (on ? "on " : "off ") + why);
        };
        c.resetAudio = [this, &world](const std::string& why) {
            calls.push_back("reset audio " + why + " (chapter " + std::to_string(world.progress().chapter()) + ")");
        };
        c.announceChapter = [this, &world] {
            calls.push_back("title card (chapter " + std::to_string(world.progress().chapter()) + ")");
        };
        c.armAutosave = [this] { calls.push_back("autosave armed"); };
        c.log = [this](const std::string& line) { calls.push_back(line); };
        return c;
    }
};

/// A world whose unit loader knows every chapter's start unit as an empty
/// unit.
std::unique_ptr<game::World> chapterWorld() {
    std::unique_ptr<game::World> w = fixtures::emptyWorld();
    w->units().setLoader([](const std::string& name) {
        game::UnitData unit;
        unit.name = name;
        unit.start = game::Spawn{};
        return unit;
    });
    return w;
}

TEST(StartGame, StepsRunInOrderAndANewGameForgetsTheProgress) {
    std::unique_ptr<game::World> world = chapterWorld();
    const nlohmann::json fresh = world->script().save();
    world->script().restore({{"gameValues", nlohmann::json::array({7, 8, 9})}, {"graphSeed", 1234}});
    ASSERT_NE(world->script().save(), fresh) << "the script state a previous game left";
    world->progress().setChapter(4);
    world->progress().findsForTest().collected = {11, 12};
    world->progress().findsForTest().found = {2, 3, 2}; // the third: the health packs carried
    Recorder r;
    startGame(r.start(*world), 0, false, -1, false);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"loading 0", "title music off game starts",
                                                 "reset audio chapter start (chapter 4)", "title card (chapter 0)",
                                                 "autosave armed"}));
    const nlohmann::json after = world->script().save();
    EXPECT_EQ(after.value("gameValues", nlohmann::json()), fresh.value("gameValues", nlohmann::json()))
        << "no saved script state carries over";
    EXPECT_EQ(after.value("graphSeed", nlohmann::json()), fresh.value("graphSeed", nlohmann::json()));
    EXPECT_EQ(world->progress().chapter(), 0);
    EXPECT_EQ(world->units().currentUnit().name, "l3_main_bedroom");
    EXPECT_TRUE(world->progress().collected().empty());
    EXPECT_EQ(world->progress().found()[0], 0);
    EXPECT_EQ(world->progress().found()[1], 0);
    EXPECT_EQ(world->progress().healthPacks(), 0);
}

TEST(StartGame, AChosenChapterKeepsTheProgress) {
    std::unique_ptr<game::World> world = chapterWorld();
    world->progress().findsForTest().collected = {11, 12};
    world->progress().findsForTest().found = {2, 3, 2};
    Recorder r;
    startGame(r.start(*world), 3, true, -1, false);
    EXPECT_EQ(world->progress().chapter(), 3);
    EXPECT_EQ(world->progress().collected(), (std::set<int>{11, 12}));
    EXPECT_EQ(world->progress().found()[0], 2);
    EXPECT_EQ(world->progress().found()[1], 3);
    EXPECT_EQ(world->progress().healthPacks(), 0) << "every chapter starts without health packs";
}

TEST(StartGame, AChapterPastEightIsLoggedWithoutTitleCardOrAutosave) {
    std::unique_ptr<game::World> world = chapterWorld();
    world->progress().findsForTest().collected = {11};
    Recorder r;
    startGame(r.start(*world), 9, false, -1, false);
    ASSERT_EQ(r.calls.size(), 4u);
    EXPECT_EQ(r.calls[0], "loading 9");
    EXPECT_EQ(r.calls[3].rfind("qz-game: chapter 9: ", 0), 0u) << r.calls[3];
    EXPECT_TRUE(world->progress().collected().empty()) << "the progress reset came before the failure";
    EXPECT_EQ(world->progress().chapter(), 0);
}

} // namespace
} // namespace qz::app
