#pragma once

#include "collision/CollisionHit.h"

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::collision {

struct CollisionMesh;

/// A capsule sweep in progress: a segment a..b of `radius` moved by
/// `motion`, with the earliest contact found so far.
struct SweepQuery {
    uint8_t mask = 0;           ///< category mask of the face filter
    glm::vec3 a{0.0f};          ///< first end point of the capsule's axis at time 0
    glm::vec3 b{0.0f};          ///< second end point (equal to a for a sphere)
    glm::vec3 motion{0.0f};     ///< displacement over the whole sweep (time 0 to 1)
    float radius = 0.0f;        ///< capsule radius, same units as the points
    CollisionHit result;        ///< earliest contact so far; distance is the time 0 to 1
};

/// Largest gap between capsule and face that counts as touching.
constexpr float kSweepTouchGap = 0.001f;

/// Distance evaluations at most per face of one sweep.
constexpr int kSweepStepBudget = 64;

/// Conservative advancement of the query's capsule against one face of
/// `mesh` (which the caller has passed through the face filter). Records the
/// contact in `query.result` when the face is touched strictly earlier than
/// the contact held there; the face's time does not depend on that contact,
/// which only ends the advancement early once the face cannot beat it.
void sweepCapsuleFace(const CollisionMesh& mesh, SweepQuery& query, uint32_t face);

} // namespace qz::collision
