// The fixtures on a test-kit world: each of the twelve acts on the world and
// its combat state as it should, leaves its log entry and line, and refuses
// a bad argument with its context and message.
#include "RunFixture.h"

#include "app/tables/DummyTarget.h"
#include "game/playerstate/PlayerStateKind.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::app {
namespace {

using runtest::oneStep;
using runtest::RunWorld;
using runtest::selfTestOf;

/// The run's world with the player hurt a little.
class Fixtures : public ::testing::Test {
protected:
    void SetUp() override { run_.world.combat().health().health = 640.0f; }

    void apply(const char* fixture, const std::string& step = "climb") {
        test_->applyFixture(run_.world, nlohmann::json::parse(fixture), step);
    }

    RunWorld run_;
    std::unique_ptr<SelfTest> test_ = selfTestOf(oneStep(R"("duration": 1, "expect": {"probe": "player.dead", "eq": false})"));
};

TEST_F(Fixtures, CombatFixturesChangeTheCombatState) {
    game::World& w = run_.world;
    apply(R"({"ammo": {"weapon": "uzi", "clip": 10}})");
    EXPECT_EQ(w.combat().state().clip[1].first, 10);
    EXPECT_EQ(w.combat().save(w.combatSaveView())["guns"]["uzi"]["clip"][0], 10);
    apply(R"({"ammo": {"weapon": "shotgun", "reserve": 7}})");
    EXPECT_EQ(w.combat().state().reserve[2], 7);
    EXPECT_EQ(w.combat().state().clip[1].first, 10); // the uzi as it was
    apply(R"({"adrenaline": 2})");
    EXPECT_FLOAT_EQ(w.combat().state().adrenaline, 1.0f);
    apply(R"({"adrenaline": -1})");
    EXPECT_FLOAT_EQ(w.combat().state().adrenaline, 0.0f);
    apply(R"({"tailoring": 2})");
    EXPECT_EQ(w.combat().health().tailoring, (std::array<int32_t, 5>{2, 2, 2, 2, 2}));
    EXPECT_FLOAT_EQ(w.combat().health().maxHealth, 800.0f);
    w.combat().health().tailoring[1] = 5; // used clamped to 2
    apply(R"({"weapon": "rifle"})");
    EXPECT_EQ(w.combat().state().secondary, 5);
    EXPECT_EQ(w.combat().state().reserve[5], w.weaponTuning()[5].maxReserve[2]);
    apply(R"({"kill": null})");
    EXPECT_EQ(w.combat().health().health, 0.0f);
    EXPECT_EQ(w.combat().health().lastKind, 6);
}

TEST_F(Fixtures, HealthIsCappedByTheOverhealFactor) {
    apply(R"({"health": 300})");
    EXPECT_FLOAT_EQ(run_.world.combat().health().health, 300.0f);
    apply(R"({"health": 5000})");
    EXPECT_FLOAT_EQ(run_.world.combat().health().health, 1400.0f); // 1000 x 1.4
}

TEST_F(Fixtures, GiveAndTargets) {
    apply(R"({"give": "g_belt"})");
    EXPECT_TRUE(run_.world.script().gameState().playerFlags.contains("g_belt"));
    const std::size_t before = run_.world.combat().damageables().size();
    apply(R"({"target": {"pos": [1, 2, 3]}})");
    apply(R"({"target": [0, 0, 0]})");
    apply(R"({"target": {"pos": [0, 0, 0], "health": 50}})");
    ASSERT_EQ(test_->targets.size(), 3u);
    EXPECT_EQ(test_->targets[0]->position(), glm::vec3(1025.0f, -510.0f, 259.0f)); // plus the room's origin
    EXPECT_FLOAT_EQ(test_->targets[0]->health(), 700.0f);
    EXPECT_FLOAT_EQ(test_->targets[2]->health(), 50.0f);
    EXPECT_EQ(run_.world.combat().damageables().size(), before + 3);
    EXPECT_EQ(run_.world.combat().damageables().back(), test_->targets[2].get());
    EXPECT_EQ(reportValue(test_->evaluateProbe(run_.world, "target.1.health")), 700.0);
}

TEST_F(Fixtures, TeleportCameraAndLevelKeepTheHealth) {
    game::World& w = run_.world;
    w.player().current.state = game::player_state::kRun;
    w.player().current.velocity = {5.0f, 0.0f, 0.0f};
    apply(R"({"teleport": [0, 0, 0, 90]})");
    const game::PlayerState& p = w.player().current;
    EXPECT_EQ(p.position, glm::vec3(1024.0f, -512.0f, 256.0f));
    EXPECT_FLOAT_EQ(p.yaw, 90.0f * 0.017453292f);
    EXPECT_EQ(p.state, game::player_state::kIdle);
    EXPECT_EQ(p.velocity, glm::vec3(0.0f));
    EXPECT_EQ(p.clip, "ng_idle");
    EXPECT_FLOAT_EQ(p.fallStartZ, 256.0f);
    EXPECT_FLOAT_EQ(w.combat().health().health, 640.0f);

    apply(R"({"camera": [45, -10]})");
    EXPECT_EQ(w.player().current.position, glm::vec3(1024.0f, -512.0f, 256.0f));
    EXPECT_FLOAT_EQ(w.combat().health().health, 640.0f);

    w.units().setLoader([](const std::string& unit) {
        game::UnitData u;
        u.name = unit;
        u.checkpoints = {{.uid = 9, .position = {5.0f, 6.0f, 7.0f}, .heading = 0.0f}};
        return u;
    });
    apply(R"({"level": ["next", 9]})");
    EXPECT_EQ(w.units().currentUnit().name, "next");
    EXPECT_EQ(w.player().current.position, glm::vec3(5.0f, 6.0f, 7.0f));
    EXPECT_FLOAT_EQ(w.combat().health().health, 640.0f);

    w.units().setLoader([](const std::string& unit) -> game::UnitData { throw std::runtime_error("no unit " + unit); });
    try {
        apply(R"({"level": ["gone", 1]})", "");
        FAIL() << "entered a unit that cannot load";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "self-test scenario fixture 'level': no unit gone");
    }
}

