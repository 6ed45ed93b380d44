#pragma once

// A World over one hand-made unit with collision (walls, ceilings, ledges),
// markup and camera records, merged by the World's own rebuild, for the
// camera tests. The player is placed with setPlayerState, which places the
// camera the way every World placement does.

#include "game/world/World.h"

#include "../camera/CameraTestKit.h"
#include "../camera/SphereSweepReference.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace qz::game::camtest {

using testref::addQuad;
using testref::Triangle;

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kDt = 1.0f / 60.0f;

struct Room {
    std::vector<Triangle> triangles;
    std::vector<formats::MarkupItem> markups;
    std::vector<formats::CameraSpline> records;
    glm::vec3 offset{0.0f};
};

struct CameraWorld {
    std::unique_ptr<World> owned = std::make_unique<World>(collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{});
    World& world = *owned;
    std::vector<Triangle> triangles; ///< world space

    explicit CameraWorld(const Room& room = {}) {
        LoadedUnit u;
        u.name = "room";
        u.offset = room.offset;
        u.collision = testref::meshFrom(room.triangles);
        u.collision.groupEnabled = {true};
        u.collision.groupTable = {0};
        u.collision.markups = room.markups;
        u.cameraRecords = room.records;
        world.units().loadedForTest() = {u};
        world.rebuildCollision();
        // The constructor placed the camera at the spawn before the room
        // existed; start from the unplaced camera, so that place() is the
        // first placement (the one that snaps the focus).
        world.cameras().orbitCameraForTest() = OrbitCamera{};
        for (Triangle t : room.triangles) {
            for (glm::vec3& p : t) p += room.offset;
            triangles.push_back(t);
        }
    }

    void place(glm::vec3 at, float playerYaw, float cameraYaw, float cameraPitch = -0.0225f, int state = 0) {
        PlayerState s;
        s.position = at;
        s.yaw = playerYaw;
        s.state = state;
        world.setPlayerState(s, cameraYaw, cameraPitch);
    }

    /// The World tick's camera step.
    void tick(const Actions& actions = {}, float dt = kDt) {
        world.cameras().keepPreviousCamera();
        world.cameras().orbitCameraForTest().recentreStep = 0.0f;
        world.cameras().tick(actions, dt, world.cameraViews());
    }
    void ticks(int n, const Actions& actions = {}) {
        for (int i = 0; i < n; ++i) tick(actions);
    }

    /// The smallest distance of the segment focus -> camera to the room.
    double clearance() const {
        return testref::clearance(triangles, world.cameras().camera().target, world.cameras().camera().position);
    }
};

inline glm::vec3 direction(float yaw, float pitch) {
    return {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
}

/// A wall in the plane x = x0 (y and z within +-half).
inline void wallX(std::vector<Triangle>& t, float x0, float half = 5000.0f) {
    addQuad(t, {x0, -half, -half}, {0.0f, 2.0f * half, 0.0f}, {0.0f, 0.0f, 2.0f * half});
}
/// A wall in the plane y = y0 (x within +-half, z from z0 to z1).
inline void wallY(std::vector<Triangle>& t, float y0, float z0, float z1, float half = 5000.0f) {
    addQuad(t, {-half, y0, z0}, {2.0f * half, 0.0f, 0.0f}, {0.0f, 0.0f, z1 - z0});
}
/// A horizontal quad at height z (x and y within +-half).
inline void ceilingAt(std::vector<Triangle>& t, float z, float half = 5000.0f) {
    addQuad(t, {-half, -half, z}, {2.0f * half, 0.0f, 0.0f}, {0.0f, 2.0f * half, 0.0f});
}

/// A pose of 109 bones: identity but for the translations of bones 1 and 108.
inline std::vector<glm::mat4> pose(glm::vec3 bone1, glm::vec3 bone108) {
    std::vector<glm::mat4> bones(109, glm::mat4(1.0f));
    bones[1][3] = glm::vec4(bone1, 1.0f);
    bones[108][3] = glm::vec4(bone108, 1.0f);
    return bones;
}

} // namespace qz::game::camtest
