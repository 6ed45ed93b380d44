#pragma once

// A World over one unit "track" (offset kTrackOffset) whose ground the test
// chooses, with an animation library that holds a ride description, the
// mount and dismount clips and the rider's idle clip.

#include "game/anim/AnimLibrary.h"
#include "scene/UnitLevel.h"
#include "game/world/World.h"
#include "game/world/tick/ScriptWorld.h"
#include "support/collision/CollisionMeshes.h"
#include "formats/ObjectList.h"

#include <array>
#include <memory>
#include <vector>

namespace qz::game::test {

using Triangle = std::array<glm::vec3, 3>;

inline constexpr glm::vec3 kTrackOffset{100.0f, -50.0f, 10.0f};

/// A square of half size `h` at height z (unit space), facing up.
inline std::vector<Triangle> floorAt(float z, float h = 5000.0f) {
    return {Triangle{glm::vec3(-h, -h, z), glm::vec3(h, -h, z), glm::vec3(h, h, z)},
            Triangle{glm::vec3(-h, -h, z), glm::vec3(h, h, z), glm::vec3(-h, h, z)}};
}

/// A clip of `frames` frames of 1/30 s whose root translation runs
/// linearly from `from` (frame 0) to `to` (the last frame).
inline anim::Clip rootLine(uint16_t frames, glm::vec3 from, glm::vec3 to) {
    anim::Clip c;
    c.frameCount = frames;
    c.frameTicks = 100;
    c.tracks.resize(1);
    for (int k = 0; k < 3; ++k)
        for (uint16_t i = 0; i < frames; ++i)
            c.tracks[0].channels[size_t(6 + k)].push_back(from[k] + (to[k] - from[k]) * float(i) / float(frames - 1));
    return c;
}

/// The ride tuning the tests use: round numbers, donuts allowed.
inline BikeDescription rideDescription() {
    BikeDescription d = builtInBikeDescription();
    d.topSpeed = 5000.0f;
    d.slowSpeed = 250.0f;
    d.steerFadeStart = 0.2f;
    d.maxSteerSlow = 0.5f;
    d.maxSteerFast = 0.1f;
    d.steerRateSlow = 2.0f;
    d.steerRateFast = 1.0f;
    d.brakeRampTime = 0.5f;
    d.handBrakeRampTime = 0.25f;
    d.idleRpm = 1000.0f;
    d.maxRpm = 18000.0f;
    d.reverseDelay = 0.5f;
    d.launchRpmStart = 4000.0f;
    d.launchRpmEnd = 9000.0f;
    d.launchChargeTime = 1.0f;
    d.launchDuration = 0.8f;
    d.launchBoost = 2.0f;
    d.rideLean = 0.4f;
    d.rideLeanSpeed = 0.5f;
    d.airControl1 = 3.0f;
    d.airControl2 = 5.0f;
    d.stuntFlags = 1;
    d.powerslideMinSpeed = 1500.0f;
    d.powerslideLean = 0.3f;
    d.powerslideBrakeRampTime = 0.5f;
    d.powerslidePush = {100.0f, 200.0f, 300.0f};
    d.powerslideRiseTime = 0.2f;
    d.powerslideHoldTime = 0.3f;
    d.powerslideFadeTime = 0.5f;
    d.donutPush = 400.0f;
    d.donutPushRampTime = 0.5f;
    d.donutLean = 0.2f;
    d.burnoutSpinUpTime = 0.5f;
    d.burnoutSpinRate = 20.0f;
    d.dropHeight1 = 200.0f;
    d.dropHeight2 = 600.0f;
    d.dropHeight3 = 1200.0f;
    d.dropDamage1 = 50.0f;
    d.dropDamage2 = 250.0f;
    d.dropDamage3 = 850.0f;
    // A steering front wheel (0) and the driven rear wheel (1).
    d.wheels = {BikeWheel{.flags = 1}, BikeWheel{}};
    return d;
}

struct BikeWorld {
    std::unique_ptr<AnimLibrary> anims = std::make_unique<AnimLibrary>();
    std::unique_ptr<World> owned;
    World& world;

