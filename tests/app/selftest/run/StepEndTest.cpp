// The step end, the summary and the report: the verdict texts, stop on
// failure, and a golden report of tests/scenarios/spawn.json played against
// a test-kit world, compared key by key.
#include "RunFixture.h"

#include "app/digest/StateDigest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace qz::app {
namespace {

using runtest::RunWorld;
using runtest::selfTestOf;

constexpr const char* kFiveSteps = R"({"version": 1, "name": "five", "level": "l", "chapter": "One",
    "level_chapter": 2, "spawn": [1, 2.5, 3, 90], "steps": [
    {"step": "a", "duration": 0.05, "expect": {"probe": "player.dead", "eq": false}},
    {"step": "b", "duration": 0.05, "until": {"probe": "world.flashlight", "eq": true}, "expect": [
        {"probe": "player.dead", "eq": false}, {"probe": "player.health", "max": 1},
        {"probe": "world.unit", "eq": "hall"}]},
    {"step": "c", "duration": 1, "expect": {"probe": "player.dead", "eq": false}},
    {"step": "d", "duration": 1, "expect": {"probe": "player.dead", "eq": false}},
    {"step": "e", "duration": 1, "expect": {"probe": "player.dead", "eq": false}}]})";

/// Plays steps until the run stops (every tick gives the step its actions).
void play(SelfTest& t, game::World& world, int ticks) {
    for (int i = 0; i < ticks && !t.finished(); ++i) {
        t.stepActions(world);
        t.tick(world);
    }
}

TEST(StepEnd, AFailureStopsTheRunAndSkipsTheRest) {
    RunWorld w;
    auto t = selfTestOf(kFiveSteps);
    play(*t, w.world, 100);
    ASSERT_TRUE(t->finished());
    EXPECT_TRUE(t->results[0].passed);
    const StepResult& b = t->results[1];
    EXPECT_FALSE(b.passed);
    EXPECT_EQ(b.detail, "1 of 3 expectations held after 3 ticks (ended by timeout); 'until' did not hold within "
                        "3 ticks; player.health: expected {\"max\":1}, actual 1000.0");
    for (int i = 2; i < 5; ++i) {
        EXPECT_FALSE(t->results[i].ran);
        EXPECT_EQ(t->results[i].detail, "not run: step 'b' failed");
    }
    EXPECT_EQ(t->summary(), "PASS a: 1 of 1 expectations held after 3 ticks (ended by duration)\n"
                            "FAIL b: " + b.detail + "\n"
                            "SKIP c: not run: step 'b' failed\n"
                            "SKIP d: not run: step 'b' failed\n"
                            "SKIP e: not run: step 'b' failed\n"
                            "self-test five: FAILED (1 of 5 steps)\n");
    const nlohmann::json report = t->report();
    EXPECT_EQ(report["steps"][3], (nlohmann::json{{"detail", "not run: step 'b' failed"}, {"passed", false},
                                                  {"skipped", true}, {"step", "d"}}));
    EXPECT_EQ(report["entry"], (nlohmann::json{{"level", "l"}, {"level_chapter", 2}, {"spawn", {1.0, 2.5, 3.0, 90.0}}}));
    EXPECT_EQ(report["chapter"], "One");
    EXPECT_FALSE(report.contains("walkthrough"));
    EXPECT_EQ(report["passed"], false);
    EXPECT_EQ(report["ticks"], 6);
    EXPECT_EQ(report["sim"], digestText(t->lastDigest));
}

TEST(StepEnd, WithoutStopOnFailTheRunGoesOnAndStillFails) {
    RunWorld w;
    std::string text = kFiveSteps;
    text.insert(text.find("\"steps\""), "\"stop_on_fail\": false, ");
    auto t = selfTestOf(text);
    play(*t, w.world, 400);
    ASSERT_TRUE(t->finished());
    EXPECT_TRUE(t->results[4].ran && t->results[4].passed);
    EXPECT_FALSE(t->passed());
    EXPECT_TRUE(t->summary().ends_with("self-test five: FAILED (4 of 5 steps)\n"));
}

TEST(StepEnd, ReportBeforeAnyStepEnded) {
    auto t = selfTestOf(kFiveSteps);
    const nlohmann::json report = t->report();
    EXPECT_EQ(report["sim"], "0000000000000000");
    EXPECT_EQ(report["steps"].size(), 5u);
    EXPECT_TRUE(t->summary().ends_with("self-test five: FAILED (0 of 5 steps)\n"));
}

/// Every leaf of `json` by its path ("steps/0/end/player.state").
void leaves(const nlohmann::json& json, const std::string& path, std::map<std::string, nlohmann::json>& out) {
    if (json.is_object() && !json.empty()) {
        for (const auto& [key, value] : json.items()) leaves(value, path + "/" + key, out);
    } else if (json.is_array() && !json.empty()) {
        for (std::size_t i = 0; i < json.size(); ++i) leaves(json[i], path + "/" + std::to_string(i), out);
    } else {
        out[path] = json;
    }
}

