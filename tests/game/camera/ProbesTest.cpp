#include "game/camera/Probes.h"

#include "SphereSweepReference.h"

#include "CameraTestKit.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

using camtest::expectVec;

using testref::addQuad;
using testref::clearance;
using testref::meshFrom;
using testref::Triangle;

constexpr float kR = kCameraProbeRadius;

/// A wall in the plane x = -depth, spanning y and z over [-half, half].
std::vector<Triangle> wallAt(float depth, float half = 5000.0f) {
    std::vector<Triangle> t;
    addQuad(t, {-depth, -half, -half}, {0.0f, 2.0f * half, 0.0f}, {0.0f, 0.0f, 2.0f * half});
    return t;
}

TEST(CameraSphereClip, PullsInToTheContactButKeepsItsMinimum) {
    const glm::vec3 f(0.0f);
    struct Case {
        float wall;    ///< depth of the wall behind the focus
        float wanted;  ///< wanted distance along -x
        float expected;
    };
    const Case cases[] = {
        {500.0f, 1000.0f, 500.0f - kR}, // contact
        {500.0f, 400.0f, 400.0f},       // free
        {50.0f + kR, 600.0f, 97.98f},   // contact at 50: held at 97.98
        {50.0f + kR, 90.0f, 90.0f},     // wanted 97.98 or less: never moved
        {5.0f, 8.0f, 8.0f},             // within 10 of the focus: never probed
    };
    for (const Case& c : cases) {
        const collision::CollisionMesh mesh = meshFrom(wallAt(c.wall));
        const glm::vec3 got = cameraSphereClip(mesh, f, {-c.wanted, 0.0f, 0.0f});
        expectVec(got, {-c.expected, 0.0f, 0.0f}, 0.01f);
    }
    // An empty mesh never clips.
    expectVec(cameraSphereClip(collision::CollisionMesh{}, f, {0, 0, -700}), {0, 0, -700}, 0.01f);
}

TEST(FindClearRotation, BisectsToTheSmallestFreeTurn) {
    // A pillar 400 wide behind the focus; the camera wants to stand behind it.
    const std::vector<Triangle> tris = wallAt(500.0f, 200.0f);
    const collision::CollisionMesh mesh = meshFrom(tris);
    const glm::vec3 f(0.0f), p(-1000.0f, 0.0f, 0.0f);
    const ClearRotation r = findClearRotation(mesh, f, p - f, p, 10, {0, 0, 1}, 45.0f);
    ASSERT_LT(r.distance, 1e30f);
    EXPECT_NEAR(glm::length(r.point - f), 1000.0f, 0.01f); // a rotation keeps the length
    EXPECT_NEAR(r.distance, glm::length(r.point - p), 0.01f);
    EXPECT_GE(clearance(tris, f, r.point), kR - 0.05);
    // The free turn found is close to the smallest one: the sphere grazes
    // the pillar's edge within the last step of the bisection (45 / 1024 degrees).
    const float angle = std::atan2(-r.point.y, -r.point.x);
    const float smallest = std::atan2(200.0f, 500.0f) + std::asin(kR / glm::length(glm::vec2(500.0f, 200.0f)));
    EXPECT_NEAR(angle, smallest, 0.03f);
    // Blocked at every probed angle: the reference point and no distance.
    const collision::CollisionMesh wide = meshFrom(wallAt(500.0f));
    const ClearRotation none = findClearRotation(wide, f, p - f, p, 5, {0, 0, 1}, 25.0f);
    EXPECT_EQ(none.point, p);
    EXPECT_EQ(none.distance, 3.4028235e38f);
}

TEST(ResolveObstruction, FullSweepTakesAFreeRotationWhenItIsCloser) {
    const std::vector<Triangle> tris = wallAt(500.0f, 200.0f);
    const collision::CollisionMesh mesh = meshFrom(tris);
    const glm::vec3 f(0.0f), p(-1000.0f, 0.0f, 0.0f);
    // Last camera point on the +y side: the preferred turn goes that way.
    const glm::vec3 c = resolveObstruction(mesh, f, p, {-900.0f, 300.0f, 0.0f}, CameraSweep::Full);
    EXPECT_NEAR(glm::length(c - f), 1000.0f, 0.01f);
    EXPECT_GT(c.y, 0.0f);
    EXPECT_GE(clearance(tris, f, c), kR - 0.05);
    const glm::vec3 other = resolveObstruction(mesh, f, p, {-900.0f, -300.0f, 0.0f}, CameraSweep::Full);
    EXPECT_LT(other.y, 0.0f);
    // The sphere kind only clips.
    expectVec(resolveObstruction(mesh, f, p, {}, CameraSweep::Sphere), {-(500.0f - kR), 0.0f, 0.0f}, 0.01f);
}

TEST(ResolveObstruction, ContactsThatNoRotationClears) {
    const glm::vec3 f(0.0f);
    // A wall right at the focus: the thin ray along the wanted direction.
    {
        const collision::CollisionMesh mesh = meshFrom(wallAt(5.0f));
        expectVec(resolveObstruction(mesh, f, {-1000, 0, 0}, {-900, 10, 0}, CameraSweep::Full), {-5, 0, 0}, 0.01f);
    }
    // Straight above the focus under a ceiling: both yaw turns keep it
    // vertical, the horizontal axis is degenerate: the contact point.
    {
        std::vector<Triangle> ceiling;
        addQuad(ceiling, {-5000, -5000, 500}, {10000, 0, 0}, {0, 10000, 0});
        const collision::CollisionMesh mesh = meshFrom(ceiling);
        expectVec(resolveObstruction(mesh, f, {0, 0, 1000}, {0, 0, 900}, CameraSweep::Full), {0, 0, 500 - kR}, 0.01f);
    }
    // A wide wall: every rotation is blocked as well, the contact stays.
    {
        const collision::CollisionMesh mesh = meshFrom(wallAt(500.0f));
        expectVec(resolveObstruction(mesh, f, {-1000, 0, 0}, {-900, 10, 0}, CameraSweep::Full), {-(500 - kR), 0, 0}, 0.01f);
    }
    // Less than 10 units lost: no rotation is tried.
    {
        const collision::CollisionMesh mesh = meshFrom(wallAt(1000.0f + kR - 5.0f, 200.0f));
        expectVec(resolveObstruction(mesh, f, {-1000, 0, 0}, {-900, 10, 0}, CameraSweep::Full), {-(1000 - 5), 0, 0}, 0.01f);
    }
}

TEST(RangeLimit, CapsTheDistanceButNeverBelow300) {
    const glm::vec3 f(0.0f);
    const collision::CollisionMesh near = meshFrom(wallAt(200.0f));
    EXPECT_EQ(rangeLimit(near, f, {-1000, 0, 0}, 1264.22f), std::optional<float>(300.0f));
    EXPECT_EQ(rangeLimit(near, f, {-250, 0, 0}, 1264.22f), std::nullopt);
    const collision::CollisionMesh far = meshFrom(wallAt(800.0f));
    const std::optional<float> limit = rangeLimit(far, f, {-1000, 0, 0}, 1264.22f);
    ASSERT_TRUE(limit);
    EXPECT_NEAR(*limit, 800.0f, 0.01f);
    EXPECT_EQ(rangeLimit(far, f, f, 1264.22f), std::nullopt); // no direction
    EXPECT_EQ(rangeLimit(collision::CollisionMesh{}, f, {-1000, 0, 0}, 600.0f), std::nullopt);
}

} // namespace
} // namespace qz::game
