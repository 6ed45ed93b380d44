// Bikes standing in the world: settling on the ground against the wheel
// geometry worked in double precision, the interpolated transform, the
// mount spot against the mount clip, and the script placement and mount.

#include "game/playerstate/PlayerStateKind.h"
#include "game/world/bikes/BikeFixture.h"
#include "game/world/player/Heading.h"
#include "transform/Transforms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using test::BikeWorld;
using test::floorAt;
using test::kTrackOffset;
using test::Triangle;

/// A plane z = z0 + slope * x over the track (unit space).
std::vector<Triangle> slope(float z0, float k, float h = 5000.0f) {
    const auto at = [&](float x, float y) { return glm::vec3(x, y, z0 + k * x); };
    return {Triangle{at(-h, -h), at(h, -h), at(h, h)}, Triangle{at(-h, -h), at(h, h), at(-h, h)}};
}

TEST(SettleBike, PitchAndGroundLineOnASlope) {
    // A bike heading +x puts its front wheel (local y -206.6) at x + 206.6
    // and its rear (local y 256.8) at x - 256.8.
    const double k = 0.1, z0 = 40.0, x = 300.0;
    BikeWorld w(slope(float(z0), float(k)));
    Bike& b = w.park(1, {float(x), 0.0f, 150.0f});
    w.world.bikes().settleBike(b, w.view());

    const double yf = -206.6, yr = 256.8;
    const double zf = kTrackOffset.z + z0 + k * (x - yf), zr = kTrackOffset.z + z0 + k * (x - yr);
    const double pitch = std::atan2(zf - zr, yr - yf);
    const double z = zr + (zf - zr) * yr / (yr - yf) - kTrackOffset.z;
    EXPECT_NEAR(b.pitch, pitch, 1e-5);
    EXPECT_NEAR(b.position.z, z, 2e-3);
    EXPECT_NEAR(b.position.z, z0 + k * x, 2e-3); // on a plane the line under the origin is the plane
    EXPECT_EQ(b.position.x, float(x));
    EXPECT_EQ(b.yaw, 0.0f);
}

TEST(SettleBike, NeedsBothWheelsOnGroundFacingUp) {
    struct Case {
        const char* what;
        std::vector<Triangle> ground;
    };
    // A floor only under x < 100: the front wheel (x 506.6) finds nothing;
    // a steep face (normal z below 0.5) under the front wheel is no ground.
    const float h = 5000.0f;
    const std::vector<Triangle> half = {Triangle{glm::vec3(-h, -h, 0), glm::vec3(100, -h, 0), glm::vec3(100, h, 0)},
                                        Triangle{glm::vec3(-h, -h, 0), glm::vec3(100, h, 0), glm::vec3(-h, h, 0)}};
    std::vector<Triangle> steep = half;
    steep.push_back(Triangle{glm::vec3(100, -h, 0), glm::vec3(900, -h, 800), glm::vec3(900, h, 800)});
    steep.push_back(Triangle{glm::vec3(100, -h, 0), glm::vec3(900, h, 800), glm::vec3(100, h, 0)});
    for (const Case& c : {Case{"one wheel over nothing", half}, Case{"one wheel on a wall", steep}}) {
        BikeWorld w(c.ground);
        Bike& b = w.park(1, {300.0f, 0.0f, 50.0f});
        b.pitch = 0.25f;
        const Bike before = b;
        w.world.bikes().settleBike(b, w.view());
        EXPECT_EQ(b.position, before.position) << c.what;
        EXPECT_EQ(b.pitch, before.pitch) << c.what;
    }
}

TEST(SettleBike, WheelsAtOneSpotUseTheMeanHeight) {
    // Both wheels at local y 50: the wheel base counts as 1 and the ground
    // line has no slope to take; the mean of the two heights is used (the
    // division by zero would give NaN).
    BikeWorld w(slope(0.0f, 0.5f));
    w.anims->bike.frontWheel.y = w.anims->bike.rearWheel.y = 50.0f;
    Bike& b = w.park(1, {0.0f, 0.0f, 100.0f});
    w.world.bikes().settleBike(b, w.view());
    EXPECT_TRUE(std::isfinite(b.position.z));
    EXPECT_NEAR(b.position.z, 0.5 * -50.0, 1e-3); // the wheels stand at x -50
    EXPECT_EQ(b.pitch, 0.0f);
}