TEST_F(Fixtures, EachAppliedFixtureIsLogged) {
    apply(R"({"give": "a"})", "");
    apply(R"({"give": "b"})");
    EXPECT_EQ(test_->fixtureLog, nlohmann::json::parse(R"([{"step": null, "fixture": {"give": "a"}},
                                                           {"step": "climb", "fixture": {"give": "b"}}])"));
}

TEST_F(Fixtures, BadArgumentsAreRefused) {
    const std::string weapons = "wants a weapon name (pistols, uzi, shotgun, speargun, vuzovozivu, rifle, tranquilizer)";
    const std::pair<const char*, std::string> cases[] = {
        {R"({"health": 0})", "self-test step 'climb' fixture 'health': wants health points > 0"},
        {R"({"health": "full"})", "self-test step 'climb' fixture 'health': wants health points > 0"},
        {R"({"adrenaline": "full"})", "self-test step 'climb' fixture 'adrenaline': wants the meter 0..1"},
        {R"({"tailoring": 3})", "self-test step 'climb' fixture 'tailoring': wants a PLAYER TAILORING level 0..2"},
        {R"({"tailoring": 1.0})", "self-test step 'climb' fixture 'tailoring': wants a PLAYER TAILORING level 0..2"},
        {R"({"tailoring": -1})", "self-test step 'climb' fixture 'tailoring': wants a PLAYER TAILORING level 0..2"},
        {R"({"weapon": "laser"})", "self-test step 'climb' fixture 'weapon': " + weapons},
        {R"({"ammo": {"weapon": 3}})", "self-test step 'climb' fixture 'ammo': " + weapons},
        {R"({"ammo": 3})", "self-test step 'climb' fixture 'ammo': wants {weapon, clip, reserve}"},
        {R"({"give": 3})", "self-test step 'climb' fixture 'give': wants an object name"},
        {R"({"teleport": [1, 2]})", "self-test step 'climb' fixture 'teleport': wants 4 numbers"},
        {R"({"camera": "north"})", "self-test step 'climb' fixture 'camera': wants 2 numbers"},
        {R"({"target": {"health": 3}})", "self-test step 'climb' fixture 'target': wants 3 numbers"},
        {R"({"level": ["a"]})", "self-test step 'climb' fixture 'level': wants [\"unit\", checkpoint id]"},
        {R"({"level": ["a", 1.5]})", "self-test step 'climb' fixture 'level': wants [\"unit\", checkpoint id]"},
        {R"({"renderer": "metal"})",
         "self-test step 'climb' fixture 'renderer': wants \"auto\", \"opengl\" or \"vulkan\""},
        {R"({"renderer": 1})", "self-test step 'climb' fixture 'renderer': wants \"auto\", \"opengl\" or \"vulkan\""},
        {R"({"renderer": "vulkan"})", "self-test step 'climb' fixture 'renderer': no renderer to switch"},
    };
    for (const auto& [fixture, message] : cases) {
        try {
            apply(fixture);
            ADD_FAILURE() << fixture << " was applied";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), message) << fixture;
        }
    }
    EXPECT_TRUE(test_->fixtureLog.empty());
}

TEST_F(Fixtures, TheRendererFixtureAsksTheGameForARenderer) {
    std::vector<std::string> asked;
    test_->rendererRequest = [&](const std::string& name) { asked.push_back(name); };
    const uint64_t ticks = run_.world.ticks();
    apply(R"({"renderer": "vulkan"})");
    apply(R"({"renderer": "auto"})", "");
    EXPECT_EQ(asked, (std::vector<std::string>{"vulkan", "auto"}));
    EXPECT_EQ(run_.world.ticks(), ticks);
    EXPECT_EQ(test_->fixtureLog.size(), 2u);
}

TEST_F(Fixtures, AStepsFixturesApplyBeforeItsMeasurementsStart) {
    auto t = selfTestOf(oneStep(R"("duration": 1, "fixtures": [{"teleport": [10, 0, 0, 0]}, {"health": 20}],
        "expect": {"probe": "player.dead", "eq": false})"));
    t->startStep(run_.world);
    EXPECT_EQ(t->measures.start, glm::vec3(1034.0f, -512.0f, 256.0f));
    EXPECT_FLOAT_EQ(t->measures.healthStart, 20.0f);
    EXPECT_EQ(t->fixtureLog.size(), 2u);
}

} // namespace
} // namespace qz::app
