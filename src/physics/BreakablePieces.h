#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::physics {

struct ObjectPhysics;

/// One piece of a broken breakable object, handed in every tick. Read only
/// during the call.
struct PieceRequest {
    uint32_t key = 0;                     ///< never 0 nor 0x80000000
    const ObjectPhysics* model = nullptr; ///< null: the piece is ignored
    glm::mat4 transform{1.0f};            ///< model to world, game units
    uint64_t partKey = 0;                 ///< the jointed part it belongs to; 0: none
    glm::vec3 linearVelocity{0.0f};       ///< game units per second
    glm::vec3 angularVelocity{0.0f};      ///< radians per second
    uint32_t parentKey = 0;               ///< the piece it hangs from; 0: none
    glm::vec3 hingePivot{0.0f};           ///< world, game units
    glm::vec3 hingeAxis{0.0f};            ///< normalised by the scene
    float hingeMin = 0.0f;                ///< radians
    float hingeMax = 0.0f;
    bool hingeLimited = false;
};

} // namespace qz::physics