// The report of spawn.json on a world whose player stands at (0, 0, 0) in
// "room", idle in the clip ng_idle with full health, the camera turned to
// 3π/2 (answered as -90 degrees) and pitched 0.25 radians (14.324 degrees).
constexpr const char* kSpawnGolden = R"json({
  "entry": {"level": "pc-w\\sample_unit.drm"},
  "fixtures": [],
  "game": "Cairnrunner: Deepmarch",
  "passed": true,
  "scenario": "spawn",
  "steps": [{
    "detail": "8 of 8 expectations held after 120 ticks (ended by duration)",
    "end": {"bike.mounted": false, "bike.speed": null, "bike.wheels": null, "combat.target": 0,
            "enemies.alive": 0.0, "grapple.rope": null, "grapple.state": "none", "grapple.target": 0.0,
            "player.air": 1.0, "player.clip": "ng_idle", "player.health": 1000.0, "player.state": "idle",
            "player.yaw": 0.0, "portable.held": 0.0, "weapon.current": "pistols", "world.checkpoint": 0.0,
            "world.unit": "room"},
    "ended_by": "duration",
    "expectations": [
      {"actual": 0.0, "expected": {"max": 1}, "passed": true, "probe": "step.moved"},
      {"actual": "idle", "expected": {"eq": "idle"}, "over": "all", "passed": true, "probe": "player.state"},
      {"actual": -90.0, "expected": {"max": 180, "min": -180}, "passed": true, "probe": "camera.yaw"},
      {"actual": 14.324, "expected": {"max": 180, "min": -180}, "passed": true, "probe": "camera.pitch"},
      {"actual": 1264.22, "expected": {"min": 0}, "passed": true, "probe": "camera.distance"},
      {"actual": 1.5, "expected": {"max": 1e9, "min": -1e9}, "passed": true, "probe": "camera.pos.x"},
      {"actual": -2.0, "expected": {"max": 1e9, "min": -1e9}, "passed": true, "probe": "camera.pos.y"},
      {"actual": 300.125, "expected": {"max": 1e9, "min": -1e9}, "passed": true, "probe": "camera.pos.z"}],
    "measurements": {"air_ticks": 0.0, "air_time": 0.0, "calls": [], "clips": ["ng_idle"], "distance": 0.0,
      "drop": 0.0, "events": [], "hazards": [], "health_end": 1000.0, "health_lost": 0.0, "health_min": 1000.0,
      "health_start": 1000.0, "height_gain": 0.0, "horizontal": 0.0, "moved": 0.0, "peak_fall_speed": 0.0,
      "peak_height": 0.0, "peak_rise_speed": 0.0, "peak_speed": 0.0, "pickups": [], "seconds": 2.0,
      "states": ["idle"], "teleports": 0.0, "ticks": 120.0},
    "passed": true,
    "start": [0.0, 0.0, 0.0],
    "step": "stand"}],
  "ticks": 120,
  "version": 1
})json";

TEST(StepEnd, GoldenReportOfTheSpawnScenario) {
    RunWorld w;
    game::World& world = w.world;
    world.player().current.clip = "ng_idle";
    world.player().current.yaw = 0.0f;
    world.cameras().cameraForTest().yaw = 3.0f * std::numbers::pi_v<float> / 2.0f;
    world.cameras().cameraForTest().pitch = 0.25f;
    world.cameras().cameraForTest().position = {1.5f, -2.0f, 300.125f};
    world.cameras().orbitCameraForTest().orbitDistance = 1264.22f;
    const std::string file = QZ_SCENARIOS_DIR "/spawn.json";
    SelfTest t(loadScenario(file));
    play(t, world, 200);
    ASSERT_TRUE(t.finished());

    nlohmann::json golden = nlohmann::json::parse(kSpawnGolden);
    golden["file"] = file;
    golden["sim"] = digestText(stateDigest(world));
    std::map<std::string, nlohmann::json> want, got;
    leaves(golden, "", want);
    leaves(t.report(), "", got);
    for (const auto& [path, value] : want) {
        const auto found = got.find(path);
        ASSERT_NE(found, got.end()) << path;
        EXPECT_EQ(found->second, value) << path;
    }
    for (const auto& [path, value] : got) EXPECT_TRUE(want.contains(path)) << "unexpected " << path;
    EXPECT_EQ(t.summary(), "PASS stand: 8 of 8 expectations held after 120 ticks (ended by duration)\n"
                           "self-test spawn: PASSED (1 of 1 steps)\n");
}

} // namespace
} // namespace qz::app
