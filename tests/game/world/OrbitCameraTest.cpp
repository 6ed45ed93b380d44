#include "CameraHarness.h"

#include "game/camera/CameraProfile.h"

namespace qz::game {
namespace {

using namespace camtest;

constexpr float kDefaultDistance = 1264.22f;
const glm::vec3 kRaise{0.0f, 0.0f, 142.23f + 320.3f}; // default offset + the no-pose height

TEST(OrbitPlacement, FirstPlacementTakesTheProfileAtOnce) {
    CameraWorld w;
    w.place({100, 200, 0}, 0.0f, 0.3f);
    const World& world = w.world;
    const glm::vec3 f = glm::vec3(100, 200, 0) + kRaise;
    expectVec(world.cameras().camera().target, f, 0.01f);
    expectVec(world.cameras().camera().position, f - kDefaultDistance * direction(0.3f, -0.0225f), 0.01f);
    EXPECT_NEAR(world.cameras().camera().yaw, 0.3f, 1e-4f);
    EXPECT_NEAR(world.cameras().camera().pitch, -0.0225f, 1e-4f);
    EXPECT_EQ(world.cameras().camera().up, glm::vec3(0, 0, 1));
    EXPECT_EQ(world.cameras().camera().fov, 0.0f);
    EXPECT_EQ(world.cameras().previousCamera(), world.cameras().camera());
    EXPECT_EQ(world.cameras().orbitCamera().profileId, 1);
    EXPECT_EQ(world.cameras().orbitCamera().profile, cameraProfileFor(0, false).profile);
    EXPECT_NEAR(world.cameras().orbitCamera().orbitDistance, kDefaultDistance, 1e-3f);
    EXPECT_TRUE(world.cameras().orbitCamera().focusValid && world.cameras().orbitCamera().orbitValid);
}

TEST(OrbitPlacement, ObstructedPlacementStaysUnmovedThenTravelsAtTheLimitedSpeed) {
    Room room;
    wallX(room.triangles, -800.0f);
    CameraWorld w(room);
    w.place({0, 0, 0}, 0.0f, 0.0f);
    World& world = w.world;
    const glm::vec3 f = kRaise;
    // dt = 0: the camera cannot move towards the corrected point yet.
    const glm::vec3 placed = f - kDefaultDistance * direction(0.0f, -0.0225f);
    expectVec(world.cameras().camera().position, placed, 0.01f);
    const float corrected = (800.0f - 13.91f) / std::cos(0.0225f);
    EXPECT_NEAR(world.cameras().orbitCamera().orbitDistance, corrected, 0.05f);
    w.tick();
    EXPECT_NEAR(glm::length(world.cameras().camera().position - placed), 3793.1f / 60.0f, 0.5f);
    w.ticks(20);
    EXPECT_NEAR(world.cameras().camera().position.x, -(800.0f - 13.91f), 0.05f);
    EXPECT_GE(w.clearance(), 13.91 - 0.05);
}

TEST(OrbitFollow, TheFocusLagsSnapsAfterTeleportsAndFollowsExactlyUnderWater) {
    CameraWorld w;
    World& world = w.world;
    w.place({0, 0, 0}, 0.0f, 0.0f);
    world.player().current.position = {0, 40, 0}; // sideways, beyond the lateral lag of 3.16
    w.tick();
    const glm::vec3 target = glm::vec3(0, 40, 0) + kRaise;
    EXPECT_GT(glm::length(world.cameras().orbitCamera().focus - target), 1.0f);
    EXPECT_LT(glm::length(world.cameras().orbitCamera().focus - target), 40.0f);

    world.player().current.position = {3000, 0, 0};
    w.tick();
    expectVec(world.cameras().orbitCamera().focus, glm::vec3(3000, 0, 0) + kRaise, 1e-3f);
    expectVec(world.cameras().camera().position,
              glm::vec3(3000, 0, 0) + kRaise -
                  kDefaultDistance * direction(world.cameras().camera().yaw, world.cameras().camera().pitch),
              0.05f);

    // Profile 19 (swimunder) has no lag at all.
    CameraWorld water;
    water.place({0, 0, 0}, 0.0f, 0.0f, -0.0225f, 16);
    for (int i = 1; i <= 10; ++i) {
        water.world.player().current.position = {50.0f * i, 0, 0};
        water.tick();
        expectVec(water.world.cameras().orbitCamera().focus, glm::vec3(50.0f * i, 0, 320.3f), 1e-3f);
    }
}

TEST(OrbitFollow, BoneFrameAndTheCeilingGuard) {
    CameraWorld open;
    open.world.pose().playerBonesForTest() = pose({0, 0, 100}, {0, 50, 150});
    open.place({10, 20, 0}, 1.0f, 1.0f);
    // The offset in bone 108's frame: model +Y points behind the facing.
    expectVec(open.world.cameras().camera().target,
              glm::vec3(10, 20, 0) + 50.0f * glm::vec3(-std::cos(1.0f), -std::sin(1.0f), 0.0f) +
                  glm::vec3(0, 0, 150.0f + 142.23f),
              1e-3f);

    Room room;
    ceilingAt(room.triangles, 250.0f);
    CameraWorld low(room);
    low.world.pose().playerBonesForTest() = pose({0, 0, 100}, {0, 0, 150});
    low.place({0, 0, 0}, 0.0f, 0.0f, 0.1f);
    // The ray from bone 1 towards the focus meets the ceiling 150 up: the
    // focus comes down to 27.82 below it; the stored focus stays.
    expectVec(low.world.cameras().camera().target, {0, 0, 100.0f + 150.0f - 27.82f}, 1e-3f);
    expectVec(low.world.cameras().orbitCamera().focus, {0, 0, 292.23f}, 1e-3f);
    // Without a pose of more than one bone the guard is skipped.
    CameraWorld bare(room);
    bare.place({0, 0, 0}, 0.0f, 0.0f, 0.1f);
    expectVec(bare.world.cameras().camera().target, kRaise, 1e-3f);
}

TEST(OrbitProfiles, ManualAimBlendsInAndOut) {
    CameraWorld w;
    World& world = w.world;
    w.place({0, 0, 0}, 0.0f, 0.0f);
    w.tick();
    world.combat().state().manualAim = true;
    w.ticks(15);
    EXPECT_EQ(world.cameras().orbitCamera().profileId, 23);
    EXPECT_NEAR(world.cameras().orbitCamera().profile.lagLateral, 0.5f * 3.16f + 0.5f * 126.42f, 0.5f);
    w.ticks(15);
    EXPECT_NEAR(world.cameras().orbitCamera().profile.focusOffset.z, 158.03f, 1e-3f);
    EXPECT_NEAR(world.cameras().orbitCamera().profile.lagLateral, 126.42f, 1e-3f);
    float last = world.cameras().orbitCamera().orbitDistance;
    for (int i = 0; i < 300; ++i) {
        w.tick();
        EXPECT_LE(world.cameras().orbitCamera().orbitDistance, last + 1e-3f);
        last = world.cameras().orbitCamera().orbitDistance;
    }
    EXPECT_NEAR(world.cameras().orbitCamera().orbitDistance, 632.11f, 0.5f);
    world.combat().state().manualAim = false;
    w.ticks(300);
    EXPECT_EQ(world.cameras().orbitCamera().profileId, 1);
    EXPECT_NEAR(world.cameras().orbitCamera().orbitDistance, kDefaultDistance, 0.5f);
}

TEST(OrbitProfiles, HangingHoldsYawWithinAQuarterTurnOfThePlayer) {
    CameraWorld w;
    w.place({0, 0, 0}, 0.5f, 0.5f + 2.5f, -0.0225f, 9);
    EXPECT_NEAR(std::remainder(w.world.cameras().camera().yaw - 0.5f, 2.0f * kPi), kPi / 2.0f, 1e-3f);
    w.place({0, 0, 0}, 0.5f, 0.5f - 3.0f, -0.0225f, 28); // ladder
    EXPECT_NEAR(std::remainder(w.world.cameras().camera().yaw - 0.5f, 2.0f * kPi), -kPi / 2.0f, 1e-3f);
}

TEST(OrbitRiding, SnapsEveryTickAtTheRidingDistance) {
    CameraWorld w;
    World& world = w.world;
    world.bikes().bikeForTest(5) = Bike{.uid = 5};
    world.bikes().setRidingForTest(5);
    w.place({0, 0, 0}, 0.0f, 0.0f);
    for (int i = 1; i <= 5; ++i) {
        world.player().current.position = {100.0f * i, 0, 0};
        w.tick();
        expectVec(world.cameras().orbitCamera().focus, world.player().current.position + kRaise, 1e-3f);
        EXPECT_NEAR(glm::length(world.cameras().camera().position - world.cameras().camera().target), 1711.0f, 0.05f);
    }
    // Riding under physics with speed: the yaw swings towards the bike's.
    world.bikes().bikeForTest(5).phase = BikePhase::Ride;
    world.bikes().bikeForTest(5).speed = 3000.0f;
    world.bikes().bikeForTest(5).yaw = 1.0f;
    const float before = world.cameras().camera().yaw;
    w.tick();
    EXPECT_NEAR(world.cameras().camera().yaw - before, 3.0f * kDt * (1.0f - before), 1e-3f);
}

TEST(OrbitLook, TurnsOnceCaughtUpAndNotWhileTravelling) {
    CameraWorld w;
    World& world = w.world;
    w.place({0, 0, 0}, 0.0f, 0.0f);
    w.tick();
    const float yaw = world.cameras().camera().yaw;
    Actions look;
    look.lookX = 1.0f;
    w.tick(look);
    EXPECT_NEAR(world.cameras().camera().yaw - yaw, kDt, 1e-4f);
    EXPECT_EQ(world.cameras().orbitCamera().orbitPosition, world.cameras().camera().position);
    EXPECT_EQ(world.cameras().orbitCamera().idleTime, 0.0f);

    // The binocular view, then back: the camera travels from the eye.
    CameraWorld a, b;
    for (CameraWorld* c : {&a, &b}) {
        c->place({0, 0, 0}, 0.0f, 0.0f);
        c->world.cameras().setZoomForTest(true, c->world.cameras().zoomBlend());
        c->tick();
        c->world.cameras().setZoomForTest(false, c->world.cameras().zoomBlend());
    }
    EXPECT_FALSE(a.world.cameras().orbitCamera().orbitValid);
    a.tick(look);
    b.tick();
    EXPECT_EQ(a.world.cameras().camera().yaw,
              b.world.cameras().camera().yaw); // look input does not turn a travelling camera
    EXPECT_EQ(a.world.cameras().orbitCamera().idleTime, 0.0f);
    EXPECT_EQ(b.world.cameras().orbitCamera().idleTime, kDt);
    EXPECT_NEAR(glm::length(a.world.cameras().camera().position - a.world.cameras().previousCamera().position),
                3793.1f * kDt, 1.0f);
}

TEST(OrbitBinocular, EyeAboveThePlayerWithZoomedFov) {
    CameraWorld w;
    World& world = w.world;
    w.place({10, 0, 0}, 0.0f, 0.0f, 0.0f);
    world.cameras().setZoomForTest(true, world.cameras().zoomBlend());
    Actions look;
    look.lookX = 2.0f;
    look.lookY = 1.0f;
    w.tick(look);
    EXPECT_EQ(world.cameras().camera().fov, 45.0f);
    EXPECT_NEAR(world.cameras().camera().yaw, 2.0f * kDt, 1e-6f);
    EXPECT_NEAR(world.cameras().camera().pitch, 1.0f * kDt, 1e-6f);
    const glm::vec3 d = direction(world.cameras().camera().yaw, world.cameras().camera().pitch);
    expectVec(world.cameras().camera().position, glm::vec3(10, 0, 375) + 30.0f * d, 1e-3f);
    expectVec(world.cameras().camera().target, world.cameras().camera().position + 1000.0f * d, 1e-2f);
    world.cameras().setZoomForTest(world.cameras().zoom(), 1.0f);
    const float before = world.cameras().camera().yaw;
    w.tick(look);
    EXPECT_EQ(world.cameras().camera().fov, 6.0f);
    EXPECT_NEAR(world.cameras().camera().yaw - before, 2.0f * kDt * 6.0f / 45.0f, 1e-6f);
}

TEST(OrbitCorridor, WallHugKeepsTheCameraClearOfEveryTriangle) {
    Room room;
    wallY(room.triangles, -200.0f, -100.0f, 800.0f);
    wallY(room.triangles, 200.0f, -100.0f, 800.0f);
    ceilingAt(room.triangles, -100.0f);
    CameraWorld w(room);
    World& world = w.world;
    w.place({0, 0, 0}, 0.0f, kPi / 2.0f); // the camera wants to stand in the wall at -y
    w.ticks(30); // it starts at the wanted point and travels to the contact
    for (int i = 0; i < 30; ++i) {
        w.tick();
        EXPECT_GE(w.clearance(), 13.91 - 0.05) << i;
    }
    EXPECT_NEAR(world.cameras().camera().position.y, -(200.0f - 13.91f), 0.05f);
    // Look input sweeps the camera along the wall, always clipped.
    Actions look;
    look.lookX = 1.5f;
    for (int i = 0; i < 120; ++i) {
        w.tick(look);
        EXPECT_GE(w.clearance(), 13.91 - 0.05) << i;
        EXPECT_GE(world.cameras().camera().position.y, -200.0f + 13.0f);
        EXPECT_LE(world.cameras().camera().position.y, 200.0f - 13.0f);
    }
}

TEST(OrbitRecentre, StartsAfterFiveIdleSecondsAndReachesTheBehaviourTarget) {
    CameraWorld w;
    World& world = w.world;
    w.place({0, 0, 0}, 0.0f, 1.0f, -0.0225f, 29); // perch: yaw behaviour 5, pitch 17
    w.ticks(299);
    EXPECT_NEAR(world.cameras().camera().yaw, 1.0f, 1e-4f);
    EXPECT_EQ(world.cameras().orbitCamera().recentreStep, 0.0f);
    w.ticks(60);
    EXPECT_LT(world.cameras().camera().yaw, 1.0f - 0.1f);
    EXPECT_LT(world.cameras().orbitCamera().recentreStep, 0.0f);
    w.ticks(700);
    EXPECT_NEAR(world.cameras().camera().yaw, 0.0f, 0.01f);
    EXPECT_NEAR(world.cameras().camera().pitch, -10.0f * kPi / 180.0f, 0.01f);
    // Look input resets the idle time.
    Actions look;
    look.lookY = 0.5f;
    w.tick(look);
    EXPECT_EQ(world.cameras().orbitCamera().idleTime, 0.0f);
}

TEST(OrbitMarkup, LedgeCameraPathInWorldSpaceTurnsTheCamera) {
    Room room;
    room.offset = {1000, 0, 0};
    formats::MarkupItem ledge;
    ledge.kind = 1;
    ledge.points = {{0, 0, 0}, {1000, 0, 0}};
    formats::MarkupCamera path;
    path.mode = 1;
    path.firstPoints = {{0, -800, 300}, {1000, -800, 300}};
    path.secondPoints = {{0, 0, 0}, {0, 0, 0}}; // tangents: not moved by the unit offset
    path.params = {90.0f, 0.0f, 0.0f};
    ledge.camera = path;
    room.markups = {ledge};
    CameraWorld w(room);
    World& world = w.world;
    PlayerState s;
    s.state = 9;
    s.position = {1250, 0, 0};
    s.attachMarkup = 0;
    s.attachSegment = 0;
    s.attachParam = 250.0f;
    world.setPlayerState(s, 0.0f, -0.0225f);
    EXPECT_EQ(world.cameras().orbitCamera().anchorMarkup, 0);
    // t = 0.25: the Hermite with zero tangents, points moved by the offset
    // (moved tangents would give x = 1250).
    expectVec(world.cameras().orbitCamera().anchor, {1156.25f, -800, 300}, 1e-3f);
    const float yaw = world.cameras().camera().yaw;
    w.ticks(8 * 60);
    // The camera moved to the anchor's side: it looks from -y towards +y.
    EXPECT_GT(world.cameras().camera().yaw, yaw + 0.5f);
    EXPECT_LT(world.cameras().camera().position.y, 0.0f);
    // Leaving the ledge drops the anchor.
    world.player().current.attachMarkup = -1;
    w.tick();
    EXPECT_EQ(world.cameras().orbitCamera().anchorMarkup, -1);
}

TEST(OrbitDeterminism, SameWorldAndActionsGiveTheSameCamera) {
    const auto run = [] {
        Room room;
        wallY(room.triangles, -300.0f, -100.0f, 900.0f);
        wallX(room.triangles, -900.0f);
        ceilingAt(room.triangles, 700.0f);
        auto w = std::make_unique<CameraWorld>(room);
        w->world.pose().playerBonesForTest() = pose({0, 0, 100}, {0, 10, 160});
        w->place({0, 0, 0}, 0.2f, 0.7f);
        std::vector<CameraPose> poses;
        for (int i = 0; i < 400; ++i) {
            w->world.player().current.position = {std::sin(i * 0.05f) * 300.0f, std::cos(i * 0.03f) * 100.0f, 0.0f};
            w->world.player().current.yaw = i * 0.01f;
            Actions a;
            a.lookX = (i / 50) % 2 ? 1.2f : 0.0f;
            a.lookY = (i / 70) % 2 ? -0.4f : 0.0f;
            a.forward = 0.5f;
            w->world.combat().state().manualAim = (i / 120) % 2 == 1;
            w->tick(a);
            poses.push_back(w->world.cameras().camera());
        }
        return std::make_pair(poses, w->world.cameras().orbitCamera());
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

} // namespace
} // namespace qz::game
