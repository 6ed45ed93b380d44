#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace qz::game {

class World;

/// What the player stands on or hangs from before the objects move on.
struct CarrierCapture {
    int ground = -1;                          ///< attached piece under the player, -1 none
    glm::mat4 groundTransform{1.0f};          ///< that piece's transform then
    glm::vec3 groundPosition{0.0f};           ///< the player's position then
    int markup = -1;                          ///< the markup he hangs from or climbs, -1 none
    std::optional<glm::mat4> markupTransform; ///< its carrier's transform then
};

/// Probes the ground under the player and takes his carrier markup.
CarrierCapture captureCarrier(World& world);
/// Moves the player with his carrier markup's motion since the capture
/// (turning him with it), else with the ground piece's.
void carryPlayer(World& world, const CarrierCapture& capture);

} // namespace qz::game
