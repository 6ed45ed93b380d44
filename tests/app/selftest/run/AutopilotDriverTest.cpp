// The autopilot's verbs on a test-kit world: steering relative to the
// camera in stick steps of 0.05, arrival and facing, press and hold timing,
// engaging objects and bikes, riding past the target, the height map, and a
// step with both a plan and an input script.
#include "RunFixture.h"

#include "app/selftest/AutopilotPlan.h"
#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "input/InputScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qz::app {
namespace {

using runtest::oneStep;
using runtest::RunWorld;
using runtest::selfTestOf;

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        world().cameras().cameraForTest().yaw = 0.0f;
        run_.place({0.0f, 0.0f, 0.0f});
    }
    game::World& world() { return run_.world; }
    /// Ticks `pilot` from tick `from` on `n` times; the last tick's actions.
    game::Actions run(Autopilot& pilot, uint64_t from, int n) {
        game::Actions a;
        for (int i = 0; i < n; ++i) a = pilot.tick(from + uint64_t(i), world());
        return a;
    }
    RunWorld run_;
};

TEST_F(Driver, GoSteersRelativeToTheCameraAndArrives) {
    Autopilot toX = parseAutopilotPlan("go 100 0\n");
    game::Actions a = toX.tick(0, world());
    EXPECT_FLOAT_EQ(a.forward, 1.0f);
    EXPECT_FLOAT_EQ(a.right, 0.0f);
    EXPECT_TRUE(a.walk); // within 250 of the point

    Autopilot toY = parseAutopilotPlan("go 0 1000\n");
    a = toY.tick(0, world());
    EXPECT_FLOAT_EQ(a.forward, 0.0f);
    EXPECT_FLOAT_EQ(a.right, -1.0f);
    EXPECT_FALSE(a.walk);

    // A direction whose forward part is 0.43 moves the stick to 0.45.
    Autopilot slant = parseAutopilotPlan("go 43 90.28\n");
    a = slant.tick(0, world());
    EXPECT_FLOAT_EQ(a.forward, 0.45f);
    EXPECT_FLOAT_EQ(a.right, -0.9f);

    Autopilot here = parseAutopilotPlan("go 30 0\n");
    here.tick(0, world());
    EXPECT_EQ(here.current, 1u);
    EXPECT_EQ(here.script, ""); // nothing was held, nothing released
    EXPECT_TRUE(here.written);
}

TEST_F(Driver, SteeringChangesEveryFourthTick) {
    Autopilot pilot = parseAutopilotPlan("go 0 1000\n");
    pilot.tick(0, world());
    world().cameras().cameraForTest().yaw = std::acos(-1.0f) / 2.0f; // the target is now straight ahead
    EXPECT_FLOAT_EQ(run(pilot, 1, 3).right, -1.0f);
    const game::Actions a = pilot.tick(4, world());
    EXPECT_FLOAT_EQ(a.forward, 1.0f);
    EXPECT_FLOAT_EQ(a.right, 0.0f);
}

TEST_F(Driver, FaceEndsWithinEightDegrees) {
    world().player().current.yaw = 85.0f * 0.017453292f;
    Autopilot near = parseAutopilotPlan("face 90\n");
    near.tick(0, world());
    EXPECT_EQ(near.current, 1u);

    world().player().current.yaw = 80.0f * 0.017453292f;
    Autopilot far = parseAutopilotPlan("face 90\n");
    const game::Actions a = far.tick(0, world());
    EXPECT_EQ(far.current, 0u);
    EXPECT_TRUE(a.walk);
    EXPECT_FLOAT_EQ(a.right, -1.0f);
}

TEST_F(Driver, PressAndHoldTiming) {
    Autopilot press = parseAutopilotPlan("press\n");
    EXPECT_TRUE(press.tick(10, world()).interact);
    EXPECT_TRUE(run(press, 11, 5).interact);
    EXPECT_FALSE(press.tick(16, world()).interact); // e = 6
    run(press, 17, 5);
    EXPECT_EQ(press.current, 0u);
    press.tick(22, world()); // e = 12
    EXPECT_EQ(press.current, 1u);

    Autopilot hold = parseAutopilotPlan("hold jump 0.5\n");
    EXPECT_TRUE(hold.tick(0, world()).jump);
    EXPECT_TRUE(run(hold, 1, 29).jump);
    EXPECT_FALSE(hold.tick(30, world()).jump);
    EXPECT_EQ(hold.current, 0u);
    hold.tick(31, world());
    EXPECT_EQ(hold.current, 1u);
    EXPECT_EQ(hold.script, "0.0000 jump 1.00\n0.5000 jump 0.00\n");
}

