#pragma once

#include "collision/CollisionPiece.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::physics {

/// A weight pressing on a jointed part this step: a ray from 40 game units
/// above `position` straight down looks for the part.
struct Load {
    glm::vec3 position{0.0f}; ///< game units
    float mass = 0.0f;        ///< kg
};

/// The player for this step; the scene's capsule follows him.
struct Actor {
    glm::vec3 position{0.0f}; ///< his feet, game units
    float radius = 0.0f;      ///< game units
    float height = 0.0f;      ///< game units
    float mass = 0.0f;        ///< kg
};

/// Water current at a point: user pointer, x, y, height (game units) →
/// the game's current there, game units per second; buoyancy takes it
/// divided by 30 and by 280 as the fluid's velocity.
using FlowFunction = glm::vec3 (*)(void* user, float x, float y, float z);

/// A box of water for buoyancy.
struct WaterVolume {
    glm::vec3 centre{0.0f};   ///< game units
    float halfLength = 0.0f;  ///< along (directionX, directionY), game units
    float halfWidth = 0.0f;   ///< along the direction turned a quarter turn
    float halfHeight = 0.0f;
    float directionX = 1.0f;  ///< unit horizontal direction of the length axis
    float directionY = 0.0f;
    float surfaceHeight = 0.0f; ///< game units
    FlowFunction flow = nullptr; ///< null: still water
    void* user = nullptr;        ///< passed to flow
};

/// The collision meshes of one jointed part, by the part's key.
struct PartMeshes {
    uint64_t key = 0;
    std::span<const collision::CollisionPiece> pieces;
};

/// One loaded level unit. The caller keeps the mesh alive while the unit is
/// listed.
struct UnitMeshRequest {
    std::string name;
    const collision::CollisionMesh* mesh = nullptr;
    glm::vec3 offset{0.0f}; ///< the unit's placement, game units
};

} // namespace qz::physics
