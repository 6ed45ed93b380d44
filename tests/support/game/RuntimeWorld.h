#pragma once

// A World in the middle of play for the tests, benchmark and fuzz target of
// the world's "runtime" snapshot part: two loaded units ("room", with a
// ledge, two water volumes and two camera records; "hall", with two
// items), an object-carried markup item, a small animation library, and
// every member the part saves given a distinctive value, with a spline
// camera flying part of its path. Header-only: the programs that use it
// link the world library.
//
// Values are chosen so that a save and load round trip is exact: the units'
// offsets are integers no larger than half the positions they are added to,
// so subtracting and adding them back loses no bit.

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qz::testkit {

class RuntimeWorld {
public:
    static constexpr size_t kHairPoints = 3;
    static constexpr size_t kBones = 3;
    static constexpr int kObjectUid = 77;

    /// The two units loaded and merged; the hair and bones sized, nothing
    /// else set (a World just entered). `played` gives it the state of a
    /// game in progress.
    explicit RuntimeWorld(bool played = true) {
        for (const char* name : {"ng_idle", "ng_run", "ng_swim"}) library.clips[name] = anim::Clip{};
        world = std::make_unique<game::World>(collision::CollisionMesh{}, &library, game::Spawn{}, game::PlayerTuning{});
        game::World& w = *world;
        w.units().loadedForTest() = {room(), hall()};
        w.rebuildCollision();
        w.markup().setCarriedForTest({kObjectUid, 1}, int(w.units().collision().markups.size()));
        game::PlayerState state;
        state.position = {1100.0f, -600.0f, 300.0f};
        w.setPlayerState(state, 0.5f, -0.25f);
        game::HairSim& hair = w.pose().hairForTest();
        hair.positions.assign(kHairPoints, glm::vec3(0.0f));
        hair.previousPositions = hair.previousTargets = hair.positions;
        w.pose().playerBonesForTest().assign(kBones, glm::mat4(1.0f));
        w.pose().previousPlayerBonesForTest() = w.pose().playerBonesForTest();
        if (played) play();
    }
    RuntimeWorld(const RuntimeWorld&) = delete;
    RuntimeWorld& operator=(const RuntimeWorld&) = delete;

    /// The merged index of item `index` of loaded unit `unit` (0 room, 1 hall).
    int markup(size_t unit, int index) const { return int(world->units().loaded()[unit].markupBase) + index; }

    game::AnimLibrary library;
    std::unique_ptr<game::World> world;
    /// The still level of a loaded volume no modifier touched: its box
    /// top 300 plus the room's origin z 256.
    static constexpr float kUnmodifiedTop = 556.0f;
    /// The live water volumes' tops (a modifier rewrites them), by id.
    std::map<int, float> waterTops() const {
        std::map<int, float> tops;
        for (const formats::MarkupItem& m : world->units().collision().markups)
            if (m.kind == 10 && m.points.size() > 1) tops[int(m.id)] = m.points[1].z;
        return tops;
    }

private:
    static formats::CameraSplineSegment key(glm::vec3 at, glm::vec3 tangent, float time) {
        formats::CameraSplineSegment k;
        k.start = at;
        k.end = tangent;
        k.value = time;
        return k;
    }

    static formats::MarkupItem item(uint8_t kind, int16_t id, size_t points) {
        formats::MarkupItem m;
        m.kind = kind;
        m.id = id;
        for (size_t i = 0; i < points; ++i) m.points.push_back({100.0f * float(i) + 2000.0f, 600.0f, 300.0f});
        return m;
    }

    static game::LoadedUnit room() {
        game::LoadedUnit u;
        u.name = "room";
        u.offset = {1024.0f, -512.0f, 256.0f};
        u.collision.markups = {item(1, 3, 2), item(10, 5, 17), item(10, 6, 17)};
        // Record 0: a path with a target track stretched to the path; an
        // event on the second path key. Record 1: a path alone.
        formats::CameraSpline a;
        a.position = {10.0f, 0.0f, 0.0f};
        a.value76 = 40.0f;
        a.mainSegments.mode = 1;
        a.mainSegments.segments = {key({0, 0, 500}, {100, 0, 0}, 0.0f), key({100, 0, 500}, {100, 0, 0}, 1.0f),
                                   key({200, 0, 500}, {100, 0, 0}, 2.0f)};
        a.mainSegments.segments[1].events = {{5, 0, 0.0f, 0.0f}, {6, 1, 0.5f, 0.0f}};
        a.secondSegments.emplace();
        a.secondSegments->mode = 1;
        a.secondSegments->segments = {key({0, 900, 500}, {0, 0, 0}, 0.0f), key({0, 900, 600}, {0, 0, 0}, 4.0f)};
        a.flag93 = true;
        formats::CameraSpline b = a;
        b.secondSegments.reset();
        b.flag93 = false;
        u.cameraRecords = {a, b};
        return u;
    }

    static game::LoadedUnit hall() {
        game::LoadedUnit u;
        u.name = "hall";
        u.offset = {0.0f, 4096.0f, 0.0f};
        u.collision.markups = {item(1, 1, 2), item(14, 2, 2)};
        return u;
    }

    void play() {
        game::World& w = *world;
        requireStarted(w.cameras().startSplineCamera("room", 0, -3, w.cameraViews().spline));
        for (int i = 0; i < 80; ++i)
            w.cameras().tickSplineCamera(1.0f / 60.0f, w.cameraViews().spline);

        w.cameras().cameraForTest() = {{1234.5f, -600.25f, 900.0f},
                                       {1300.0f, -500.0f, 800.0f},
                                       0.1f,
                                       -1.0f / 3.0f,
                                       {0.0f, 0.6f, 0.8f},
                                       55.5f,
                                       0.0f};
        w.cameras().previousCameraForTest() = w.cameras().camera();
        w.cameras().setBlendForTest(
            {{1.5f, 2.5f, 3.5f}, {4.0f, 5.0f, 6.0f}, 0.7f, 0.2f, {0.0f, 0.0f, 1.0f}, 48.0f, 0.0f}, 0.125f);

        game::OrbitCamera& o = w.cameras().orbitCameraForTest();
        o.focus = {1100.0f, -590.0f, 440.0f};
        o.focusValid = true;
        o.orbitPosition = {1500.0f, -900.0f, 700.0f};
        o.orbitDistance = 1264.22f;
        o.distanceSpeed = 321.0f;
        o.orbitValid = true;
        o.lastYaw = 2.9f;
        o.lastPitch = -0.3f;
        o.fromProfile = {{0.0f, 63.21f, 316.06f}, 3.16f, 126.42f, 252.84f, 1.5707964f, -0.9599311f, 0.9599311f};
        o.profile = {{0.0f, 0.0f, 142.23f}, 3.16f, 126.42f, 252.84f, 3.1415927f, -1.2f, 0.7f};
        o.profileId = 11;
        o.profileTime = 0.75f;
        o.idleTime = 12.0f;
        for (size_t i = 0; i < o.speedHistory.size(); ++i) o.speedHistory[i] = 0.1f * float(i + 1);
        o.yawChannel = {15, 11, 1.25f, -0.5f, -1.0f, 1.0f, 0.125f};
        o.pitchChannel = {16, -1, 0.25f, 0.5f, 0.0f, -1.0f, 0.25f};
        o.lastProgress = 0.4f;
        o.lastPlayerPosition = {1100.0f, -600.0f, 300.0f};
        o.anchor = {50.0f, 4100.0f, 20.0f};
        o.anchorMarkup = markup(1, 1);
        o.recentreStep = 0.0f;

        game::HairSim& hair = w.pose().hairForTest();
        for (size_t i = 0; i < kHairPoints; ++i) {
            hair.positions[i] = {float(i), 1.0f / 3.0f, 10.0f};
            hair.previousPositions[i] = {float(i), 0.1f, 11.0f};
            hair.previousTargets[i] = {float(i), -0.2f, 12.0f};
        }
        std::vector<glm::mat4>& bones = w.pose().playerBonesForTest();
        for (size_t m = 0; m < kBones; ++m)
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) bones[m][c][r] = float(m) + 0.1f * float(c) + 0.01f * float(r);
        w.pose().previousPlayerBonesForTest() = bones;
        w.pose().playerAnimForTest().entries = {
            {library.findClip("ng_run"), 1.0 / 3.0, 0.5f, 1.0f, 0.1f, true, false, nullptr, 0.25f, true},
            {nullptr, 2.5, 0.0f, 1.5f, -1.0f, false, true, library.findClip("ng_swim"), 0.75f, false}};
        w.pose().setAimTimeForTest(0.1);
        w.units().setPlayerUnit("room");
        w.water().restoreBreath(0.3f, true);
        w.joints().restore({.lower = {{4, -0.5f}, {9, -1.0f / 3.0f}}, .upper = {{4, 0.5f}, {12, 2.0f}}, .limitsOff = {9, 31}});
        w.water().levelsForTest().modifiers[5] = {-120.5f, 0.25f, 0.5f, -2, 300, 0.1f, {1.0f, 2.0f, 3.0f}, {-4.0f, -5.0f, -6.0f}};
        w.water().levelsForTest().modifiers[9] = {10.0f, 0.0f, 0.0f, 0, 0, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        w.water().levelsForTest().damage[2] = {25.0f, 30.0f};
        w.water().levelsForTest().damage[7] = {0.1f, 1.5f};
        w.bodies().recordRebuild(0, w.bodies().activeObjectCount(), w.bodies().attachmentCount());
    }

    // The fixture is used outside GoogleTest too (benchmark, fuzz target).
    static void requireStarted(bool started) {
        if (!started) std::abort();
    }
};

} // namespace qz::testkit
