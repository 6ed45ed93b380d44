#include "game/camera/Behaviours.h"
#include "game/camera/CameraProfile.h"
#include "game/camera/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qz::game {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;

// Expected bytes from a Python reference that repeats the single-precision
// steps and rounds with Decimal's ROUND_HALF_UP; the x values 1/126, 3/126,
// 61/126 and 125/126 land exactly halfway between two whole values.
TEST(CurveLookup, MatchesTheReferenceIncludingHalvesAwayFromZero) {
    struct Case {
        const CurveTable* curve;
        float x;
        int expected;
    };
    const Case cases[] = {
        {&kFollowCurve, 0.0f, 0},     {&kFollowCurve, 1.0f / 126, 1}, {&kFollowCurve, 3.0f / 126, 2},
        {&kFollowCurve, 0.25f, 23},   {&kFollowCurve, 0.5f, 132},     {&kFollowCurve, 61.0f / 126, 123},
        {&kFollowCurve, 0.7f, 224},   {&kFollowCurve, 1.0f, 255},     {&kEaseInCurve, 1.0f / 126, 1},
        {&kEaseInCurve, 0.25f, 16},   {&kEaseInCurve, 0.5f, 64},      {&kEaseInCurve, 0.7f, 125},
        {&kEaseInCurve, 125.0f / 126, 252}, {&kBumpCurve, 0.25f, 60}, {&kBumpCurve, 0.5f, 152},
        {&kBumpCurve, 61.0f / 126, 150}, {&kBumpCurve, 0.7f, 81},     {&kBumpCurve, 1.0f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(curveLookup(*c.curve, c.x), float(c.expected) / 255.0f) << c.x;
    // Outside 0 ... 1 the ends hold; NaN reads as 0.
    EXPECT_EQ(curveLookup(kFollowCurve, -3.0f), 0.0f);
    EXPECT_EQ(curveLookup(kFollowCurve, 7.0f), 1.0f);
    EXPECT_EQ(curveLookup(kFollowCurve, std::nanf("")), 0.0f);
}

TEST(CameraProfiles, StatesPickTheirRowsAndManualAimWins) {
    struct Case {
        int state;
        int id;
        float distance;
        CameraSweep sweep;
    };
    const Case cases[] = {{0, 1, 1264.22f, CameraSweep::Full},     {9, 11, 1896.3f, CameraSweep::Sphere},
                          {24, 11, 1896.3f, CameraSweep::Sphere},  {27, 4, 1264.22f, CameraSweep::Sphere},
                          {13, 20, 1264.22f, CameraSweep::Full},   {42, 19, 1264.22f, CameraSweep::Full},
                          {23, 3, 1264.22f, CameraSweep::Sphere},  {26, 9, 1264.22f, CameraSweep::Sphere},
                          {28, 10, 1896.3f, CameraSweep::Sphere},  {29, 16, 1264.22f, CameraSweep::Sphere},
                          {30, 17, 1264.22f, CameraSweep::Sphere}, {44, 1, 1264.22f, CameraSweep::Full}};
    for (const Case& c : cases) {
        const CameraProfileChoice& p = cameraProfileFor(c.state, false);
        EXPECT_EQ(p.id, c.id) << c.state;
        EXPECT_EQ(p.distance, c.distance) << c.state;
        EXPECT_EQ(p.sweep, c.sweep) << c.state;
        EXPECT_EQ(p.profile.focusOffset.x, 0.0f);
    }
    EXPECT_EQ(cameraProfileFor(9, true).id, 23);
    EXPECT_EQ(cameraProfileFor(9, true).distance, 632.11f);
    EXPECT_TRUE(cameraProfileFor(0, false).rangeRay);
    EXPECT_TRUE(cameraProfileFor(23, false).rangeRay);
    EXPECT_FALSE(cameraProfileFor(26, false).rangeRay);
    EXPECT_EQ(cameraProfileFor(42, false).profile.lagLateral, 0.0f); // under water: no lag
}

TEST(CameraProfiles, OffsetsAndLagsBlendByAAndAngleLimitsByB) {
    const CameraProfile from = cameraProfileFor(0, false).profile;
    const CameraProfile to = cameraProfileFor(0, true).profile;
    const CameraProfile p = blendProfiles(from, to, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ(p.focusOffset.z, 0.75f * 142.23f + 0.25f * 158.03f);
    EXPECT_FLOAT_EQ(p.lagLateral, 0.75f * 3.16f + 0.25f * 126.42f);
    EXPECT_FLOAT_EQ(p.pitchMin, -1.2f);
    EXPECT_FLOAT_EQ(p.yawRange, kPi);
    const CameraProfile hang = cameraProfileFor(9, false).profile;
    EXPECT_FLOAT_EQ(blendProfiles(from, hang, 0.0f, 0.5f).yawRange, 0.5f * kPi + 0.5f * kPi / 2.0f);
}

TEST(BehaviourWeight, EachFactorTypeAndTheProduct) {
    MotionSignals s;
    s.velocity = {20.0f, 0.0f, -3.0f};
    s.right = {1.0f, 0.0f, 0.0f};
    s.stick = 0.5f;
    s.averageSpeed = 0.02f;
    s.dt = 1.0f / 60.0f;
    const float speed = std::sqrt(409.0f);
    struct Case {
        CameraBehaviour::Factor factor;
        float angle;
        float expected;
    };
    const Case cases[] = {
        {{0, 5.0f, nullptr}, 0.0f, 0.0f},
        {{1, 0.02f, nullptr}, 0.0f, 0.4f},
        {{1, 1.0f, nullptr}, 0.0f, 1.0f},
        {{2, 0.01f, nullptr}, 0.0f, speed * 0.01f},
        {{3, 0.0f, &kBumpCurve}, kPi / 2.0f, 152.0f / 255.0f},
        {{3, 0.0f, &kBumpCurve}, -2.0f * kPi, 0.0f}, // |angle| / pi held at 1
        {{4, 0.0f, &kEaseInCurve}, 0.0f, 64.0f / 255.0f},
        {{5, 200.0f, nullptr}, 0.0f, 1.0f},
        {{5, 1.0f, nullptr}, 0.0f, 1.0f / 60.0f},
        {{6, 0.1f, nullptr}, 0.0f, 0.3f},
        {{7, 20.0f, nullptr}, 0.0f, 0.4f},
        {{8, 1.0f, nullptr}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        CameraBehaviour b;
        b.factorCount = 1;
        b.factors[0] = c.factor;
        EXPECT_NEAR(behaviourWeight(&b, s, c.angle), c.expected, 1e-6f) << int(c.factor.type);
    }
    EXPECT_EQ(behaviourWeight(nullptr, s, 0.0f), 1.0f);
    EXPECT_EQ(behaviourWeight(findBehaviour(yawBehaviours(), 6), s, 0.0f), 1.0f);
    // Yaw 11: the bump of the angle times the lateral speed.
    EXPECT_NEAR(behaviourWeight(findBehaviour(yawBehaviours(), 11), s, kPi / 2.0f), 152.0f / 255.0f * 0.4f, 1e-6f);
}

TEST(BehaviourChannel, ASwitchDuringABlendSnapshotsThePartlyBlendedTarget) {
    BehaviourChannel c;
    const auto yaw = yawBehaviours();
    switchBehaviour(c, yaw, 15);
    EXPECT_EQ(c.currentId, 15);
    EXPECT_EQ(c.previousId, -1);
    EXPECT_EQ(c.fromAngle, 0.0f); // nothing was being left
    EXPECT_EQ(c.blendTime, 0.0f);
    c.blendTime = 0.25f;
    switchBehaviour(c, yaw, 11);
    EXPECT_NEAR(c.fromAngle, 30.0f * kDeg, 1e-6f); // (90 - 60) degrees, fully blended
    EXPECT_NEAR(c.fromRate, 10.0f * kDeg, 1e-6f);
    c.blendTime = 0.1f; // l = 0.4
    switchBehaviour(c, yaw, 4);
    EXPECT_NEAR(c.fromAngle, 30.0f * kDeg + (90.0f * kDeg - 30.0f * kDeg) * 0.4f, 1e-6f);
    EXPECT_NEAR(c.fromRate, 10.0f * kDeg + (180.0f * kDeg - 10.0f * kDeg) * 0.4f, 1e-6f);
    EXPECT_EQ(c.previousId, 11);
    EXPECT_EQ(c.currentId, 4);
    // The same id again still restarts the blend.
    c.blendTime = 0.2f;
    switchBehaviour(c, yaw, 4);
    EXPECT_EQ(c.previousId, 4);
    EXPECT_EQ(c.blendTime, 0.0f);
}

TEST(BehaviourStep, BlendedRateTargetAndClamp) {
    const auto yaw = yawBehaviours();
    MotionSignals s;
    s.velocity = {3.0f, 4.0f, 0.0f}; // speed 5: yaw 1 weighs 0.5
    s.stick = 1.0f;                  // yaw 4 weighs 1
    const float dt = 1.0f / 60.0f;

    // Fully blended in: only the current record counts.
    BehaviourChannel full{1, 4, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f};
    EXPECT_NEAR(behaviourStep(0.3f, s, dt, full, yaw.data(), yaw.size(), 0.3f), -20.0f * kDeg * 0.5f * dt, 1e-7f);
    EXPECT_NEAR(behaviourStep(-0.3f, s, dt, full, yaw.data(), yaw.size(), -0.3f), 20.0f * kDeg * 0.5f * dt, 1e-7f);
    // A step never overshoots the target.
    EXPECT_NEAR(behaviourStep(1e-5f, s, 1.0f, full, yaw.data(), yaw.size(), 1e-5f), -1e-5f, 3e-7f);

    // Halfway through a blend: rate ((1 - l) fromRate + l m) x w(cur) x l x w(prev) (1 - l).
    BehaviourChannel half{1, 4, kPi / 2.0f, 0.2f, 0.0f, 0.0f, 0.125f};
    const float rate = (0.5f * 0.2f + 0.5f * 20.0f * kDeg) * 0.5f * 0.5f * (1.0f * 0.5f);
    EXPECT_NEAR(behaviourStep(1.0f, s, 1.0f, half, yaw.data(), yaw.size(), 1.0f), -rate, 1e-6f);

    // A missing record, once blended in, targets angle 0 with rate 0.
    BehaviourChannel none{-1, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f};
    EXPECT_EQ(behaviourStep(0.7f, s, dt, none, yaw.data(), yaw.size(), 0.7f), 0.0f);
}

TEST(BehaviourStep, HangYawIsMirroredWhileProgressFalls) {
    const auto yaw = yawBehaviours();
    MotionSignals s;
    s.averageSpeed = 1.0f; // weight min(20 x 1, 1) = 1
    std::array<float, 10> history{};
    BehaviourChannel c{15, 15, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f};
    updateBehaviour(c, yaw, s, -0.01f, history);
    EXPECT_EQ(c.currentSide, -1.0f);
    // Target +60 degrees from the player's facing: the step turns positive.
    EXPECT_NEAR(behaviourStep(0.0f, s, 1.0f, c, yaw.data(), yaw.size(), 0.0f), 10.0f * kDeg, 1e-6f);
    updateBehaviour(c, yaw, s, 0.02f, history);
    EXPECT_EQ(c.currentSide, 1.0f);
    EXPECT_NEAR(behaviourStep(0.0f, s, 1.0f, c, yaw.data(), yaw.size(), 0.0f), -10.0f * kDeg, 1e-6f);
    // A change below 0.001 keeps the side.
    updateBehaviour(c, yaw, s, -0.0005f, history);
    EXPECT_EQ(c.currentSide, 1.0f);
}

TEST(BehaviourChannel, TheBlendEndFillsTheSpeedHistory) {
    const auto pitch = pitchBehaviours();
    BehaviourChannel c{16, 4, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f};
    MotionSignals s;
    s.velocity = {0.0f, 0.0f, -6.0f};
    s.dt = 0.1f;
    std::array<float, 10> history{};
    updateBehaviour(c, pitch, s, 0.0f, history);
    EXPECT_EQ(c.blendTime, 0.25f);
    for (const float h : history) EXPECT_EQ(h, 6.0f);
    EXPECT_EQ(c.currentSide, -1.0f); // pitch 16 follows the vertical speed
    history.fill(0.0f);
    updateBehaviour(c, pitch, s, 0.0f, history); // already at 0.25: no refill
    EXPECT_EQ(history[0], 0.0f);
}

} // namespace
} // namespace qz::game
