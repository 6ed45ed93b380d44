#pragma once

#include "collision/CollisionHit.h"
#include "collision/CollisionMesh.h"
#include "game/camera/CameraProfile.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>

namespace qz::game {

// The collision queries that keep the orbit camera out of walls. Every
// query tests the mesh's own faces and then its attached pieces.

/// Collision categories the camera probes test.
inline constexpr uint8_t kCameraMask = 162;
/// Radius of the camera's probe sphere, units.
inline constexpr float kCameraProbeRadius = 13.91f;

/// A sphere (a capsule with both ends at `from`) of the probe radius moved
/// by `motion`: the mesh's faces, then its pieces (the earlier hit wins);
/// `distance` is the time of impact 0 ... 1.
collision::CollisionHit sweepCameraSphere(const collision::CollisionMesh& mesh, glm::vec3 from, glm::vec3 motion);

/// The camera point for the close profiles: the wanted point `wanted`
/// pulled in along the line from `focus` to the first contact of a probe
/// sphere swept from 10 units out, but never closer than 97.98 to the focus
/// unless the wanted point already is.
glm::vec3 cameraSphereClip(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 wanted);

/// A clear rotation of the camera about the focus.
struct ClearRotation {
    glm::vec3 point{0.0f};
    float distance = 0.0f; ///< |point - reference|; 3.4028235e38 when none was found
};

/// Bisects the angle 0 ... maxAngleDeg about the unit `axis` through
/// `focus` for the smallest turn of `offset` whose probe sweep from the
/// focus is free, in `steps` halvings; `reference` with the largest float
/// distance when no probed angle was free.
ClearRotation findClearRotation(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 offset,
                                glm::vec3 reference, int steps, glm::vec3 axis, float maxAngleDeg);

/// The obstruction step for a wanted point `wanted` (the markup hold is the
/// caller's): the sphere clip for CameraSweep::Sphere; for CameraSweep::Full
/// the swept contact, the thin ray when the contact is right at the focus,
/// and the search for a clear rotation (the side preferred by where
/// `orbitPosition` stands) when 10 units or more were lost.
glm::vec3 resolveObstruction(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 wanted,
                             glm::vec3 orbitPosition, CameraSweep sweep);

/// The range ray of the profiles that have one: the distance the camera at
/// `camera` may keep from `focus` along their line, reach max(profile
/// distance, current distance), at least 300; empty when the camera is
/// within that limit (or within 0.001 of the focus).
std::optional<float> rangeLimit(const collision::CollisionMesh& mesh, glm::vec3 focus, glm::vec3 camera,
                                float profileDistance);

} // namespace qz::game