TEST_F(Driver, EngageABikeAtItsMountSpot) {
    // A mount clip whose root ends 120 to the right of where it starts: a
    // bike at (-85, 0, 0) heading -y has its mount spot at (35, 0, 0).
    game::AnimLibrary library;
    anim::Clip& mount = library.clips["motorcycle:motorcycle_mount_cycle"];
    mount.frameCount = 2;
    mount.frameTicks = 1500;
    mount.tracks.resize(1);
    mount.tracks[0].channels[6] = {0.0f, -120.0f};
    const game::AnimLibrary* own = world().anims();
    world().setAnimsForTest(&library);
    game::LoadedUnit unit;
    unit.name = "bikes";
    world().units().loadedForTest().push_back(unit);
    world().bikes().bikeForTest(31) = game::Bike{.uid = 31, .unit = "bikes", .position = {-85.0f, 0.0f, 0.0f}, .yaw = -kHalfPi};
    ASSERT_TRUE(world().bikes().bikeMountSpot(31, world().bikeView()));
    EXPECT_NEAR(world().bikes().bikeMountSpot(31, world().bikeView())->x, 35.0f, 1e-3f);
    Autopilot pilot = parseAutopilotPlan("engage 31\n");
    pilot.tick(0, world());
    EXPECT_EQ(pilot.current, 1u);
    EXPECT_FALSE(pilot.failed);
    world().setAnimsForTest(own);
}

TEST_F(Driver, EngageWaitsForAMissingObjectThenFails) {
    Autopilot pilot = parseAutopilotPlan("engage 404\n");
    run(pilot, 0, 121);
    EXPECT_FALSE(pilot.failed);
    pilot.tick(121, world());
    EXPECT_TRUE(pilot.failed);
    EXPECT_EQ(pilot.failure, "line 1 (engage): no such object");
}

TEST_F(Driver, RidePastTheTargetEndsAtOnce) {
    world().bikes().bikeForTest(31) = game::Bike{.uid = 31, .speed = 400.0f};
    world().bikes().setRidingForTest(31);
    Autopilot pilot = parseAutopilotPlan("ride 100 0 10\n");
    pilot.tick(0, world()); // not riding yet: waits
    EXPECT_EQ(pilot.current, 0u);
    world().bikes().bikeForTest(31).phase = game::BikePhase::Ride;
    run_.place({150.0f, 0.0f, 0.0f}); // past the point as seen from the start
    pilot.tick(1, world());
    EXPECT_EQ(pilot.current, 1u);

    Autopilot never = parseAutopilotPlan("ride 100 0\n");
    world().bikes().setRidingForTest(0);
    run(never, 0, 301);
    EXPECT_FALSE(never.failed);
    never.tick(301, world());
    EXPECT_EQ(never.failure, "line 1 (ride): not riding");
}

TEST_F(Driver, MapPrintsRowsAroundThePlayer) {
    Autopilot pilot = parseAutopilotPlan("map 250\n");
    ::testing::internal::CaptureStderr();
    pilot.tick(0, world());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qz-game: autopilot map centre 0 0 0 cell 100 (x -200..200, y 200..-200)\n"
                   "qz-game: autopilot map     200      \n"
                   "qz-game: autopilot map     100      \n"
                   "qz-game: autopilot map       0   @  \n"
                   "qz-game: autopilot map    -100      \n"
                   "qz-game: autopilot map    -200      \n");
    EXPECT_EQ(pilot.current, 1u);
}

TEST_F(Driver, AStepMergesItsScriptAndPlan) {
    auto t = selfTestOf(oneStep(R"("duration": 5, "plan": "go 0 1000", "input": "0 lookx 0.5\n0.05 forward 0.25",
        "expect": {"probe": "player.dead", "eq": false})"));
    game::Actions a = t->stepActions(world());
    EXPECT_FLOAT_EQ(a.right, -1.0f); // the script's pair is 0: the plan's
    EXPECT_FLOAT_EQ(a.lookX, 0.5f);
    t->stepTick = 3;
    a = t->stepActions(world());
    EXPECT_FLOAT_EQ(a.forward, 0.25f); // the script's pair wins
    EXPECT_FLOAT_EQ(a.right, 0.0f);
}

} // namespace
} // namespace qz::app
