#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::physics {

struct RagdollDesc;

/// One wanted ragdoll. The arrays are read only during the call.
struct RagdollRequest {
    int32_t key = 0;                      ///< the character's uid; the smallest int32 is reserved
    const RagdollDesc* desc = nullptr;    ///< null: no ragdoll
    const glm::vec3* jointPositions = nullptr; ///< skeleton bones in the rest pose, game units
    size_t jointCount = 0;
    const glm::mat4* boneMatrices = nullptr;   ///< current world matrix per ragdoll bone
    size_t boneMatrixCount = 0;
    const glm::vec3* velocities = nullptr;     ///< per ragdoll bone, game units per second; missing ones are zero
    size_t velocityCount = 0;
    glm::vec3 impulsePoint{0.0f};         ///< game units
    glm::vec3 impulse{0.0f};              ///< all zero: none
};

/// A ragdoll's bones as the last step left them.
struct RagdollPose {
    std::vector<glm::mat4> bones; ///< world matrix per bone, game units
    bool settled = false;         ///< every bone asleep
};

} // namespace qz::physics
