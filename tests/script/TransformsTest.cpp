// Placement rotations, trigger tests and key-frame tracks against independent
// references: the intro transform's column formula, glm::slerp, double
// evaluation of the curves and brute-force sampling of segments.
#include "script/Transforms.h"

#include "transform/EulerMatrix.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qz::script {
namespace {

TEST(EulerMatrix, MatchesTheColumnFormulaOfRxRyRz) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f);
    for (int i = 0; i < 50; ++i) {
        const double x = angle(rng), y = angle(rng), z = angle(rng);
        const glm::mat3 m = transform::eulerMatrix({float(x), float(y)}, float(z));
        const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z), sz = std::sin(z);
        const double expected[3][3] = {{cy * cz, cx * sz + sx * sy * cz, sx * sz - cx * sy * cz},
                                       {-cy * sz, cx * cz - sx * sy * sz, sx * cz + cx * sy * sz},
                                       {sy, -sx * cy, cx * cy}};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[c][r], expected[c][r], 1e-5) << c << r;
    }
    const glm::mat3 quarter = transform::eulerMatrix({0.0f, 0.0f}, float(M_PI / 2));
    EXPECT_NEAR(quarter[0].y, 1.0f, 1e-6) << "Rz turns +X towards +Y";
}

TEST(Triggers, BoxAndSphereEdges) {
    TriggerShape box{TriggerShape::Box, {2.0f, 1.0f, 3.0f}, 0.0f, false};
    const glm::vec3 c(10.0f, 0.0f, 0.0f);
    EXPECT_TRUE(triggerContains(box, c, glm::vec3(0.0f), c + glm::vec3(2.0f, 0.0f, 0.0f))) << "a face counts";
    EXPECT_FALSE(triggerContains(box, c, glm::vec3(0.0f), c + glm::vec3(2.01f, 0.0f, 0.0f)));
    // Turned a quarter about z, the box's x extent lies along world y.
    EXPECT_TRUE(triggerContains(box, c, {0.0f, 0.0f, float(M_PI / 2)}, c + glm::vec3(0.0f, 1.9f, 0.0f)));
    EXPECT_FALSE(triggerContains(box, c, {0.0f, 0.0f, float(M_PI / 2)}, c + glm::vec3(1.5f, 0.0f, 0.0f)));
    TriggerShape sphere{TriggerShape::Sphere, {}, 4.0f, false};
    EXPECT_FALSE(triggerContains(sphere, c, {}, c + glm::vec3(4.0f, 0.0f, 0.0f))) << "the surface does not";
    EXPECT_TRUE(triggerContains(sphere, c, {}, c + glm::vec3(3.99f, 0.0f, 0.0f)));
    TriggerShape plane{TriggerShape::Plane, {5.0f, 0.0f, 5.0f}, 0.0f, false};
    EXPECT_FALSE(triggerContains(plane, c, {}, c));
}

