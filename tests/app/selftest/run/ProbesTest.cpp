// Probe evaluation against a test-kit world given a distinctive value in
// every record a probe reads: all 129 fixed names with the kind and value
// each answers (none for facts the world keeps no record of), the forms with
// arguments, and angles reduced into [-180, 180] by the IEEE remainder.
#include "RunFixture.h"

#include "app/selftest/ProbeNames.h"
#include "app/tables/DummyTarget.h"
#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "script/RuntimeFixture.h"
#include "support/ai/EnemyRoster.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numbers>
#include <string>

namespace qz::app {
namespace {

using runtest::oneStep;
using runtest::RunWorld;
using runtest::selfTestOf;
constexpr float kPi = std::numbers::pi_v<float>;

/// The world every probe case reads (see the table for what each record holds).
class Probes : public ::testing::Test {
protected:
    void SetUp() override {
        game::World& w = run_.world;
        game::PlayerState& p = w.player().current;
        p.state = game::player_state::kGrappleRappel;
        p.clip = "grapple_rappel_left";
        p.clipTime = 1.25;
        p.position = {1100.0f, -600.0f, 300.0f}; // "room" lies at (1024, -512, 256)
        p.velocity = {1.0f, 2.0f, 3.0f};
        p.yaw = 3.0f * kPi / 2.0f;
        p.bodyPitch = 0.5f;
        p.attachMarkup = run_.kit_.markup(0, 0); // the room's first item, id 3
        p.fallStartZ = 250.0f;
        p.sprintTime = 2.5f;
        p.grappleTarget = 41;
        p.ropeLength = 800.0f;
        p.grappleKind = 5;
        p.ropeLimit = 1500.0f;
        p.ropeBendCount = 2;
        p.badAttachTime = 0.625f;
        p.waterIndex = 0;
        w.combat().health().health = 640.0f;
        w.water().restoreBreath(0.3f, true);
        w.water().wetnessForTest().regions = {0.0f, 0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0.0f}; // drying unevenly after a script's wetting

        game::PlayerCombat& c = w.combat().state();
        c.weapon = 1;
        c.secondary = 2;
        c.drawn = true;
        c.clip[1] = {20, 20};
        c.clip[2] = {6, 0};
        c.reserve[1] = 150;
        c.reserve[2] = 24;
        c.timeScale = 0.5f;
        c.worldScale = 0.25f;
        c.manualAim = true;
        c.headShot.time = 0.1f;
        w.combat().grenades() = 3;
        w.combat().healthPackUses() = 2;

        w.progress().setChapter(4);
        w.progress().setCheckpointForTest(game::Checkpoint{"hall", 9});
        w.setTicks(77);
        w.progress().findsForTest().found = {1, 2, 5};
        w.units().transitionsForTest() = {game::UnitTransition{"next", "room", 80}};
        w.progress().setAutosaveCountForTest(6);
        w.flashlight().set(true);
        w.script().gameState().fade.current = 0.75f;
        w.combat().state().deathTime = 1.5f; // half faded by the death timer: the script fade is darker

        w.bikes().bikeForTest(31) = game::Bike{.uid = 31, .yaw = kPi / 2.0f, .roll = -0.2f, .speed = 450.0f, .steer = 0.1f,
                                 .airborne = true, .brakeTime = 0.25f, .rpm = 3000.0f, .throttle = 0.5f,
                                 .stunt = game::BikeStunt::Powerslide, .phase = game::BikePhase::Ride};
        w.bikes().setRidingForTest(31);
        w.bikes().setMountsForTest(3);

        w.cameras().cameraForTest().yaw = 0.25f;
        w.cameras().cameraForTest().pitch = -0.1f;
        w.cameras().cameraForTest().position = {1.5f, -2.0f, 300.125f};
        w.cameras().orbitCameraForTest().orbitDistance = 1264.22f;
        w.cameras().cameraCommand(3, "", 6, 0, w.cameraViews().spline);

        w.portables().hold(12);
        w.portables().stowedForTest() = {13, 14};
        w.portables().insertionsForTest()[13] = game::Insertion{.receiverUid = 55};

        const auto guard = testkit::plainEnemyType("guard");
        game::ai::Enemy& near = testkit::addEnemy(w.enemies(), guard, 7, {1100.0f, -570.0f, 300.0f}, 50.0f); // 30 away
        near.state.clip = "walk";
        near.state.mode = game::ai::kChase;
        testkit::addEnemy(w.enemies(), guard, 8, {1100.0f, -590.0f, 300.0f}, 0.0f);

        w.pose().playerBonesForTest() = {glm::mat4(1.0f), glm::mat4(1.0f)};
        w.pose().playerBonesForTest()[1][3] = {10.0f, 0.0f, 5.0f, 1.0f};
        w.pose().setIkReportForTest({.feet = true, .hands = false, .look = true, .footPlanted = {true, false},
                                     .footError = {0.5f, -0.25f}, .pelvis = 12.5f, .handBefore = {3.0f, 4.0f},
                                     .handError = {0.125f, 0.25f}, .lookYaw = 0.5f, .lookPitch = -0.25f,
                                     .secondArm = 1.5707964f});

        test_->measures.speed = 120.0f;
        test_->measures.vspeed = -30.0f;
        test_->measures.start = {1.0f, 2.0f, 3.0f};
        test_->measures.states = {"idle", "run"};
        game::placeTarget(w, {0.0f, 0.0f, 0.0f}, 250.0f, test_->targets);
        test_->targets[0]->hits = 4;
    }