TEST(BikeTransform, InterpolatesFromThePreviousTick) {
    BikeWorld w;
    Bike& b = w.park(7, {500.0f, 20.0f, 0.0f});
    b.prevPosition = glm::vec3(50.0f, 60.0f, 70.0f);
    b.prevYaw = 3.1f;
    b.yaw = -3.1f;
    b.prevPitch = 0.2f;
    b.pitch = -0.2f;
    b.prevRoll = -0.1f;
    b.roll = 0.3f;

    EXPECT_EQ(*w.world.bikes().bikeTransform(7, 0.0, w.view()), transform::worldMatrix(b.prevPosition, 3.1f, 0.2f, -0.1f));
    EXPECT_EQ(*w.world.bikes().bikeTransform(7, 1.0, w.view()), transform::worldMatrix(kTrackOffset + b.position, 3.1f + wrapAngle(-6.2f), -0.2f, 0.3f));
    // Half way, the heading passes through pi, not back through 0.
    const glm::mat4 half = *w.world.bikes().bikeTransform(7, 0.5, w.view());
    const glm::vec3 forward = -glm::vec3(half[1]);
    EXPECT_NEAR(std::fabs(std::atan2(forward.y, forward.x)), 3.14159, 1e-3);
    EXPECT_NEAR(half[3].x, 0.5f * (50.0f + 600.0f), 1e-3);
}

TEST(BikeTransform, EmptyForUnknownUnloadedOrHiddenBikes) {
    BikeWorld w;
    w.park(7, {0.0f, 0.0f, 0.0f});
    Bike& away = w.park(8, {0.0f, 0.0f, 0.0f});
    away.unit = "elsewhere";
    EXPECT_FALSE(w.world.bikes().bikeTransform(99, 1.0, w.view()));
    EXPECT_FALSE(w.world.bikes().bikeTransform(8, 1.0, w.view()));
    ASSERT_TRUE(w.world.bikes().bikeTransform(7, 1.0, w.view()));

    w.scriptObjects({{7, glm::vec3(0.0f)}});
    w.world.script().findObject(7)->hidden = true;
    EXPECT_FALSE(w.world.bikes().bikeTransform(7, 1.0, w.view()));
    EXPECT_FALSE(w.world.bikes().bikeMountSpot(7, w.view()));
    w.world.bikes().setRidingForTest(7); // the ridden bike is always drawn
    EXPECT_TRUE(w.world.bikes().bikeTransform(7, 1.0, w.view()));
}

