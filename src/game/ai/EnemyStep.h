#pragma once

// What one enemy's step of the tick passes between perception, the mode
// step and the body movement.

#include "collision/CollisionMesh.h"
#include "game/ai/Shot.h"
#include "game/ai/Target.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <span>
#include <vector>

namespace qz::game::ai {

struct EnemyStep {
    const collision::CollisionMesh& mesh;
    std::span<const WaterBox> water;
    const Target& target;
    const DamageCallback& damage;
    std::vector<Shot>& shots;
    float dt = 0.0f;          ///< seconds
    bool swimmer = false;     ///< free mover whose run clip is a swim clip
    bool sees = false;        ///< the target was seen this tick
    glm::vec3 aim{0.0f};      ///< the target's aim point (0.85 of its height)
    glm::vec3 centre{0.0f};   ///< the enemy's centre (half its height)
    float range = 0.0f;       ///< XY distance; 3D centre to aim point for free movers
    float gap = 0.0f;         ///< distance between the two bodies' vertical extents
    glm::vec2 ground{0.0f};   ///< the tick's ground motion
    glm::vec3 free{0.0f};     ///< the tick's free motion (free movers)
    bool still = false;       ///< the mode step keeps the body where it is
    bool noBody = false;      ///< cling and crawl: the body movement is skipped

    /// The mode step holds the body still this tick.
    void stand() {
        still = true;
        ground = glm::vec2(0.0f);
        free = glm::vec3(0.0f);
    }
};

/// |atan2(to - from) - yaw| wrapped into [-pi, pi): 0..pi.
float angleTo(glm::vec2 from, float yaw, glm::vec2 to);

/// The horizontal distance between two points.
inline float xyDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a) - glm::vec2(b)); }

} // namespace qz::game::ai