TEST(Triggers, PlaneCrossingAgainstSampling) {
    const TriggerShape two{TriggerShape::Plane, {3.0f, 0.0f, 2.0f}, 0.0f, false};
    TriggerShape one = two;
    one.oneSided = true;
    const glm::vec3 c(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(triggerCrossed(two, c, {}, c, c + glm::vec3(0.0f, 1.0f, 0.0f))) << "from on the plane into the front";
    EXPECT_FALSE(triggerCrossed(two, c, {}, c, c + glm::vec3(1.0f, 0.0f, 0.0f))) << "along the plane";
    EXPECT_FALSE(triggerCrossed(one, c, {}, c + glm::vec3(0, 1, 0), c - glm::vec3(0, 1, 0))) << "front to back, one-sided";
    EXPECT_TRUE(triggerCrossed(one, c, {}, c - glm::vec3(0, 1, 0), c + glm::vec3(0, 1, 0)));
    EXPECT_FALSE(triggerCrossed(two, c, {}, c + glm::vec3(3.5f, -1, 0), c + glm::vec3(3.5f, 1, 0))) << "past the half width";

    // Brute force: the segment crosses where the sampled local y changes
    // sign; the crossing point must lie within the extents.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-6.0f, 6.0f);
    const glm::vec3 angles(0.3f, -0.7f, 1.1f);
    const glm::mat3 toLocal = glm::transpose(transform::eulerMatrix({angles.x, angles.y}, angles.z));
    int crossings = 0;
    for (int i = 0; i < 400; ++i) {
        const glm::vec3 a = c + glm::vec3(u(rng), u(rng), u(rng)), b = c + glm::vec3(u(rng), u(rng), u(rng));
        const glm::dvec3 la(toLocal * (a - c)), lb(toLocal * (b - c));
        bool expected = false;
        if ((la.y > 0) != (lb.y > 0)) {
            constexpr int kSteps = 20000;
            for (int k = 0; k < kSteps; ++k) {
                const double s0 = double(k) / kSteps, s1 = double(k + 1) / kSteps;
                const glm::dvec3 p0 = la + (lb - la) * s0, p1 = la + (lb - la) * s1;
                if ((p0.y > 0) == (p1.y > 0)) continue;
                const glm::dvec3 p = (p0 + p1) * 0.5;
                expected = std::abs(p.x) <= 3.0 && std::abs(p.z) <= 2.0;
                break;
            }
        }
        const glm::dvec3 d = lb - la;
        // Skip segments whose crossing lies within sampling error of an edge.
        if ((la.y > 0) != (lb.y > 0)) {
            const double s = la.y / (la.y - lb.y);
            const glm::dvec3 p = la + d * s;
            if (std::abs(std::abs(p.x) - 3.0) < 1e-2 || std::abs(std::abs(p.z) - 2.0) < 1e-2) continue;
        }
        crossings += expected;
        EXPECT_EQ(triggerCrossed(two, c, angles, a, b), expected) << i;
    }
    EXPECT_GT(crossings, 5);
}

/// One position key: value, A, B, start, end, an unread float, 1/(end - start).
void positionKey(std::vector<float>& keys, glm::vec3 v, glm::vec3 a, glm::vec3 b, float start, float end) {
    const float inv = end > start ? 1.0f / (end - start) : 0.0f;
    keys.insert(keys.end(), {v.x, v.y, v.z, 0, a.x, a.y, a.z, 0, b.x, b.y, b.z, 0, start, end, 0, inv});
}

TEST(PathTracks, HermiteAndBezierAgainstDoubleEvaluation) {
    const glm::dvec3 p0(1, 2, 3), a0(4, -1, 0), b0(2, 2, 2), p1(-3, 5, 1), a1(0, 1, 1), b1(-2, 0, 6);
    formats::SplineTrack track;
    track.value4 = 30.0f;
    positionKey(track.keys, p0, a0, b0, 0.0f, 30.0f);
    positionKey(track.keys, p1, a1, b1, 30.0f, 30.0f);
    for (const bool bezier : {false, true}) {
        track.kind = bezier ? 0x08 : 0;
        for (const float t : {0.0f, 3.0f, 12.5f, 29.0f, 30.0f, -5.0f, 99.0f}) {
            const double u = std::clamp(double(t), 0.0, 30.0) / 30.0, v = 1.0 - u;
            const glm::dvec3 expected = bezier ? v * v * v * p0 + 3 * u * v * v * b0 + 3 * u * u * v * a1 + u * u * u * p1
                                               : (2 * u * u * u - 3 * u * u + 1) * p0 + (u * u * u - 2 * u * u + u) * a0 +
                                                     (3 * u * u - 2 * u * u * u) * p1 + (u * u * u - u * u) * b1;
            const glm::vec4 got = samplePathTrack(track, false, t);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 1e-4) << bezier << " t " << t;
        }
    }
    formats::SplineTrack single;
    single.value4 = 10.0f;
    positionKey(single.keys, {7, 8, 9}, {}, {}, 0.0f, 10.0f);
    EXPECT_EQ(glm::vec3(samplePathTrack(single, false, 4.0f)), glm::vec3(7, 8, 9)) << "one key at every time";
}

TEST(PathTracks, RotationsFollowSlerpOnTheShorterArc) {
    const glm::quat q0 = glm::angleAxis(0.2f, glm::normalize(glm::vec3(1, 2, 3)));
    const glm::quat q1 = glm::angleAxis(2.9f, glm::normalize(glm::vec3(-1, 0, 2)));
    for (const bool negate : {false, true}) {
        const glm::quat second = negate ? -q1 : q1;
        formats::SplineTrack track;
        track.value4 = 20.0f;
        track.keys = {q0.x, q0.y, q0.z, q0.w, 0, 20, 0, 1.0f / 20, second.x, second.y, second.z, second.w, 20, 20, 0, 0};
        for (const float t : {5.0f, 10.0f, 17.0f}) {
            const glm::quat ref = glm::slerp(q0, q1, t / 20.0f); // glm takes the shorter arc as well
            const glm::vec4 got = samplePathTrack(track, true, t);
            const float dot = std::abs(got.x * ref.x + got.y * ref.y + got.z * ref.z + got.w * ref.w);
            EXPECT_NEAR(dot, 1.0f, 1e-5) << negate << " t " << t;
        }
    }
}

TEST(PathTracks, MotionIsTheIdentityWithoutTracks) {
    Object o;
    o.position = {5, 6, 7};
    o.angles = {0.1f, 0.2f, 0.3f};
    o.path.emplace().data = std::make_shared<const formats::MultiSpline>();
    o.updateMotion();
    const glm::mat4 identity(1.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(o.motion[c][r], identity[c][r], 1e-6);

    // With a position track, placement times motion is the pose on the path.
    auto spline = std::make_shared<formats::MultiSpline>();
    formats::SplineTrack track;
    track.value4 = 10.0f;
    positionKey(track.keys, {1, 1, 1}, {}, {}, 0.0f, 10.0f);
    spline->mainTrack = track;
    spline->origin = {100, 0, 0};
    o.path->data = spline;
    o.path->origin = {0, 50, 0};
    o.updateMotion();
    glm::mat4 placement(transform::eulerMatrix({0.1f, 0.2f}, 0.3f));
    placement[3] = glm::vec4(o.position, 1.0f);
    const glm::vec4 at = placement * o.motion * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(at.x, 101.0f, 1e-3);
    EXPECT_NEAR(at.y, 51.0f, 1e-3);
    EXPECT_NEAR(at.z, 1.0f, 1e-3);
}

} // namespace
} // namespace qz::script