TEST(BikeMountSpot, WhereTheMountClipStarts) {
    BikeWorld w;
    w.park(3, {400.0f, 0.0f, 0.0f}, kHalfPi);
    const std::optional<glm::vec3> spot = w.world.bikes().bikeMountSpot(3, w.view());
    ASSERT_TRUE(spot);
    // Heading +y, the bike's left is -x.
    EXPECT_NEAR(spot->x, kTrackOffset.x + 400.0f - 120.0f, 1e-3);
    EXPECT_NEAR(spot->y, kTrackOffset.y, 1e-3);
    EXPECT_NEAR(spot->z, kTrackOffset.z, 1e-3);

    for (const BikePhase phase : {BikePhase::Mount, BikePhase::Ride, BikePhase::Dismount}) {
        w.world.bikes().bikeForTest(3).phase = phase;
        EXPECT_FALSE(w.world.bikes().bikeMountSpot(3, w.view())) << int(phase);
    }
    BikeWorld noClip(floorAt(0.0f), false);
    noClip.park(3, {0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(noClip.world.bikes().bikeMountSpot(3, noClip.view()));
}

TEST(BikeMountSpot, TurningClipEndsOnTheSeat) {
    // A mount clip that turns the root a quarter turn while it moves: the
    // spot is chosen so that the clip's end lands on the bike's origin.
    BikeWorld w;
    anim::Clip& clip = w.anims->clips["motorcycle:motorcycle_mount_cycle"];
    clip = test::rootLine(30, glm::vec3(0.0f), {-80.0f, 30.0f, 0.0f});
    for (uint16_t i = 0; i < 30; ++i) clip.tracks[0].channels[2].push_back(kHalfPi * float(i) / 29.0f);
    w.park(3, {0.0f, 0.0f, 0.0f}, 0.4f);
    const glm::vec3 spot = *w.world.bikes().bikeMountSpot(3, w.view());

    // The player's path of the mount phase: position W + rotateByYaw of
    // (C - E) turned by -a; at clip time 0 it must be the spot.
    const double a = kHalfPi;
    const double dx = 0.0 - -80.0, dy = 0.0 - 30.0;
    const glm::vec3 start = kTrackOffset + rotateByYaw(0.4f, glm::vec3(float(dx * std::cos(a) + dy * std::sin(a)),
                                                                          float(-dx * std::sin(a) + dy * std::cos(a)), 0.0f));
    EXPECT_NEAR(spot.x, start.x, 1e-3);
    EXPECT_NEAR(spot.y, start.y, 1e-3);
}

TEST(PlaceBike, MovesToTheObjectOnTheGroundOrWaitsForTheRide) {
    BikeWorld w(floorAt(30.0f));
    Bike& b = w.park(5, {0.0f, 0.0f, 0.0f});
    b.speed = 900.0f;
    b.physicsActive = true;
    w.scriptObjects({{60, {800.0f, 400.0f, 500.0f}}});
    w.world.script().findObject(60)->angles = {0.0f, 0.0f, kHalfPi + 1.0f};

    w.placeBike(5, 99, -1); // no such object
    EXPECT_EQ(b.position, glm::vec3(0.0f));

    // Ridden by a player on the bike: only recorded.
    w.world.bikes().setRidingForTest(5);
    w.world.player().current.state = player_state::kVehicle;
    w.world.setTicks(40);
    w.placeBike(5, 60, -1);
    EXPECT_TRUE(w.world.bikes().pendingBikePlacement().pending);
    EXPECT_EQ(w.world.bikes().pendingBikePlacement().tick, 40u);
    EXPECT_EQ(w.world.bikes().riding(), 5);
    EXPECT_EQ(b.position, glm::vec3(0.0f));

    // A rider in another state loses the bike; it parks on the ground under the object.
    w.world.player().current.state = player_state::kIdle;
    w.placeBike(5, 60, -1);
    EXPECT_EQ(w.world.bikes().riding(), 0);
    EXPECT_EQ(b.phase, BikePhase::Parked);
    EXPECT_FALSE(b.physicsActive);
    EXPECT_EQ(b.speed, 0.0f);
    EXPECT_NEAR(b.yaw, 1.0f, 1e-6);
    EXPECT_NEAR(b.position.x, 800.0f - kTrackOffset.x, 1e-3);
    EXPECT_NEAR(b.position.z, 30.0f, 1e-3);
    EXPECT_EQ(b.prevPosition, kTrackOffset + b.position);
    EXPECT_EQ(b.prevYaw, b.yaw);
}

TEST(MountBike, PutsThePlayerOnTheBikeAtOnce) {
    BikeWorld w;
    w.mountBike(12);
    ASSERT_EQ(w.world.outbox().messages().size(), 1u);
    EXPECT_EQ(w.world.outbox().messages()[0], "mount: bike 12 not loaded");

    Bike& other = w.park(4, {0.0f, 0.0f, 0.0f});
    Bike& b = w.park(12, {600.0f, 0.0f, 0.0f}, 0.5f);
    w.world.bikes().setRidingForTest(4);
    other.phase = BikePhase::Ride;
    other.speed = 700.0f;
    w.world.player().current.grappleTarget = 9;
    w.world.combat().state().drawT = 0.6f;
    w.world.combat().state().drawn = true;
    w.mountBike(12);

    EXPECT_EQ(w.world.bikes().riding(), 12);
    EXPECT_EQ(w.world.bikes().mounts(), 1);
    EXPECT_EQ(other.phase, BikePhase::Parked);
    EXPECT_EQ(other.speed, 0.0f);
    EXPECT_EQ(b.phase, BikePhase::Ride);
    EXPECT_EQ(b.brakeTime, w.anims->bike.brakeRampTime);
    const PlayerState& s = w.world.player().current;
    EXPECT_EQ(s.state, player_state::kVehicle);
    EXPECT_EQ(s.position, kTrackOffset + b.position);
    EXPECT_EQ(s.yaw, 0.5f);
    EXPECT_EQ(s.clip, "motorcycle:motorcycle_idle_foot_down");
    EXPECT_EQ(s.grappleTarget, 0);
    EXPECT_EQ(w.world.combat().state().drawT, 0.0f);
    EXPECT_FALSE(w.world.combat().state().drawn);
    EXPECT_EQ(w.world.cameras().camera().yaw, 0.5f);
    EXPECT_EQ(w.world.cameras().previousCamera().yaw, w.world.cameras().camera().yaw);
}

} // namespace
} // namespace qz::game
