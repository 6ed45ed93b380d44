#pragma once

// The hazards' records: a damaging primitive of an object and a hit the
// player took from one.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::game {

/// A damaging primitive of a placed object or uber section.
struct HazardPrimitive {
    int32_t uid = 0;
    int32_t section = -1;       ///< the uber section, -1 the object's own model
    int32_t bone = 0;           ///< the primitive's segment
    uint8_t shape = 0;          ///< 0 sphere, 1 box, 2 capsule along its local Z
    glm::vec3 size{0.0f};       ///< full box extents
    float radius = 0.0f;
    float length = 0.0f;        ///< capsule length between its cap centres
    float damage = 0.0f;
    bool hurtsWhenStill = false;
    glm::vec3 lastPosition{0.0f};
    bool lastValid = false;
    glm::mat4 local{1.0f};      ///< T(position) x R(rotation) in the segment
    glm::mat4 boneOffset{1.0f}; ///< the segment's rest matrix
    int32_t piece = -1;         ///< index into the piece sources, -1 none
    glm::mat4 world{1.0f};
    bool worldValid = false;
};
/// A hit the player took from an object's hazard primitive.
struct HazardHit {
    int uid = 0;
    float amount = 0.0f;
    std::uint64_t tick = 0;
};

} // namespace qz::game
