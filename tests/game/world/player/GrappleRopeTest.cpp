// The grapple rope: the pump bands, the two reach constraints against a
// double-precision reference, the bends round a box corner against a
// brute-force sweep, the release and the rope states without a rope.
#include "TraversalRig.h"

#include "game/world/player/climb/ClimbHolds.h"
#include "game/world/player/grapple/GrappleRope.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::test {
namespace {

TEST(GrappleRope, PumpGainsFollowTheBands) {
    struct Case {
        float length;
        bool forward, wall;
        float gain;
    };
    const float limit = 4424.78f;
    const Case cases[] = {
        {0.0f, true, false, 3.00253f},
        {948.16693f * 0.5f, true, false, 0.5f * (3.00253f + 3.16056f)},
        {948.16693f * 0.5f, false, false, 3.00253f},
        {948.16690f, true, false, 3.16056f},             // just below the first band's end
        {948.16693f, true, false, 3.00253f},             // the second band starts
        {948.16693f, false, false, 3.31858f},
        {2844.5f, false, false, 3.47661f},               // the second band's end
        {2844.5007f, true, false, 4.26675f},             // the third band starts
        {2844.5007f + 0.5f * (limit - 2844.5007f), false, false, 0.5f * (4.42478f + 4.74083f)},
        {1e6f, true, false, 4.42478f},                   // clamped at the band's end
        {0.0f, true, true, 1.89633f},
        {948.16693f, true, true, 3.16056f},
        {2844.5007f, false, true, 5.53097f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ropePumpGain(c.length, limit, c.forward, c.wall), c.gain, 2e-4f)
            << c.length << " " << c.forward << " " << c.wall;
    // A short limit still gives the third band a base of 1.
    EXPECT_NEAR(ropePumpGain(2845.5007f, 100.0f, true, false), 4.42478f, 1e-4f);
}

/// The rope's reach constraint in double precision.
glm::dvec3 constrainedReference(glm::dvec3 pivot, double reach, glm::dvec3 feet) {
    const glm::dvec3 r = feet + glm::dvec3(0, 0, 400) - pivot;
    const double l = glm::length(r);
    if (l <= reach) return feet;
    return pivot + r / l * reach - glm::dvec3(0, 0, 400);
}

TEST(GrappleRope, ConstraintsMatchADoubleReference) {
    PlayerState s;
    s.grappleAnchor = {100, -200, 3000};
    s.ropeLength = 1500.0f;
    const glm::vec3 positions[] = {{900, 300, 800}, {100, -200, 1100}, {-1500, 0, 2000}, {100, -200, 3000}};
    for (const glm::vec3& p0 : positions) {
        glm::vec3 p = p0, v(300, -200, 900);
        const glm::vec3 v0 = v;
        s.constrainRope(p, v);
        const glm::dvec3 want = constrainedReference(glm::dvec3(s.grappleAnchor), 1500.0, glm::dvec3(p0));
        EXPECT_NEAR(p.x, want.x, 0.01) << p0.x;
        EXPECT_NEAR(p.y, want.y, 0.01);
        EXPECT_NEAR(p.z, want.z, 0.01);
        // Only the outward radial part of the velocity goes.
        const glm::dvec3 u = glm::normalize(glm::dvec3(p0) + glm::dvec3(0, 0, 400) - glm::dvec3(s.grappleAnchor));
        const double out = glm::dot(glm::dvec3(v0), u);
        const glm::dvec3 wantV = glm::length(glm::dvec3(p0) + glm::dvec3(0, 0, 400) - glm::dvec3(s.grappleAnchor)) > 1500.0 && out > 0
                                     ? glm::dvec3(v0) - out * u
                                     : glm::dvec3(v0);
        EXPECT_NEAR(glm::distance(glm::dvec3(v), wantV), 0.0, 0.01) << p0.x;
    }
    // On a wall of normal +x the feet move in the wall's plane only, onto the reach.
    glm::vec3 p(0, 1400, 1000);
    s.constrainRopeOnWall(p, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    const glm::dvec3 r = glm::dvec3(s.grappleAnchor) - glm::dvec3(p) - glm::dvec3(0, 0, 400);
    // One Newton step of the in-plane move: closer to the reach than before.
    EXPECT_LT(std::fabs(glm::length(r) - 1500.0), std::fabs(glm::length(glm::dvec3(-100, 1600, -1600)) - 1500.0));
    // Bends shorten the free length: the pivot is the last bend.
    s.ropeBendCount = 1;
    s.ropeBends[0] = {100, -200, 2000};
    EXPECT_FLOAT_EQ(s.ropeBendLength(), 1000.0f);
    EXPECT_FLOAT_EQ(s.ropeFreeLength(), 500.0f);
    glm::vec3 q(100, 1000, 1600), qv(0.0f);
    s.constrainRope(q, qv);
    EXPECT_NEAR(glm::distance(q + glm::vec3(0, 0, 400), s.ropeBends[0]), 500.0f, 0.01f);
}

/// A box 1000 wide (x -500 to 500, y -500 to 500) from z 0 to 1000.
struct BoxRig : PlayerRig {
    BoxRig() {
        std::vector<Triangle> t;
        addBlock(t, {-500, -500, 0}, {500, 500, 1000});
        setMesh(t);
        s().grappleTarget = 77;
        s().grappleAnchor = {0, 0, 2000}; // above the box
        s().ropeLength = 3000.0f;
    }
};

TEST(GrappleRope, ABendWrapsTheBoxCornerWhereABruteForceSweepFindsIt) {
    BoxRig r;
    // The hand swings from beside the box (clear) to below its top (blocked).
    const glm::vec3 from(800, 0, 1200), to(600, 0, 200);
    ASSERT_FALSE(castBetween(r.mesh, 77, r.s().grappleAnchor, from).hit);
    ASSERT_TRUE(castBetween(r.mesh, 77, r.s().grappleAnchor, to).hit);
    r.player.updateRopeBends(from, to);
    ASSERT_EQ(r.s().ropeBendCount, 1);
    // Brute force: the first of 20000 hand points along the move whose rope is blocked.
    glm::vec3 firstBlocked = to;
    for (int k = 0; k <= 20000; ++k) {
        const glm::vec3 h = from + (to - from) * (float(k) / 20000.0f);
        if (castBetween(r.mesh, 77, r.s().grappleAnchor, h).hit) {
            firstBlocked = h;
            break;
        }
    }
    const collision::CollisionHit hit = castBetween(r.mesh, 77, r.s().grappleAnchor, firstBlocked);
    ASSERT_TRUE(hit.hit);
    // The bend sits 7.90125 off the face at the corner, where the sweep's
    // first blocked rope touches it (bisection to 1/1024 of the move).
    const glm::vec3 bend = r.s().ropeBends[0];
    EXPECT_NEAR(bend.x, 500.0f + 7.90125f * hit.normal.x, 2.0f);
    EXPECT_NEAR(bend.z, 1000.0f + 7.90125f * hit.normal.z, 2.0f);
    EXPECT_LE(bend.z, 1000.0f + 8.0f);
    EXPECT_GE(bend.x, 495.0f);
    EXPECT_EQ(r.s().ropeBendClearTicks[0], 0);
    // The rope over the bend is clear again.
    EXPECT_FALSE(castBetween(r.mesh, 77, bend, to).hit);
}

TEST(GrappleRope, ABendNoLongerNeededSlidesTowardTheRopeFasterEachTickThenGoes) {
    BoxRig r;
    // A bend well off the straight rope from the anchor to a hand in plain sight.
    const glm::vec3 hand(1500, 0, 1500);
    r.s().ropeBendCount = 1;
    r.s().ropeBends[0] = {800, 0, 2300};
    const glm::vec3 start = r.s().ropeBends[0];
    r.player.updateRopeBends(hand, hand);
    EXPECT_EQ(r.s().ropeBendClearTicks[0], 1);
    EXPECT_NEAR(glm::distance(r.s().ropeBends[0], start), 15.0f, 0.01f);
    const glm::vec3 second = r.s().ropeBends[0];
    r.player.updateRopeBends(hand, hand);
    EXPECT_EQ(r.s().ropeBendClearTicks[0], 2);
    EXPECT_NEAR(glm::distance(r.s().ropeBends[0], second), 30.0f, 0.01f);
    for (int k = 0; k < 40 && r.s().ropeBendCount > 0; ++k) r.player.updateRopeBends(hand, hand);
    EXPECT_EQ(r.s().ropeBendCount, 0);
}

TEST(GrappleRope, BendsNeverExceedTheLibrarysCount) {
    BoxRig r;
    r.library.grapple.grappleSegments = 1;
    r.player.updateRopeBends({800, 0, 1200}, {600, 0, 200});
    r.player.updateRopeBends({600, 0, 200}, {0, 700, 200});
    EXPECT_LE(r.s().ropeBendCount, 1);
}

TEST(GrappleRope, RopeStatesWithoutARopeFallAndReleaseEndsByKind) {
    PlayerRig r;
    r.setMesh({});
    r.s().state = player_state::kGrappleSwing;
    r.s().velocity = {100, 0, 0};
    r.player.tickGrapple({}, false, false, {0, 0}, 1.0f / 60.0f);
    EXPECT_EQ(r.s().state, player_state::kFall);

    // A pulled object's rope ends standing even when jumping off.
    r.s().state = player_state::kGrapplePull;
    r.s().grappleTarget = 5;
    r.s().grappleKind = 3;
    r.s().ropeLength = 700.0f;
    r.player.releaseGrapple(true);
    EXPECT_EQ(r.s().state, player_state::kIdle);
    EXPECT_EQ(r.s().grappleTarget, 0);

    // A swing's jump off goes along the facing at least 1896.3339 fast.
    r.s().state = player_state::kGrappleSwing;
    r.s().grappleTarget = 5;
    r.s().grappleKind = 0;
    r.s().ropeLength = 700.0f;
    r.s().yaw = 0.0f;
    r.s().velocity = {0, 0, -100};
    r.player.releaseGrapple(true);
    EXPECT_EQ(r.s().state, player_state::kJump);
    EXPECT_FLOAT_EQ(r.s().velocity.x, 1896.3339f);
    EXPECT_FLOAT_EQ(r.s().velocity.z, 1422.2502f);
    EXPECT_EQ(r.s().clip, "grapple_rappel_free_jumpoff");
    EXPECT_EQ(r.s().ropeLength, 0.0f);
}

TEST(GrappleRope, HangingStillUnderTheAnchorNeitherPumpsNorTurns) {
    PlayerRig r;
    r.setMesh({});
    r.s().state = player_state::kGrappleSwing;
    r.s().grappleTarget = 5;
    r.s().grappleAnchor = {0, 0, 2000};
    r.s().ropeLength = 1000.0f;
    r.s().position = {0, 0, 600}; // the hand 1000 below the anchor
    r.player.tickGrapple({}, false, false, {0, 0}, 1.0f / 60.0f);
    EXPECT_EQ(r.s().state, player_state::kGrappleSwing);
    EXPECT_EQ(r.s().clip, "grapple_rappel_idle");
    EXPECT_NEAR(r.s().position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(r.s().position.z, 600.0f, 1e-3f); // held by the rope
    EXPECT_EQ(r.s().flightTime, 0.0f);

    // Forward pumps along the facing and the pump runs on for 1/3 s.
    Actions forward;
    forward.forward = 1.0f;
    r.player.tickGrapple(forward, false, false, {1, 0}, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(r.s().flightTime, 1.0f / 3.0f);
    EXPECT_GT(r.s().velocity.x, 0.0f);
}

} // namespace
} // namespace qz::game::test
