// Movement values checked against figures worked out in double precision
// from the movement rules: the wall slide's end on a slanted wall, where a
// step too high stops the body, and the ticks at which a sprint exhausts
// and may start again.
#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {

constexpr double kR = 79.01; // the capsule radius
constexpr float kDt = 1.0f / 60.0f;

TEST(MovementValues, SlantedWallsStopTheBodyOneUnitOffAndKeepTheParallelPart) {
    // A wall through (300, 0) whose normal towards the player lies 30
    // degrees off -x; the player walks into it head on and at 45 degrees.
    const double a = 30.0 * std::acos(-1.0) / 180.0;
    const double nx = -std::cos(a), ny = -std::sin(a); // towards the player
    const double tx = -ny, ty = nx;                     // along the wall
    for (const double incidence : {0.0, 45.0}) {
        PlayerRig r;
        std::vector<Triangle> t = bigFloor();
        const glm::vec2 w0(float(300.0 - 5000.0 * tx), float(-5000.0 * ty));
        const glm::vec2 w1(float(300.0 + 5000.0 * tx), float(5000.0 * ty));
        addWall(t, w0, w1, -100, 2000);
        r.setMesh(t);
        // The step: 400 units into the wall, turned towards +t by the incidence.
        const double b = incidence * std::acos(-1.0) / 180.0;
        const double mx = 400.0 * (-nx * std::cos(b) + tx * std::sin(b));
        const double my = 400.0 * (-ny * std::cos(b) + ty * std::sin(b));
        r.player.moveGrounded({float(mx), float(my)}, kDt);
        // The end: R + 1 off the plane, moved along it by the step's parallel part.
        // The start (0, 0) lies -300 tx along the wall from (300, 0).
        const double along = -300.0 * tx + mx * tx + my * ty;
        const double ex = 300.0 + (kR + 1.0) * nx + along * tx;
        const double ey = (kR + 1.0) * ny + along * ty;
        EXPECT_NEAR(r.s().position.x, ex, 0.01) << incidence;
        EXPECT_NEAR(r.s().position.y, ey, 0.01) << incidence;
        EXPECT_NEAR(r.s().position.z, 0.0f, 1e-4f) << incidence;
        const double off = (double(r.s().position.x) - 300.0) * nx + double(r.s().position.y) * ny;
        EXPECT_NEAR(off, kR + 1.0, 0.01) << incidence;
        EXPECT_EQ(r.s().state, player_state::kIdle);
    }
}

TEST(MovementValues, AStepAboveTheStepHeightStopsTheCapsulesLowerSphereAtItsEdge) {
    // The capsule's lower sphere is centred stepHeight + R = 189.01 above the
    // feet; a step of 120 at x 200 meets it where the horizontal distance to
    // the edge is sqrt(R^2 - 69.01^2); the slide then keeps it 1 unit off.
    PlayerRig r;
    std::vector<Triangle> t;
    addFloor(t, -2000, -2000, 200, 2000, 0);
    addFloor(t, 200, -2000, 4000, 2000, 120);
    addWall(t, {200, 2000}, {200, -2000}, 0, 120);
    r.setMesh(t);
    r.s().position = {100, 0, 0};
    r.player.moveGrounded({300, 0}, kDt);
    const double rise = 110.0 + kR - 120.0;
    EXPECT_NEAR(r.s().position.x, 200.0 - std::sqrt(kR * kR - rise * rise) - 1.0, 0.01);
    EXPECT_EQ(r.s().position.y, 0.0f);
    EXPECT_EQ(r.s().position.z, 0.0f);
}

/// A runner on a long floor with the gait clips of the sample player.
struct SprintRig : PlayerRig {
    SprintRig() {
        std::vector<Triangle> t;
        addFloor(t, -1000, -1000, 40000, 1000, 0);
        setMesh(t);
        addClip("ng_idle", forwardClip(0, 30));
        addClip("ng_run", forwardClip(900));
        addClip("sprint_loop", forwardClip(1300));
        addClip("ng_sprint_to_exhaust", forwardClip(900, 15));
        addClip("ng_run_exhaust", forwardClip(900, 15));
        player.resetAt({0, 0}, 0, 0);
        s().state = player_state::kRun;
        player.playClip("ng_run", true, false, 1.0f);
    }
};

TEST(MovementValues, SprintExhaustsAfterNinePointSevenSecondsAndRecoversToEightPointEight) {
    SprintRig r;
    const float limit = r.player.tuning.sprintMaxTime;
    const float restart = r.player.tuning.sprintMaxTime - r.player.tuning.sprintRecoverMargin;
    EXPECT_NEAR(restart, 8.8, 1e-6);
    Actions sprint;
    sprint.sprint = true;
    // Each tick's clip and sprint time, tick 1 first.
    std::vector<std::string> clips{""};
    std::vector<float> times{0.0f};
    for (int i = 0; i < 900; ++i) {
        r.ticks(1, sprint, {1, 0});
        clips.push_back(r.s().clip);
        times.push_back(r.s().sprintTime);
        ASSERT_EQ(r.s().state, player_state::kRun) << i;
    }
    const auto firstTick = [&](const std::string& clip, size_t from) {
        for (size_t i = from; i < clips.size(); ++i)
            if (clips[i] == clip) return i;
        return clips.size();
    };
    // Tick 1 starts the sprint; the sprint time then grows by 1/60 s a tick,
    // so in exact arithmetic it reaches 9.7 s in tick 1 + 582.
    ASSERT_EQ(firstTick("sprint_loop", 1), 1u);
    const size_t exhausted = firstTick("ng_sprint_to_exhaust", 1);
    EXPECT_NEAR(double(exhausted), 1.0 + 9.7 * 60.0, 1.0);
    ASSERT_LT(exhausted, clips.size());
    EXPECT_GE(times[exhausted], limit);
    EXPECT_LT(times[exhausted - 1], limit);
    // The two exhaustion clips of 0.5 s each play out, keeping the sprint time.
    const size_t exhaustRun = firstTick("ng_run_exhaust", exhausted);
    const size_t run = firstTick("ng_run", exhaustRun);
    EXPECT_EQ(exhaustRun, exhausted + 30);
    EXPECT_EQ(run, exhausted + 60);
    EXPECT_EQ(times[run], times[exhausted]);
    // Then it falls by 1/60 s a tick; the sprint held all along starts again
    // in the first tick at or below 8.8 s: about 0.9 s, 54 ticks, later.
    const size_t again = firstTick("sprint_loop", run);
    ASSERT_LT(again, clips.size());
    EXPECT_NEAR(double(again), double(run) + 0.9 * 60.0, 1.0);
    EXPECT_LE(times[again], restart);
    EXPECT_GT(times[again - 1], restart);
    for (size_t i = run; i < again; ++i) EXPECT_EQ(clips[i], "ng_run") << i;
    EXPECT_NEAR(times[again], times[run] - float(again - run) * kDt, 1e-4);
}

} // namespace
} // namespace qz::game::test
