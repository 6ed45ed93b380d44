#include "game/camera/MarkupPath.h"

#include "CameraTestKit.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <numbers>

namespace qz::game {
namespace {

using camtest::expectVec;

constexpr float kPi = std::numbers::pi_v<float>;

formats::MarkupCamera threePointPath() {
    formats::MarkupCamera c;
    c.mode = 0;
    c.firstPoints = {{0, 0, 0}, {400, 0, 0}, {400, 400, 100}};
    c.secondPoints = {{0, 200, 0}, {200, 0, 0}, {0, 200, 0}};
    return c;
}

// Reference points from a double-precision Python evaluation of the same
// piecewise Hermite.
TEST(EvaluateCameraPath, PiecewiseHermiteAgainstTheReference) {
    const formats::MarkupCamera c = threePointPath();
    expectVec(evaluateCameraPath(c, 0.0f), {0, 0, 0}, 1e-3f);
    expectVec(evaluateCameraPath(c, 0.1f), {35.2f, 25.6f, 0.0f}, 1e-3f);
    expectVec(evaluateCameraPath(c, 0.5f), {400, 0, 0}, 1e-3f);
    expectVec(evaluateCameraPath(c, 0.75f), {425, 175, 50}, 1e-3f);
    expectVec(evaluateCameraPath(c, 1.0f), {400, 400, 100}, 1e-3f);
    expectVec(evaluateCameraPath(c, 3.0f), {400, 400, 100}, 1e-3f); // t is clamped
    expectVec(evaluateCameraPath(c, -1.0f), {0, 0, 0}, 1e-3f);
    formats::MarkupCamera one;
    one.firstPoints = {{7, 8, 9}};
    expectVec(evaluateCameraPath(one, 0.6f), {7, 8, 9}, 1e-3f);
    EXPECT_EQ(nearestPathParameter(one, {100, 0, 0}), 0.0f);
}

TEST(NearestPathParameter, AgreesWithABruteForceScan) {
    const formats::MarkupCamera c = threePointPath();
    const glm::vec3 focuses[] = {{300, -50, 0}, {390, 200, 40}, {-100, 0, 0}, {600, 600, 0}, {200, 100, 20}};
    for (const glm::vec3& f : focuses) {
        double best = 1e30;
        for (int i = 0; i <= 10000; ++i) best = std::min(best, double(glm::length(evaluateCameraPath(c, i / 10000.0f) - f)));
        const float t = nearestPathParameter(c, f);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
        EXPECT_NEAR(glm::length(evaluateCameraPath(c, t) - f), best, 0.05) << f.x << " " << f.y;
    }
}

TEST(CameraPathParameter, ByRecordType) {
    formats::MarkupItem item;
    item.kind = 1;
    item.id = 33;
    item.points = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    item.camera = threePointPath();
    struct Case {
        uint32_t mode;
        std::vector<int16_t> ids;
        int segment;
        float distance;
        float expected;
    };
    const Case cases[] = {
        {1, {}, 1, 50.0f, 0.75f},    {2, {}, 1, 50.0f, 0.25f},     {1, {}, 1, 500.0f, 1.0f},
        {1, {}, 0, -20.0f, 0.0f},    {3, {5, 9, 33, 2, 1}, 0, 0.0f, 0.5f}, {3, {33}, 0, 0.0f, 0.0f},
        {3, {5, 6}, 0, 0.0f, 0.0f},  {3, {5, 33}, 0, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        item.camera->mode = c.mode;
        item.camera->markupIds = c.ids;
        EXPECT_FLOAT_EQ(cameraPathParameter(item, c.segment, c.distance, {}), c.expected) << c.mode;
    }
    // Fewer than two points: progress 0, so type 2 gives 1.
    item.points.resize(1);
    item.camera->mode = 2;
    EXPECT_EQ(cameraPathParameter(item, 0, 10.0f, {}), 1.0f);
    // Another type: the nearest path point to the focus.
    item.camera->mode = 7;
    EXPECT_EQ(cameraPathParameter(item, 0, 0.0f, {400, 0, 0}), 0.5f);
}

TEST(ProgressAlong, LengthsBeforeTheSegmentPlusTheDistance) {
    const std::vector<glm::vec3> points{{0, 0, 0}, {30, 40, 0}, {30, 40, 50}};
    EXPECT_FLOAT_EQ(*progressAlong(points, 1, 25.0f), 0.75f);
    EXPECT_FLOAT_EQ(*progressAlong(points, 0, 0.0f), 0.0f);
    EXPECT_FALSE(progressAlong(std::vector<glm::vec3>{{1, 1, 1}}, 0, 0.0f));
    EXPECT_FALSE(progressAlong(std::vector<glm::vec3>{{1, 1, 1}, {1, 1, 1}}, 0, 0.0f));
}

struct Ledges {
    std::vector<formats::MarkupItem> items;
    Ledges() {
        formats::MarkupItem ledge;
        ledge.kind = 1;
        ledge.id = 4;
        ledge.points = {{0, 0, 0}, {1000, 0, 0}};
        ledge.camera = formats::MarkupCamera{};
        ledge.camera->mode = 1;
        ledge.camera->firstPoints = {{0, -800, 300}, {1000, -800, 300}};
        ledge.camera->secondPoints = {{1000, 0, 0}, {1000, 0, 0}};
        ledge.camera->params = {90.0f, 600.0f, 200.0f};
        items.push_back(ledge);
        formats::MarkupItem other = ledge;
        other.camera->firstPoints = {{0, 800, 300}, {1000, 800, 300}};
        items.push_back(other);
        formats::MarkupItem ladder = ledge;
        ladder.kind = 9;
        items.push_back(ladder);
        formats::MarkupItem plain = ledge;
        plain.camera.reset();
        items.push_back(plain);
    }
};

MarkupCameraInput hanging(int index, float distance) {
    MarkupCameraInput in;
    in.markupIndex = index;
    in.profileId = 11;
    in.segment = 0;
    in.distance = distance;
    in.focus = {distance, 0.0f, 300.0f};
    in.dt = 1.0f / 60.0f;
    return in;
}

TEST(MarkupCameraStep, ActivationByKindProfileAndRecord) {
    const Ledges l;
    struct Case {
        int index;
        int profile;
        bool riding;
        bool active;
    };
    const Case cases[] = {{0, 11, false, true},  {0, 4, false, false}, {2, 11, false, false}, {2, 10, false, true},
                          {3, 11, false, false}, {0, 11, true, false}, {-1, 11, false, false}, {9, 11, false, false}};
    for (const Case& c : cases) {
        OrbitCamera orbit;
        orbit.anchorMarkup = 5;
        float yaw = 0.0f, pitch = 0.0f;
        MarkupCameraInput in = hanging(c.index, 500.0f);
        in.profileId = c.profile;
        in.riding = c.riding;
        const MarkupCameraResult r = markupCameraStep(orbit, yaw, pitch, l.items, in);
        EXPECT_EQ(r.record != nullptr, c.active) << c.index << " " << c.profile;
        EXPECT_EQ(orbit.anchorMarkup, c.active ? c.index : -1);
    }
}

TEST(MarkupCameraStep, AnchorSmoothsOnOneItemAndJumpsBetweenItems) {
    const Ledges l;
    OrbitCamera orbit;
    float yaw = 0.0f, pitch = 0.0f;
    markupCameraStep(orbit, yaw, pitch, l.items, hanging(0, 500.0f));
    expectVec(orbit.anchor, {500, -800, 300}, 1e-3f);
    // A quarter of the way per 1/60 s towards the moved path point.
    markupCameraStep(orbit, yaw, pitch, l.items, hanging(0, 900.0f));
    expectVec(orbit.anchor, {500.0f + 0.25f * 400.0f, -800, 300}, 1e-3f);
    markupCameraStep(orbit, yaw, pitch, l.items, hanging(1, 900.0f));
    expectVec(orbit.anchor, {900, 800, 300}, 1e-3f);
    // Without recentring (R = 0) nothing turned.
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(pitch, 0.0f);
}

TEST(MarkupCameraStep, AimTurnsTowardsTheAnchorSideAtTheTurnRate) {
    const Ledges l;
    OrbitCamera orbit;
    orbit.orbitDistance = 1000.0f;
    float yaw = 0.0f, pitch = 0.0f;
    MarkupCameraInput in = hanging(0, 500.0f);
    in.recentre = 1.0f;
    const MarkupCameraResult r = markupCameraStep(orbit, yaw, pitch, l.items, in);
    ASSERT_TRUE(r.record);
    // d = F - anchor = (0, 800, 0): yaw wants pi/2, pitch 0; 90 degrees/s.
    EXPECT_NEAR(yaw, kPi / 2.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(pitch, 0.0f, 1e-6f);
    EXPECT_FALSE(r.controlledDistance);
    EXPECT_EQ(orbit.orbitDistance, 1000.0f);

    // With controls-distance the distance goes towards |d| at the distance rate.
    Ledges d;
    d.items[0].camera->firstFlag = true;
    yaw = 0.0f;
    OrbitCamera o2;
    o2.orbitDistance = 1000.0f;
    const MarkupCameraResult r2 = markupCameraStep(o2, yaw, pitch, d.items, in);
    EXPECT_TRUE(r2.controlledDistance);
    EXPECT_NEAR(o2.orbitDistance, 1000.0f - 600.0f / 60.0f, 1e-3f);

    // Look input: tracked, not turned. Factor types 5 and 7 weigh, others zero.
    in.lookInput = true;
    yaw = 0.0f;
    markupCameraStep(orbit, yaw, pitch, l.items, in);
    EXPECT_EQ(yaw, 0.0f);
    in.lookInput = false;
    Ledges w;
    w.items[0].camera->pairs = {{5, 30.0f}, {7, 0.5f}};
    in.averageSpeed = 1.0f;
    OrbitCamera o3;
    markupCameraStep(o3, yaw, pitch, w.items, in);
    EXPECT_NEAR(yaw, kPi / 2.0f / 60.0f * 0.5f * 0.5f, 1e-6f);
    w.items[0].camera->pairs = {{4, 1.0f}};
    yaw = 0.0f;
    markupCameraStep(o3, yaw, pitch, w.items, in);
    EXPECT_EQ(yaw, 0.0f);
}

TEST(MarkupHold, OnlyNearTheAnchorWithHoldNear) {
    Ledges l;
    l.items[0].camera->secondFlag = true;
    OrbitCamera orbit;
    float yaw = 0.0f, pitch = 0.0f;
    const MarkupCameraResult r = markupCameraStep(orbit, yaw, pitch, l.items, hanging(0, 500.0f));
    EXPECT_TRUE(markupHold(r, orbit, {500, -700, 300}));
    EXPECT_FALSE(markupHold(r, orbit, {500, -500, 300}));
    EXPECT_FALSE(markupHold(MarkupCameraResult{}, orbit, {500, -700, 300}));
    EXPECT_EQ(markupCameraProfiles().at(16), std::vector<int32_t>{4});
    EXPECT_FALSE(markupCameraProfiles().contains(2));
}

} // namespace
} // namespace qz::game
