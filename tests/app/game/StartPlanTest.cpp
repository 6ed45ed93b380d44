// The start values the game derives from its options: mode, start unit,
// chapter, chapter-start event, spawn source, tailoring, the scenario's
// rewrite of the options.
#include "app/game/StartPlan.h"

#include "app/selftest/Scenario.h"
#include "settings/Options.h"

#include <gtest/gtest.h>

#include <utility>

namespace qz::app {
namespace {

struct StartCase {
    const char* name;
    std::string level;
    int32_t chapter = -1;
    std::string load;
    std::string unit;        ///< expected start unit
    int32_t startChapter = 0;
    bool chapterEvent = false;
    StartMode mode = StartMode::Game;
};

TEST(StartPlan, UnitChapterAndModeFollowTheOptions) {
    const StartCase cases[] = {
        {"nothing named", "", -1, "", "l3_main_bedroom", 0, false, StartMode::FrontEnd},
        {"chapter 3", "", 3, "", "l3_caverns_start", 3, true, StartMode::Game},
        {"chapter 8", "", 8, "", "l7_himalaya_end", 8, true, StartMode::Game},
        {"level path", "pc-w\\l4_pool.drm", -1, "", "l4_pool", 4, false, StartMode::Game},
        {"level and chapter", "pc-w\\l4_pool.drm", 2, "", "l4_pool", 2, false, StartMode::Game},
        {"bare level name", "l4_pool", -1, "", "l4_pool", 4, false, StartMode::Game},
        {"level without a number", "pc-w\\sample_unit.drm", -1, "", "sample_unit", 0, false, StartMode::Game},
        {"l8 is no level", "l8_x", -1, "", "l8_x", 0, false, StartMode::Game},
        {"the last chapter's unit", "pc-w\\l7_himalaya_end.drm", -1, "", "l7_himalaya_end", 8, false,
         StartMode::Game},
        {"load with a chapter", "", 5, "quick", "l5_startsnow", 5, false, StartMode::Game},
    };
    for (const StartCase& c : cases) {
        Options o;
        o.level = c.level;
        o.chapter = c.chapter;
        o.load = c.load;
        const std::string unit = startUnitName(o);
        EXPECT_EQ(unit, c.unit) << c.name;
        EXPECT_EQ(startChapter(o, unit), c.startChapter) << c.name;
        EXPECT_EQ(queuesChapterStart(o), c.chapterEvent) << c.name;
        EXPECT_EQ(startMode(o), c.mode) << c.name;
    }
}

TEST(StartPlan, CinematicModeWinsAndEndsTheFrontEnd) {
    Options o;
    o.cine = "intro_cine";
    EXPECT_EQ(startMode(o), StartMode::Cinematic);
    EXPECT_FALSE(startsInFrontEnd(o));
}

TEST(StartPlan, SpawnSourceAndPlacement) {
    Options o;
    EXPECT_EQ(spawnSource(o, false), "first intro (no 'player' intro)");
    EXPECT_EQ(spawnSource(o, true), "'player' intro");
    EXPECT_FALSE(spawnOf(o).has_value());
    o.spawn = std::array<float, 4>{1, 2, 3, 90};
    EXPECT_EQ(spawnSource(o, true), "--spawn");
    const std::optional<game::Spawn> s = spawnOf(o);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->position, glm::vec3(1, 2, 3));
    EXPECT_NEAR(s->yaw, 1.5707963, 1e-6);
    EXPECT_TRUE(s->given);
    o.load = "quick";
    EXPECT_EQ(spawnSource(o, true), "--load");
}

TEST(StartPlan, TailoringDieTickAndTextLanguage) {
    EXPECT_EQ(tailoringLevels({2, 2, 2, 2}), (std::array<int32_t, 5>{2, 2, 2, 2, 2}));
    EXPECT_EQ(tailoringLevels({0, 1, 1, 1}), (std::array<int32_t, 5>{0, 1, 1, 1, 1}));
    EXPECT_EQ(tailoringLevels({0, 0, 0, 0}), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
    EXPECT_EQ(tailoringLevels({-1, -1, -1, -1}), (std::array<int32_t, 5>{-1, -1, -1, -1, 1}));

    EXPECT_EQ(dieTick(-1.0), -1);
    EXPECT_EQ(dieTick(0.0), 0);
    EXPECT_EQ(dieTick(2.5), 150);
    EXPECT_EQ(dieTick(1.0 / 120.0), 1); // half a tick rounds up

    for (int32_t l : {0, 1, 2, 3, 4, 11}) EXPECT_EQ(textLanguage(l), l);
    for (int32_t l : {5, 6, 7, 8, 9, 10, 12}) EXPECT_EQ(textLanguage(l), 0) << l;
}

TEST(StartPlan, ScenarioRewritesTheOptions) {
    Scenario s;
    s.level = "pc-w\\sample_unit.drm";
    s.hasSpawn = true;
    s.spawn = {1, 2, 3, 45};
    s.startChapter = -1;
    s.levelChapter = 4;
    s.cinematics = false;
    Options o;
    o.selfTest = "run.json";
    o.chapter = 7;
    applyScenario(s, o);
    EXPECT_EQ(o.level, s.level);
    EXPECT_EQ(o.spawn, s.spawn);
    EXPECT_EQ(o.chapter, 4);
    EXPECT_TRUE(o.noMovies) << "forced on";
    EXPECT_TRUE(o.noCinematics);
    EXPECT_EQ(o.selfTestReport, "run.report.json");
    // The default report sits beside the scenario: its extension, the last
    // one of the file name alone, becomes ".report.json".
    const std::pair<const char*, const char*> reports[] = {
        {"dir/walk.json", "dir/walk.report.json"}, {"walk", "walk.report.json"},
        {"a.b/walk.v2.json", "a.b/walk.v2.report.json"}, {"dir.d/walk", "dir.d/walk.report.json"}};
    for (const auto& [scenario, report] : reports) {
        Options r;
        r.selfTest = scenario;
        applyScenario(s, r);
        EXPECT_EQ(r.selfTestReport, report) << scenario;
    }

    s.startChapter = 2;
    s.cinematics = true;
    Options given;
    given.selfTest = "run.json";
    given.selfTestReport = "out.json";
    applyScenario(s, given);
    EXPECT_EQ(given.chapter, 2);
    EXPECT_FALSE(given.noCinematics);
    EXPECT_EQ(given.selfTestReport, "out.json");
}

} // namespace
} // namespace qz::app