    explicit BikeWorld(const std::vector<Triangle>& ground = floorAt(0.0f), bool clips = true)
        : owned(makeWorld(*anims, ground, clips)), world(*owned) {}

    /// Script objects of one script unit "u1" at these uids and world
    /// positions (object list: 1 "lamp", 2 "crate").
    void scriptObjects(const std::vector<std::pair<int32_t, glm::vec3>>& placed) {
        const std::string list = testkit::writeObjectList({{1, "lamp"}, {2, "crate"}});
        testkit::writeArchive(dir / "bigfile.000", {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        std::vector<sa::UnitIntro> intros;
        for (const auto& [uid, at] : placed) intros.push_back(scriptIntro(uid, 2, at));
        unitDrm = std::make_shared<const vrx::Drm>(vrx::parseDrm(sa::writeScriptUnit(scriptUnit(intros))));
        script::UnitRef ref;
        ref.name = "u1";
        ref.drm = unitDrm;
        ref.level = std::make_shared<const qz::formats::Level>(qz::scene::loadUnitLevel(*ref.drm));
        ref.objectNames = std::make_shared<const qz::formats::ObjectNames>(*qz::formats::readObjectList(*archive));
        world.script().syncUnits({ref});
    }

    /// Adds a parked bike `uid` at unit position `at` heading `yaw`.
    Bike& park(int uid, glm::vec3 at, float yaw = 0.0f) {
        Bike b;
        b.uid = uid;
        b.unit = "track";
        b.position = at;
        b.yaw = b.prevYaw = yaw;
        b.prevPosition = kTrackOffset + at;
        return world.bikes().bikeForTest(uid) = b;
    }

    /// What the bikes read of this world.
    BikeView view() const { return world.bikeView(); }
    /// The bikes' step with `actions`, as the tick runs it.
    bool tickBikes(const Actions& actions, float dt) {
        return world.bikes().tickBikes(actions, dt, world.bikeView(), world.bikeRider(), world.bikeHost());
    }
    /// The script's placement of bike `bikeUid` at object `instanceUid`.
    void placeBike(int bikeUid, uint32_t instanceUid, int marker) {
        world.bikes().placeBike(bikeUid, instanceUid, marker, world.bikeView(), world.player().current, world.bikeHost());
    }
    /// The script's mount of bike `uid`.
    void mountBike(int uid) {
        std::vector<std::string> notes;
        world.bikes().mountBike(uid, world.bikeView(), world.bikeRider(), world.bikeHost(), notes);
        world.outbox().addWarnings(std::move(notes));
    }
    /// The ridden bike takes the physics vehicle's state `v`.
    void takeVehicleState(const physics::VehicleState& v, float dt) {
        world.bikes().takeVehicleState(v, dt, world.bikeView(), world.bikeRider(), world.bikeHost(), world.combat().damageables());
    }

private:
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    std::shared_ptr<const vrx::Drm> unitDrm;

    static std::unique_ptr<World> makeWorld(AnimLibrary& anims, const std::vector<Triangle>& ground, bool clips) {
        anims.bike = rideDescription();
        if (clips) {
            // The mount brings the rider from 120 at the bike's left (its
            // local +x) onto the seat; the dismount takes the rider back.
            anims.clips["motorcycle:motorcycle_mount_cycle"] = rootLine(30, glm::vec3(0.0f), {-120.0f, 0.0f, 0.0f});
            anims.clips["motorcycle:motorcycle_dismount_cycle"] = rootLine(30, glm::vec3(0.0f), {120.0f, 0.0f, 0.0f});
        }
        auto w = std::make_unique<World>(collision::CollisionMesh{}, &anims, Spawn{}, PlayerTuning{});
        LoadedUnit u;
        u.name = "track";
        u.offset = kTrackOffset;
        u.collision = testkit::meshOf(std::span<const Triangle>(ground));
        u.collision.groupEnabled = {true};
        u.collision.groupTable = {0};
        w->units().loadedForTest() = {u};
        w->rebuildCollision();
        w->units().setPlayerUnit("track");
        return w;
    }
};

} // namespace qz::game::test
