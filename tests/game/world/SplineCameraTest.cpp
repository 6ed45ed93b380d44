#include "CameraHarness.h"

namespace qz::game {
namespace {

using namespace camtest;

/// A straight path along +x at height 500 over one second, looking along
/// the key rotations (identity: straight up).
formats::CameraSpline straight(float fov = 40.0f) {
    formats::CameraSpline r;
    r.position = {10, 0, 0};
    r.value76 = fov;
    r.mainSegments.mode = 1;
    r.mainSegments.segments = {key({0, 0, 500}, {100, 0, 0}, 0.0f), key({100, 0, 500}, {100, 0, 0}, 1.0f)};
    return r;
}

struct SplineWorld : CameraWorld {
    explicit SplineWorld(std::vector<formats::CameraSpline> records)
        : CameraWorld(Room{.records = std::move(records), .offset = {1000, 0, 0}}) {
        place({0, 0, 0}, 0.0f, 0.0f);
    }
};

TEST(StartSplineCamera, RefusesUnknownUnitsIndicesAndRecordsWithoutKeys) {
    formats::CameraSpline empty = straight();
    empty.mainSegments.segments.clear();
    SplineWorld w({straight(), empty});
    World& world = w.world;
    EXPECT_FALSE(world.cameras().startSplineCamera("nowhere", 0, 0, world.cameraViews().spline));
    EXPECT_FALSE(world.cameras().startSplineCamera("Room", 0, 0, world.cameraViews().spline)); // names are exact
    EXPECT_FALSE(world.cameras().startSplineCamera("room", 2, 0, world.cameraViews().spline));
    EXPECT_FALSE(world.cameras().startSplineCamera("room", 1, 0, world.cameraViews().spline));
    EXPECT_FALSE(world.cameras().cameraCommand(0, "room", 7, 0, world.cameraViews().spline));
    EXPECT_EQ(world.cameras().splineCamera(), nullptr);
    EXPECT_FALSE(world.cameras().cameraCut());
    w.tick();
    EXPECT_EQ(world.cameras().camera().fov, 0.0f); // the orbit camera still runs
    EXPECT_EQ(world.cameras().orbitCamera().profileId, 1);
}

TEST(SplineCamera, FliesThePathInWorldSpaceAndCutsOnStart) {
    SplineWorld w({straight()});
    World& world = w.world;
    ASSERT_TRUE(world.script().callables().camera(0, "room", 0, 5)); // the scripts' camera command
    EXPECT_TRUE(world.cameras().cameraCut());
    EXPECT_EQ(world.cameras().blendOut(), 0.0f);
    EXPECT_TRUE(world.cameras().cameraCommand(2, "", 8, 0, world.cameraViews().spline));
    EXPECT_FALSE(world.cameras().cameraCommand(2, "", 1, 0, world.cameraViews().spline));
    w.tick();
    EXPECT_FALSE(world.cameras().cameraCut());
    EXPECT_EQ(world.cameras().previousCamera(),
              world.cameras().camera()); // the cut: no interpolation from the orbit camera
    expectVec(world.cameras().camera().position, {1010, 0, 500}, 1e-3f);
    expectVec(world.cameras().camera().target, {1010, 0, 1500}, 1e-2f); // identity rotation looks along +Z
    expectVec(world.cameras().camera().up, {0, -1, 0}, 1e-6f);
    EXPECT_EQ(world.cameras().camera().fov, 40.0f);
    w.ticks(30); // time 0.5 s at the last evaluation
    expectVec(world.cameras().camera().position, {1060, 0, 500}, 1e-2f);
}

TEST(SplineCamera, SlerpsTheKeyRotations) {
    formats::CameraSpline r = straight();
    const float h = std::sqrt(0.5f);
    r.mainSegments.segments[1].rotation = {0, h, 0, h}; // a quarter turn about +Y
    SplineWorld w({r});
    ASSERT_TRUE(w.world.cameras().startSplineCamera("room", 0, 0, w.world.cameraViews().spline));
    w.ticks(31); // u = 0.5
    // Reference: slerp halfway = (0, 0.38268343, 0, 0.92387953); +Z turned by it.
    const glm::vec3 look = glm::normalize(w.world.cameras().camera().target - w.world.cameras().camera().position);
    expectVec(look, {std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)}, 1e-4f);
}

TEST(SplineCamera, ChainsWithinTheUnitWithoutACut) {
    formats::CameraSpline first = straight();
    first.mainSegments.segments.push_back(key({200, 0, 500}, {100, 0, 0}, 2.0f));
    first.mainSegments.segments[1].events = {{1, 1, 0.0f, 0.0f}};
    formats::CameraSpline second = straight(70.0f);
    second.position = {0, 3000, 0};
    SplineWorld w({first, second});
    World& world = w.world;
    ASSERT_TRUE(world.cameras().startSplineCamera("room", 0, 0x50000, world.cameraViews().spline));
    const SplineCamera* camera = world.cameras().splineCamera();
    world.cameras().clearCutForTest();
    int ticks = 0;
    while (world.cameras().splineCamera()->record == &world.cameras().splineCamera()->records[0] && ticks < 200) {
        w.tick();
        ++ticks;
    }
    EXPECT_NEAR(ticks, 62, 1); // the tick its chain event is reached: time just past 1 s
    EXPECT_EQ(world.cameras().splineCamera(), camera);
    EXPECT_EQ(world.cameras().splineCamera()->mode, 0x50001);
    EXPECT_FALSE(world.cameras().cameraCut());
    w.tick();
    expectVec(world.cameras().camera().position, {1000, 3000, 500}, 1e-3f);
    EXPECT_EQ(world.cameras().camera().fov, 70.0f);
    // A chain to a record that is not there ends the camera.
    world.cameras().splineCameraForTest()->records[1].mainSegments.segments[0].events = {{1, 9, 0.0f, 0.0f}};
    ASSERT_TRUE(world.cameras().startSplineCamera("room", 1, 0, world.cameraViews().spline));
    w.tick();
    EXPECT_EQ(world.cameras().splineCamera(), nullptr);
    EXPECT_EQ(world.cameras().blendOut(), 0.5f - kDt);
}

TEST(SplineCamera, OneKeyFinishesAtOnceAndEndsAfterTenSeconds) {
    formats::CameraSpline r = straight();
    r.mainSegments.segments.resize(1);
    SplineWorld w({r});
    World& world = w.world;
    ASSERT_TRUE(world.cameras().startSplineCamera("room", 0, 0, world.cameraViews().spline));
    w.tick();
    EXPECT_EQ(world.cameras().splineCamera()->path.state, SplinePathState::kFinished);
    w.tick();
    EXPECT_TRUE(world.cameras().splineCamera()->notified);
    w.ticks(590);
    ASSERT_NE(world.cameras().splineCamera(), nullptr);
    expectVec(world.cameras().camera().position, {1010, 0, 500}, 1e-3f);
    w.ticks(20);
    EXPECT_EQ(world.cameras().splineCamera(), nullptr);
    EXPECT_GT(world.cameras().blendOut(), 0.0f);
}

TEST(SplineCamera, ScriptEndsItButNotWithIndexEightAndTheOrbitCameraFadesIn) {
    SplineWorld w({straight()});
    World& world = w.world;
    ASSERT_TRUE(world.cameras().startSplineCamera("room", 0, 0, world.cameraViews().spline));
    w.ticks(10);
    EXPECT_TRUE(world.cameras().cameraCommand(1, "", 8, 0, world.cameraViews().spline));
    w.tick();
    ASSERT_NE(world.cameras().splineCamera(), nullptr);
    const CameraPose spline = world.cameras().camera();
    EXPECT_TRUE(world.cameras().cameraCommand(1, "", 0, 0, world.cameraViews().spline));
    EXPECT_TRUE(world.cameras().cameraCommand(3, "", 0, 0, world.cameraViews().spline));
    w.tick();
    EXPECT_EQ(world.cameras().splineCamera(), nullptr);
    EXPECT_EQ(world.cameras().blendFrom(), spline);
    // First orbit tick: blendOut 0.5 - dt, x = 1 - 2 blendOut, s = x^2 (3 - 2x).
    const float x = 1.0f - 2.0f * (0.5f - kDt);
    const float s = x * x * (3.0f - 2.0f * x);
    EXPECT_NEAR(world.cameras().camera().fov, (1.0f - s) * 40.0f + s * 60.0f, 1e-3f);
    EXPECT_LT(glm::length(world.cameras().camera().position - spline.position),
              0.01f * glm::length(spline.position) + 5.0f);
    w.ticks(24);
    EXPECT_GT(world.cameras().blendOut(), 0.0f);
    w.ticks(15);
    EXPECT_EQ(world.cameras().blendOut(), 0.0f);
    EXPECT_EQ(world.cameras().camera().fov, 0.0f);
    EXPECT_EQ(world.cameras().camera().up, glm::vec3(0, 0, 1));
    expectVec(world.cameras().camera().target, world.cameras().orbitCamera().focus, 1e-3f);
}

TEST(SplineCamera, TargetTrackAimsAndChangesTheFov) {
    formats::CameraSpline r = straight(50.0f);
    r.secondSegments = formats::SegmentTrack{};
    r.secondSegments->mode = 1;
    r.secondSegments->segments = {key({0, 1000, 500}, {}, 0.0f), key({0, 1000, 500}, {}, 0.5f),
                                  key({0, 1000, 500}, {}, 1.0f)};
    r.secondSegments->segments[1].events = {{1, 0, 20.0f, 0.25f}};
    SplineWorld w({r});
    World& world = w.world;
    ASSERT_TRUE(world.cameras().startSplineCamera("room", 0, 0, world.cameraViews().spline));
    EXPECT_TRUE(world.cameras().splineCamera()->hasTarget);
    w.tick();
    // Looks from the path's first key at the target's.
    const glm::vec3 look = glm::normalize(world.cameras().camera().target - world.cameras().camera().position);
    expectVec(look, {0, 1, 0}, 1e-4f);
    EXPECT_EQ(world.cameras().camera().up, glm::vec3(0, 0, 1)); // the key's up lies along the look
    EXPECT_EQ(world.cameras().camera().fov, 50.0f);
    w.ticks(32 + 15); // past key 1 (0.5 s) and its 0.25 s fov blend
    EXPECT_NEAR(world.cameras().camera().fov, 20.0f, 1e-3f);
    w.ticks(20);
    EXPECT_NEAR(world.cameras().camera().fov, 20.0f, 1e-3f); // no later kind 2: it stays

    // A record that says it has a target but carries no target keys flies
    // as one without a target.
    formats::CameraSpline keyless = straight();
    keyless.secondSegments = formats::SegmentTrack{};
    keyless.flag93 = true;
    SplineWorld k({keyless});
    ASSERT_TRUE(k.world.cameras().startSplineCamera("room", 0, 0, k.world.cameraViews().spline));
    EXPECT_FALSE(k.world.cameras().splineCamera()->hasTarget);
    k.tick();
    expectVec(k.world.cameras().camera().target, {1010, 0, 1500}, 1e-2f);
}

TEST(SplineCamera, TargetFollowsPathStretchesTheTarget) {
    formats::CameraSpline r = straight();
    r.mainSegments.segments[1].value = 4.0f;
    r.secondSegments = formats::SegmentTrack{};
    r.secondSegments->segments = {key({0, 0, 0}, {}, 0.0f), key({0, 0, 0}, {}, 1.0f)};
    r.flag93 = true;
    SplineWorld w({r});
    ASSERT_TRUE(w.world.cameras().startSplineCamera("room", 0, 0, w.world.cameraViews().spline));
    EXPECT_FLOAT_EQ(w.world.cameras().splineCamera()->target.timeScale, 4.0f);
}

TEST(SplineCamera, APathHoldAtTheFirstKeyKeepsTheCameraThere) {
    formats::CameraSpline r = straight();
    r.mainSegments.segments[0].events = {{3, 0, 2.0f, 0.0f}};
    SplineWorld w({r});
    ASSERT_TRUE(w.world.cameras().startSplineCamera("room", 0, 0, w.world.cameraViews().spline));
    w.ticks(120);
    expectVec(w.world.cameras().camera().position, {1010, 0, 500}, 1e-3f);
    w.ticks(3);
    EXPECT_GT(w.world.cameras().camera().position.x, 1010.0f);
}

} // namespace
} // namespace qz::game
