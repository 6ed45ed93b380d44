#pragma once

#include <glm/vec3.hpp>

#include <optional>

namespace qz::game {

/// The distance along a ray (origin `origin`, unit direction `direction`)
/// at which it enters the upright capsule standing on `foot` with radius
/// `radius` and height `height` (world units; the upper centre sits at
/// max(height - radius, radius) above the foot), when that distance lies in
/// 0..`maximum`. A ray that starts inside a part only leaves it and gives
/// no hit from that part.
std::optional<float> rayCapsuleHit(glm::vec3 origin, glm::vec3 direction, float maximum, glm::vec3 foot, float radius,
                                   float height);

} // namespace qz::game
