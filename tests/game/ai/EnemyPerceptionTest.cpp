// What an enemy perceives: cones and the sight ray's tolerance, the
// clinging eye, the short sense, the tick's distances and the territories.
#include "BehaviourKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::ai {
namespace {

using kit::Arena;

/// A type that sees with one cone of range 1000 and half angles of 0.5.
std::shared_ptr<EnemyType> oneCone() {
    auto t = kit::walker();
    for (VisionRecord* v : {&t->calmVision, &t->alertVision}) {
        v->cones = {ViewCone{1000.0f, 0.5f, 0.5f}, ViewCone{}, ViewCone{}};
        v->lineOfSight = true;
    }
    return t;
}

/// The target point (0.75 of the target height) placed at `p`.
Target targetAt(glm::vec3 p, float height = 180.0f) {
    return Target{p - glm::vec3(0.0f, 0.0f, 0.75f * height), true, height, 40.0f, false};
}

TEST(EnemySight, ConeBoundsAndTheSightRay) {
    Arena a;
    Enemy& e = a.add(oneCone(), 1, glm::vec3(0.0f));
    const glm::vec3 eye(0.0f, 0.0f, 0.8f * 200.0f);
    struct Case {
        const char* what;
        glm::vec3 point;
        bool seen;
    } cases[] = {
        {"just inside the range", eye + glm::vec3(999.9f, 0, 0), true},
        {"exactly at the range", eye + glm::vec3(1000.0f, 0, 0), false},
        {"at the half angle", eye + 500.0f * glm::vec3(std::cos(0.5f), std::sin(0.5f), 0), true},
        {"past the half angle", eye + 500.0f * glm::vec3(std::cos(0.51f), std::sin(0.51f), 0), false},
        {"above the half pitch", eye + 500.0f * glm::vec3(std::cos(0.52f), 0, std::sin(0.52f)), false},
        {"behind", eye - glm::vec3(300.0f, 0, 0), false},
    };
    for (const Case& c : cases) EXPECT_EQ(e.canSee(a.world, targetAt(c.point)), c.seen) << c.what;
}

TEST(EnemySight, AWallBlocksUnlessTheRayStopsWithinOneUnitOfThePoint) {
    kit::Triangles t;
    // A vertical wall across the sight line at x = 600.
    t.push_back({glm::vec3(600, -500, -500), glm::vec3(600, 500, -500), glm::vec3(600, 0, 1500)});
    Arena a(kit::mesh(t));
    Enemy& e = a.add(oneCone(), 1, glm::vec3(0.0f));
    const glm::vec3 eye(0.0f, 0.0f, 160.0f);
    EXPECT_FALSE(e.canSee(a.world, targetAt(eye + glm::vec3(700, 0, 0))));
    EXPECT_TRUE(e.canSee(a.world, targetAt(eye + glm::vec3(600.9f, 0, 0)))); // the hit 0.9 short of the point
    EXPECT_FALSE(e.canSee(a.world, targetAt(eye + glm::vec3(601.5f, 0, 0))));
    EXPECT_TRUE(e.canSee(a.world, targetAt(eye + glm::vec3(599, 0, 0))));
    // Without a sight ray the cone alone decides.
    auto blind = oneCone();
    blind->calmVision.lineOfSight = false;
    Enemy& f = a.add(blind, 2, glm::vec3(0.0f));
    EXPECT_TRUE(f.canSee(a.world, targetAt(eye + glm::vec3(700, 0, 0))));
}

TEST(EnemySight, ModesPickTheirVisionAndClingersSeeFromTheirTiltedEye) {
    auto t = oneCone();
    t->calmVision.cones[0].range = 100.0f; // calm: nearly blind
    Arena a;
    Enemy& e = a.add(t, 1, glm::vec3(0.0f));
    const Target ahead = targetAt(glm::vec3(500.0f, 0.0f, 160.0f));
    for (const auto& [mode, seen] : {std::pair{kIdle, false}, {kPatrol, false}, {kInvestigate, false},
                                     {kChase, true}, {kKnocked, true}, {kSearch, true}}) {
        e.state.mode = mode;
        EXPECT_EQ(e.canSee(a.world, ahead), seen) << modeName(mode);
    }
    // On a wall facing -x (tilted a quarter turn about y): the eye sits two
    // radii out along the surface normal and sees in every direction within
    // the first alert range (1000).
    e.state.mode = kCling;
    e.state.tilt = glm::vec2(0.0f, -kHalfPi);
    const glm::vec3 up = tiltMatrix(e.state.tilt) * glm::vec3(0, 0, 1);
    const glm::vec3 eye = e.state.pos + up * 100.0f;
    EXPECT_TRUE(e.canSee(a.world, targetAt(eye + glm::vec3(0, -999, 0)))); // beside it, outside any cone
    EXPECT_FALSE(e.canSee(a.world, targetAt(eye + glm::vec3(0, -1001, 0))));
    EXPECT_TRUE(e.canSee(a.world, targetAt(eye + glm::vec3(0.5f, 0, 0)))); // closer than 1: no ray at all
}

TEST(EnemySight, SwimmersSeeOnlyATargetInWater) {
    auto t = oneCone();
    t->locomotion = 2;
    t->runClip = "swim_fast";
    Arena a;
    Enemy& e = a.add(t, 1, glm::vec3(0.0f));
    Target dry = targetAt(glm::vec3(500.0f, 0.0f, 100.0f));
    EXPECT_FALSE(e.canSee(a.world, dry));
    dry.inWater = true;
    EXPECT_TRUE(e.canSee(a.world, dry));
}

TEST(EnemyPerception, SenseKeepsTrackWithoutSightAndTheDistancesOfTheTick) {
    auto t = oneCone();
    t->alertVision.senseRadius = 400.0f;
    Arena a;
    Enemy& e = a.add(t, 1, glm::vec3(0.0f));
    e.state.yaw = kPi; // facing away
    e.state.mode = kChase;
    a.target.position = glm::vec3(300.0f, 0.0f, 0.0f);
    EnemyStep step = a.step();
    e.state.unseenTime = 1.0f;
    e.perceive(step);
    EXPECT_FALSE(step.sees);
    EXPECT_FLOAT_EQ(e.state.unseenTime, 1.0f + kit::kTick);
    EXPECT_EQ(e.state.lastSeen, a.target.position);
    // Calm modes do not sense.
    e.state.mode = kIdle;
    a.target.position = glm::vec3(200.0f, 0.0f, 0.0f);
    e.perceive(step);
    EXPECT_EQ(e.state.lastSeen, glm::vec3(300.0f, 0.0f, 0.0f));
    // A target on a ledge: the range stays the XY distance, the gap adds the
    // height between the two bodies (target feet 600 up, enemy top at 200).
    a.target.position = glm::vec3(300.0f, 400.0f, 600.0f);
    e.perceive(step);
    EXPECT_FLOAT_EQ(step.range, 500.0f);
    EXPECT_FLOAT_EQ(step.gap, float(std::hypot(500.0, 400.0)));
    // Seen: lastSeen and unseenTime follow; a dead enemy sees nothing.
    e.state.yaw = std::atan2(400.0f, 300.0f);
    a.target.position = glm::vec3(300.0f, 400.0f, 0.0f);
    e.perceive(step);
    EXPECT_TRUE(step.sees);
    EXPECT_EQ(e.state.unseenTime, 0.0f);
    e.state.health = 0.0f;
    e.perceive(step);
    EXPECT_FALSE(step.sees);
}

TEST(EnemyTerritory, HeightBandInnerOuterAndTheClamp) {
    const Territory home{glm::vec3(0.0f, 0.0f, 100.0f), 300.0f, 1000.0f};
    EXPECT_TRUE(home.contains(false, {299.0f, 0.0f}, 100.0f).inside);
    EXPECT_FALSE(home.contains(false, {300.0f, 0.0f}, 100.0f).inside);
    EXPECT_TRUE(home.containsOuter({999.0f, 0.0f}, 100.0f).inside);
    EXPECT_FALSE(home.containsOuter({0.0f, 0.0f}, 420.0f).inside); // 320 above
    EXPECT_FALSE(home.containsOuter({0.0f, 0.0f}, -220.0f).inside); // 320 below
    EXPECT_TRUE(home.containsOuter({0.0f, 0.0f}, 419.0f).inside);

    Enemy e(kit::walker(), 1);
    EXPECT_EQ(e.clampToTerritory(glm::vec3(5000.0f, 0, 0)), glm::vec3(5000.0f, 0, 0)); // no territories
    e.territories = {home};
    const glm::vec3 outside(1010.0f, 0.0f, 100.0f); // 10 beyond the outer radius
    const glm::vec3 clamped = e.clampToTerritory(outside);
    EXPECT_NEAR(clamped.x, 800.0, 1e-3);
    EXPECT_EQ(e.clampToTerritory(glm::vec3(990.0f, 0.0f, 100.0f)), glm::vec3(990.0f, 0.0f, 100.0f));
    EXPECT_TRUE(e.insideTerritories(true, glm::vec3(900.0f, 0.0f, 100.0f)));
    EXPECT_FALSE(e.insideTerritories(false, glm::vec3(900.0f, 0.0f, 100.0f)));
}

} // namespace
} // namespace qz::game::ai
