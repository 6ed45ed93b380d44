// The under-water light rays: set up from a unit's environment (positions
// moved by the unit's origin, one random start and pause per column) and
// animated a hundred columns a frame, against a double-precision replay of
// the rays' generator.

#include "game/scene/WaterRays.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qz::app {
namespace {

/// The rays' generator, replayed on its own.
struct Lcg {
    uint32_t state = 1;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
};
double fraction(uint32_t r) { return double(r >> 9) / 8388607.0; }

scene::Environment raysEnvironment(int n) {
    scene::Environment env;
    env.waterGridSize = n;
    env.waterGrid.assign(size_t(n * n), 1);
    env.waterVector64 = {10.0f, 20.0f, -5.0f};
    env.waterFlag240 = true;
    env.waterValue140 = 400.0f;
    env.waterValue80 = 300.0f;
    env.waterOrigin = {1.0f, 2.0f, 500.0f};
    env.waterHeightA = -200.0f;
    env.waterHeightB = -50.0f;
    env.waterValues = {2.0f, 3.0f, 4.0f, 0.5f, 0.25f, 0.125f};
    env.waterSecondConstant = 0.001f;
    return env;
}

TEST(WaterRaysTest, SetUpMovesTheUnitsPointsAndDrawsAStartAndAPausePerColumn) {
    render::UnderwaterRays rays;
    rays.time = 7.0f;
    rays.cursor = 3;
    const glm::vec3 origin(1000.0f, -2000.0f, 100.0f);
    setUpRays(rays, raysEnvironment(3), origin);
    EXPECT_EQ(rays.size, 3);
    EXPECT_EQ(rays.cells.size(), 9u);
    EXPECT_EQ(rays.centre, glm::vec2(1010.0f, -1980.0f));
    EXPECT_EQ(rays.surface, 95.0f);
    EXPECT_EQ(rays.follow, 1);
    EXPECT_EQ(rays.halfExtent, 400.0f);
    EXPECT_EQ(rays.rayLength, 300.0f);
    EXPECT_EQ(rays.light, glm::vec3(1001.0f, -1998.0f, 600.0f));
    EXPECT_EQ(rays.fadeLow, -100.0f);
    EXPECT_EQ(rays.fadeHigh, 50.0f);
    EXPECT_EQ(rays.minDuration, 2.0f);
    EXPECT_EQ(rays.extraDuration, 3.0f);
    EXPECT_EQ(rays.cooldownRange, 4.0f);
    EXPECT_EQ(rays.cooldownMin, 0.5f);
    EXPECT_EQ(rays.bottomFade, 0.25f);
    EXPECT_EQ(rays.surfaceFade, 0.125f);
    EXPECT_EQ(rays.extinction, 0.001f);
    EXPECT_EQ(rays.time, 0.0f);
    EXPECT_EQ(rays.cursor, 0u);

    Lcg lcg;
    ASSERT_EQ(rays.phases.size(), 9u);
    ASSERT_EQ(rays.timers.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        const double start = fraction(lcg.next()), timer = fraction(lcg.next()) * 20.0;
        EXPECT_NEAR(rays.phases[i].x, start, 1e-6) << i;
        EXPECT_EQ(rays.phases[i].y, 0.0f) << i;
        EXPECT_NEAR(rays.timers[i], timer, 1e-5) << i;
    }

    // Another unit: its own grid, the generator carries on, so the same unit
    // entered again gets other phases.
    const std::vector<glm::vec2> first = rays.phases;
    setUpRays(rays, raysEnvironment(2), glm::vec3(0.0f));
    EXPECT_EQ(rays.phases.size(), 4u);
    EXPECT_NEAR(rays.phases[0].x, fraction(lcg.next()), 1e-6);
    setUpRays(rays, raysEnvironment(3), origin);
    EXPECT_NE(rays.phases, first);
    // No grid: no columns.
    setUpRays(rays, scene::Environment{}, origin);
    EXPECT_TRUE(rays.phases.empty());
    EXPECT_TRUE(rays.timers.empty());
}

TEST(WaterRaysTest, AnimationRenewsAHundredColumnsAFrameOnceTheirLifeAndPauseAreOver) {
    render::UnderwaterRays rays;
    setUpRays(rays, raysEnvironment(3), glm::vec3(0.0f));
    Lcg lcg;
    for (int i = 0; i < 18; ++i) lcg.next(); // the set-up's draws

    // Before every pause is over only the draw r1 of each visit happens.
    animateRays(rays, 0.0f);
    for (int i = 0; i < 100; ++i) lcg.next();
    EXPECT_EQ(rays.randomState, lcg.state);
    EXPECT_EQ(rays.cursor, 100u % 9u);

    // Past every pause (at most 20 s): the visited columns start a life.
    // Visit 1 of the frame is column 1 (the cursor), then 2, 3, ...
    animateRays(rays, 30.0f);
    const double time = 30.0;
    const uint32_t r1 = lcg.next(), r2 = lcg.next(), r3 = lcg.next();
    const double q = fraction(r2) * 4.0;
    EXPECT_NEAR(rays.phases[1].x, time, 1e-5);
    EXPECT_NEAR(rays.phases[1].y, time + 2.0 + fraction(r3) * fraction(r1) * 3.0, 1e-4);
    if (q > 0.5) EXPECT_NEAR(rays.timers[1], time + q, 1e-4);
    // A column renewed this frame lives on: later visits of it draw r1 only.
    EXPECT_LE(rays.phases[1].y, time + 5.0f + 1e-4);
    EXPECT_EQ(rays.cursor, 200u % 9u);

    // Without columns only the clock moves.
    render::UnderwaterRays none;
    animateRays(none, 0.5f);
    EXPECT_EQ(none.time, 0.5f);
    EXPECT_EQ(none.randomState, 1u);
}

} // namespace
} // namespace qz::app
