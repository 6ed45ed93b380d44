#pragma once

// What the cameras read of the other parts of the world, handed in by the
// tick: read-only views, built afresh for each call.

#include "collision/CollisionMesh.h"
#include "game/world/player/PlayerState.h"
#include "game/world/units/LoadedUnit.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <optional>
#include <span>

namespace qz::game {

/// The bike the player rides, as the orbit camera follows it.
struct RiddenBike {
    bool riding = false; ///< in the ride phase (not mounting or parking)
    float yaw = 0.0f;    ///< radians about +Z
    float speed = 0.0f;  ///< units per second, forward positive
};

/// What the orbit camera reads: the player, the previous tick's bones, the
/// merged collision and markup, the ridden bike and the weapons' aim mode.
struct OrbitView {
    const PlayerState& player;                 ///< this tick's movement state
    std::span<const glm::mat4> bones;          ///< model-space bone matrices of the last pose
    const collision::CollisionMesh& collision; ///< the merged collision and markup of the loaded units
    std::optional<RiddenBike> bike;            ///< empty when the player rides none
    bool manualAim = false;                    ///< the weapons aim freely
};

/// What the spline cameras read: the loaded units (their names, offsets
/// and camera records) and where the player stands; and whom they tell
/// that a path is done.
struct SplineView {
    std::span<const LoadedUnit> units; ///< the loaded set, in load order
    glm::vec3 playerPosition{0.0f};    ///< units, world space
    /// Tells the scripts that the active spline camera's path is done, with
    /// the camera's mode; the handlers may start or end spline cameras.
    std::function<void(int mode)> pathDone;
};

/// Everything a camera step reads.
struct CameraViews {
    OrbitView orbit;
    SplineView spline;
};

} // namespace qz::game