    nlohmann::json answer(std::string_view name) const { return reportValue(test_->evaluateProbe(run_.world, name)); }

    RunWorld run_;
    std::unique_ptr<SelfTest> test_ = selfTestOf(oneStep(R"("duration": 1, "expect": {"probe": "player.dead", "eq": false})"));
};

TEST_F(Probes, EveryFixedNameAnswersFromTheWorld) {
    const nlohmann::json none;
    const std::map<std::string, nlohmann::json> expected = {
        {"player.state", "grapplerappel"}, {"player.clip", "grapple_rappel_left"}, {"player.clip_time", 1.25},
        {"player.pos.x", 1100.0}, {"player.pos.y", -600.0}, {"player.pos.z", 300.0},
        {"player.unit_pos.x", 76.0}, {"player.unit_pos.y", -88.0}, {"player.unit_pos.z", 44.0},
        {"player.yaw", -90.0}, {"player.pitch", 28.648}, {"player.vel.x", 1.0}, {"player.vel.y", 2.0},
        {"player.vel.z", 3.0}, {"player.speed", 120.0}, {"player.vspeed", -30.0}, {"player.grounded", false},
        {"player.airborne", false}, {"player.swimming", false}, {"player.hanging", false}, {"player.dead", false},
        {"player.health", 640.0}, {"player.health_max", 1000.0}, {"player.air", 0.3}, {"player.adrenaline", 0.0},
        {"player.sprint_used", 2.5}, {"player.sprint_left", 7.2}, {"player.saving_grab", 0.625},
        {"player.ledge", 3.0}, {"player.fall_height", 250.0},
        {"weapon.current", "uzi"}, {"weapon.secondary", "shotgun"}, {"weapon.drawn", true}, {"weapon.clip", 40.0},
        {"weapon.reserve", 150.0}, {"weapon.grenades", 3.0}, {"weapon.shots_fired", 0.0},
        {"weapon.health_packs_used", 2.0},
        {"ik.feet", true}, {"ik.hands", false}, {"ik.look", true}, {"ik.pelvis", 12.5}, {"ik.foot_planted.l", true},
        {"ik.foot_planted.r", false}, {"ik.foot_error.l", 0.5}, {"ik.foot_error.r", none} /* not planted */,
        {"ik.hand_before.l", none}, {"ik.hand_before.r", none}, {"ik.hand_error.l", none} /* no hang */,
        {"ik.hand_error.r", none}, {"ik.look_yaw", 28.648}, {"ik.look_pitch", -14.324}, {"ik.second_arm", 90.0},
        {"combat.has_target", false}, {"combat.locked", false}, {"combat.target", 0.0},
        {"combat.target_health", none}, {"combat.adrenaline_mode", false}, {"combat.headshot_window", false},
        {"combat.time_scale", 0.5}, {"combat.world_scale", 0.25}, {"combat.manual_aim", true},
        {"combat.headshot", true}, {"combat.headshot_ready", false}, {"combat.second_target", false},
        {"grapple.attached", true}, {"grapple.state", "grapplerappel"}, {"grapple.target", 41.0},
        {"grapple.offered", 0.0} /* nothing is offered while the rope holds */, {"grapple.rope", 800.0}, {"grapple.rope_max", 1500.0}, {"grapple.kind", "wall"},
        {"grapple.bends", 2.0}, {"grapple.on_wall", true}, {"grapple.rappel", true}, {"grapple.wall_run", true},
        {"grapple.swinging", false}, {"grapple.pulling", false},
        {"water.in", true}, {"water.under", true}, {"water.air", 0.3}, {"water.wetness", 0.75},
        {"bike.count", 1.0}, {"bike.mounted", true}, {"bike.uid", 31.0}, {"bike.phase", "ride"},
        {"bike.speed", 450.0}, {"bike.airborne", true}, {"bike.wheels", none}, {"bike.steer", 5.73},
        {"bike.stunt", "powerslide"}, {"bike.throttle", 0.5}, {"bike.rpm", 3000.0}, {"bike.yaw", 90.0},
        {"bike.pitch", 0.0}, {"bike.roll", -11.459}, {"bike.brake_time", 0.25}, {"bike.mounts", 3.0}, {"bike.pos.x", 1100.0},
        {"bike.pos.y", -600.0}, {"bike.pos.z", 300.0},
        {"camera.yaw", 14.324}, {"camera.pitch", -5.73}, {"camera.distance", 1264.22}, {"camera.mode", 6.0},
        {"camera.spline", false}, {"camera.field", false}, {"camera.pos.x", 1.5}, {"camera.pos.y", -2.0},
        {"camera.pos.z", 300.125},
        {"world.unit", "room"}, {"world.units", {"room", "hall"}}, {"world.chapter", 4.0},
        {"world.checkpoint", 9.0}, {"world.checkpoint_unit", "hall"}, {"world.ticks", 77.0},
        {"world.treasures", 2.0}, {"world.relics", 1.0}, {"world.health_packs", 5.0}, {"world.streaming", true},
        {"world.autosaves", 6.0}, {"world.flashlight", true}, {"world.screen_fade", 0.75},
        {"portable.held", 12.0}, {"portable.stowed", 2.0},
        {"enemies.count", 2.0}, {"enemies.alive", 1.0}, {"enemies.nearest", 30.0}, {"enemies.nearest_uid", 7.0},
    };
    EXPECT_EQ(expected.size(), 129u);
    for (const std::string& name : fixedProbeNames()) {
        const auto want = expected.find(name);
        ASSERT_NE(want, expected.end()) << name;
        EXPECT_EQ(answer(name), want->second) << name;
    }
}

TEST_F(Probes, FormsWithArguments) {
    const nlohmann::json none;
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"step.start.z", 3.0}, {"step.states", {"idle", "run"}}, {"step.moved", 0.0},
        // yaw 3π/2 and its quarter turn make a whole turn; pitch 0.5 tips the bone about x
        {"pose.bone.1.x", 1110.0}, {"pose.bone.1.y", -597.603}, {"pose.bone.1.z", 304.388},
        {"pose.bone.2.x", none}, {"pose.bone.-1.x", none},
        {"weapon.shotgun.clip", 6.0}, {"weapon.uzi.reserve", 150.0}, {"weapon.uzi.anything", 150.0},
        {"enemy.7.exists", true}, {"enemy.7.alive", true}, {"enemy.7.health", 50.0}, {"enemy.7.clip", "walk"},
        {"enemy.7.type", "guard"}, {"enemy.7.distance", 30.0}, {"enemy.7.pos.y", -570.0}, {"enemy.8.alive", false},
        {"enemy.7.mode", "chase"}, {"enemy.8.mode", "idle"},
        {"enemy.9.exists", false}, {"enemy.9.health", none},
        {"target.0.health", 250.0}, {"target.0.hits", 4.0}, {"target.0.alive", true}, {"target.1.health", none},
        {"portable.13.in", 55.0}, {"portable.12.in", 0.0},
        {"object.77.exists", false}, {"object.77.name", none}, {"object.77.pos.x", none},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(answer(name), want) << name;
}

TEST_F(Probes, UberProbesReadTheSectionStatesJointsAndSlides) {
    // Script object 5 of a named object; its uber record: section 0 in a
    // transition, section 1 in state 2, hinge 0 at 0.25, slide 1 at (1, 2, 3).
    testkit::TempDir dir;
    const std::string list = testkit::writeObjectList({{1u, "door"}});
    testkit::writeArchive(dir / "bigfile.000",
                          {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
    const vrx::BigfileSet archive(dir.path(), 1u);
    game::World& w = run_.world;
    w.script().loadPlayerScript(&archive);
    testkit::script::ScriptUnit unit;
    unit.classes = {script::test::scriptClass(101, "door")};
    unit.intros = {script::test::intro(5, 1, 101)};
    w.script().syncUnits({script::test::unitRef("u1", unit, *w.script().archive())});
    ASSERT_NE(w.script().findObject(5), nullptr);
    game::UberState& s = w.uber().statesForTest()[5];
    s.sections = {{.state = -1}, {.state = 2}};
    s.joints[0].amount = 0.25f;
    s.joints3[1].offset = {1.0f, 2.0f, 3.0f};
    const nlohmann::json none;
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"object.5.uber.0", -1.0},       {"object.5.uber.1", 2.0},         {"object.5.uber.2", none},
        {"object.5.uber.-1", none},      {"object.5.uberjoint.0", 0.25},   {"object.5.uberjoint.1", none},
        {"object.5.uberslide.1.z", 3.0}, {"object.5.uberslide.1.x", 1.0},  {"object.5.uberslide.0.x", none},
        {"object.6.uber.0", none},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(answer(name), want) << name;
}

TEST_F(Probes, TheNearestEnemyIsAlive) {
    run_.world.enemies().findEnemy(7)->state.health = 0.0f;
    EXPECT_EQ(answer("enemies.nearest"), nullptr);
    EXPECT_EQ(answer("enemies.nearest_uid"), 0.0);
    EXPECT_EQ(answer("enemies.alive"), 0.0);
}

// The rope's maximum is the tuning's default rope while the record holds
// none; the screen fade is the death timer's or the scripts', the darker.
TEST_F(Probes, TheRopeMaximumDefaultsAndTheFadeIsTheDarkerOfTwo) {
    game::World& w = run_.world;
    w.player().current.ropeLimit = 0.0f;
    const float fallback = w.player().anims ? w.player().anims->grapple.grappleMaxRope : game::GrappleTuning{}.grappleMaxRope;
    EXPECT_GT(fallback, 0.0f);
    EXPECT_NEAR(answer("grapple.rope_max").get<double>(), fallback, 0.01);
    const struct {
        float deathTime, scriptFade;
        double fade;
    } cases[] = {{-1.0f, 0.25f, 0.25}, {1.5f, 0.25f, 0.5}, {6.0f, 0.0f, 1.0}, {0.0f, 0.0f, 0.0}};
    for (const auto& c : cases) {
        w.combat().state().deathTime = c.deathTime;
        w.script().gameState().fade.current = c.scriptFade;
        EXPECT_EQ(answer("world.screen_fade"), c.fade) << c.deathTime << " " << c.scriptFade;
    }
}

TEST_F(Probes, WithoutGrappleOrBike) {
    game::World& w = run_.world;
    w.player().current.state = game::player_state::kIdle;
    w.bikes().setRidingForTest(0);
    w.progress().setCheckpointForTest(std::nullopt);
    EXPECT_EQ(answer("grapple.state"), "none");
    EXPECT_EQ(answer("grapple.rope"), nullptr);
    EXPECT_EQ(answer("grapple.rope_max"), nullptr);
    EXPECT_EQ(answer("grapple.bends"), 0.0);
    EXPECT_EQ(answer("grapple.target"), 0.0);
    EXPECT_EQ(answer("bike.mounted"), false);
    EXPECT_EQ(answer("bike.speed"), nullptr);
    EXPECT_EQ(answer("bike.phase"), nullptr);
    EXPECT_EQ(answer("bike.count"), 1.0);
    EXPECT_EQ(answer("world.checkpoint_unit"), "");
    EXPECT_EQ(answer("player.grounded"), true);
}

// The answers that hang on a second fact: a solver's results only while it
// ran (a foot's error only for a planted foot), the ridden bike's values only
// while one is ridden, the lock only with a target, the second target as a
// truth value, the field camera as the binocular view stands.
TEST_F(Probes, AnswersThatHangOnASecondFact) {
    game::World& w = run_.world;
    game::DummyTarget* target = test_->targets[0].get();
    const nlohmann::json none;
    const game::IkReport solved{.feet = true, .hands = true, .look = true, .footPlanted = {true, false},
                                .footError = {0.5f, -0.25f}, .handBefore = {3.0f, 4.0f},
                                .handError = {0.125f, 0.25f}, .lookYaw = 0.5f, .lookPitch = -0.25f,
                                .secondArm = 1.5707964f};
    game::IkReport idle = solved;
    idle.feet = idle.hands = idle.look = false;
    const struct Case {
        const char* what;
        std::function<void()> set;
        std::vector<std::pair<const char*, nlohmann::json>> answers;
    } cases[] = {
        {"every solver ran",
         [&] { w.pose().setIkReportForTest(solved); },
         {{"ik.foot_error.l", 0.5}, {"ik.foot_error.r", none}, {"ik.foot_planted.r", false},
          {"ik.hand_before.l", 3.0}, {"ik.hand_before.r", 4.0}, {"ik.hand_error.l", 0.125},
          {"ik.hand_error.r", 0.25}, {"ik.look_yaw", 28.648}, {"ik.look_pitch", -14.324},
          {"ik.second_arm", 90.0}}},
        {"no solver ran",
         [&] { w.pose().setIkReportForTest(idle); },
         {{"ik.feet", false}, {"ik.foot_planted.l", true}, {"ik.foot_error.l", none}, {"ik.foot_error.r", none},
          {"ik.hand_before.l", none}, {"ik.hand_before.r", none}, {"ik.hand_error.l", none},
          {"ik.hand_error.r", none}, {"ik.look_yaw", none}, {"ik.look_pitch", none}, {"ik.second_arm", 90.0}}},
        {"a bike ridden",
         [&] { w.bikes().setRidingForTest(31); },
         {{"bike.mounted", true}, {"bike.uid", 31.0}, {"bike.phase", "ride"}, {"bike.stunt", "powerslide"},
          {"bike.speed", 450.0}, {"bike.pos.x", 1100.0}, {"bike.count", 1.0}, {"bike.mounts", 3.0}}},
        {"no bike ridden",
         [&] { w.bikes().setRidingForTest(0); },
         {{"bike.mounted", false}, {"bike.count", 1.0}, {"bike.mounts", 3.0}, {"bike.uid", none},
          {"bike.phase", none}, {"bike.stunt", none}, {"bike.speed", none}, {"bike.rpm", none},
          {"bike.throttle", none}, {"bike.brake_time", none}, {"bike.steer", none}, {"bike.yaw", none},
          {"bike.pitch", none}, {"bike.roll", none}, {"bike.airborne", none}, {"bike.wheels", none},
          {"bike.pos.x", none}, {"bike.pos.y", none}, {"bike.pos.z", none}}},
        {"locked on a target",
         [&] {
             w.combat().state().target = target;
             w.combat().state().locked = true;
         },
         // Dummy target 0 of the self-test, whatever its place in the
         // world's list of targets.
         {{"combat.locked", true}, {"combat.has_target", true}, {"combat.target", -1.0}}},
        {"the lock flag without a target",
         [&] {
             w.combat().state().target = nullptr;
             w.combat().state().locked = true;
         },
         {{"combat.locked", false}, {"combat.has_target", false}, {"combat.target", 0.0}}},
        {"a target without the lock flag",
         [&] {
             w.combat().state().target = target;
             w.combat().state().locked = false;
         },
         {{"combat.locked", false}, {"combat.has_target", true}}},
        {"a second target held",
         [&] { w.combat().state().second = target; },
         {{"combat.second_target", true}}},
        {"no second target",
         [&] { w.combat().state().second = nullptr; },
         {{"combat.second_target", false}}},
        {"through the binoculars",
         [&] { w.cameras().setZoomForTest(true, 0.5f); },
         {{"camera.field", true}}},
        {"the binoculars put away",
         [&] { w.cameras().setZoomForTest(false, 0.0f); },
         {{"camera.field", false}}},
    };
    for (const Case& c : cases) {
        c.set();
        for (const auto& [name, want] : c.answers) EXPECT_EQ(answer(name), want) << c.what << ": " << name;
    }
}

// Angles are reduced with the IEEE remainder (to [-180, 180]); a remainder
// that keeps the dividend's sign (fmod) would answer 270 for 3π/2.
TEST_F(Probes, AnglesAreReducedIntoHalfTurns) {
    game::PlayerState& p = run_.world.player().current;
    const std::pair<float, double> cases[] = {
        {3.0f * kPi / 2.0f, -90.0}, {-3.0f * kPi / 2.0f, 90.0}, {kPi / 4.0f, 45.0},
        {7.0f * kPi / 4.0f, -45.0}, {-kPi / 3.0f, -60.0},       {4.0f * kPi + 0.1f, 5.73},
    };
    for (const auto& [radians, degrees] : cases) {
        p.yaw = radians;
        EXPECT_NEAR(answer("player.yaw").get<double>(), degrees, 0.01) << radians;
    }
}

// "water.in" also holds for a player who stands or wades in a volume without
// swimming (no swimming state, no water index), and only below its surface.
TEST_F(Probes, WaterInHoldsForFeetInAVolumeOutsideTheSwimmingStates) {
    game::World& w = run_.world;
    formats::MarkupItem volume;
    volume.kind = 10;
    volume.points = {{1000.0f, -700.0f, 200.0f}, {1200.0f, -500.0f, 400.0f}};
    w.units().collision().markups = {volume};
    game::PlayerState& p = w.player().current;
    p.state = game::player_state::kIdle;
    p.waterIndex = -1;
    const struct {
        glm::vec3 at;
        bool in;
    } cases[] = {
        {{1100.0f, -600.0f, 300.0f}, true},  // feet 100 below the top
        {{1100.0f, -600.0f, 399.0f}, true},
        {{1100.0f, -600.0f, 400.0f}, false}, // on the surface
        {{1100.0f, -600.0f, 450.0f}, false}, // above it, though within the search's widening
        {{3000.0f, -600.0f, 300.0f}, false}, // beside the volume
    };
    for (const auto& c : cases) {
        p.position = c.at;
        EXPECT_EQ(answer("water.in"), c.in) << c.at.x << " " << c.at.z;
    }
    w.units().collision().markups.clear();
    p.position = {1100.0f, -600.0f, 300.0f};
    EXPECT_EQ(answer("water.in"), false);
}

} // namespace
} // namespace qz::app
