#pragma once

// How a torn-apart enemy's chunk pieces start: each piece sits between two
// bones of the pose and flies off with the motion those bones had.

#include "game/ai/EnemyType.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace qz::game {

/// The start of one chunk piece, world space.
struct ChunkStart {
    glm::mat4 transform{1.0f};      ///< the piece model's placement, game units
    glm::vec3 linearVelocity{0.0f}; ///< game units per second
    glm::vec3 angularVelocity{0.0f}; ///< radians per second
};

/// The start of `piece` of `type`'s chunk set: `body` the enemy's body
/// transform, `now` and `before` its model-space bones of this and of the
/// previous tick (same count, at least one), `hitDirection` the killing hit's
/// direction. `model` is the piece's chunk model.
ChunkStart chunkStart(const ai::EnemyType& type, const ai::ChunkPiece& piece, const physics::ObjectPhysics& model,
                      const glm::mat4& body, const std::vector<glm::mat4>& now, const std::vector<glm::mat4>& before,
                      glm::vec3 hitDirection);

} // namespace qz::game
