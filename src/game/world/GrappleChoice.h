#pragma once

// The choice of the grapple point offered to the player: the candidates'
// measures and the passes that pick one of them.

#include "game/world/player/grapple/GrapplePoint.h"

#include <span>

namespace qz::game {

/// One grapple point as the choice measures it (not kept).
struct GrappleCandidate {
    GrapplePoint point;        ///< position in world space
    float distance = 0.0f;     ///< from the eye point, units
    float facingAngle = 0.0f;  ///< between the player's facing and the point, horizontally, radians
    float viewAngle = 0.0f;    ///< between the camera's view and the point, radians
    float elevation = 0.0f;    ///< of the point above the eye, radians
    bool inRange = false;      ///< the point's range reaches it from the grapple origin
};

/// The angle between `a` and `b`: acos of the normalised dot product
/// clamped to [-1, 1]; 0 when either has zero length.
float angleBetween(glm::vec3 a, glm::vec3 b);

/// The candidate the six passes choose (the first pass that finds one
/// takes its smallest view angle, the earlier on a tie); -1 when none.
int chooseGrappleCandidate(std::span<const GrappleCandidate> candidates);

} // namespace qz::game
