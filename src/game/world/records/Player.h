#pragma once

// The player inside the world: the movement record with the pointers the
// movement code works on. The movement machine itself (the 45 states,
// traversal, swimming, riding) is the player movement code's; until it is
// built its operations are the seams of PlayerSeams, the record's base.

#include "game/world/records/PlayerState.h"
#include "game/world/seams/PlayerSeams.h"

#include <glm/vec2.hpp>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::game {

struct AnimLibrary;

/// The player inside the world. It keeps pointers to the world's merged
/// collision and animation library, so it lives inside the World only.
class Player : public PlayerSeams {
public:
    Player(const collision::CollisionMesh* collision, const AnimLibrary* anims, Tuning tuning)
        : collision(collision), anims(anims), tuning(tuning) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    /// Resets the movement record to its defaults, places the player at
    /// (xy, z) facing `yaw` and raises the reset flag. Dropping it onto the
    /// collision and starting the idle clip are the movement code's
    /// (`settleAfterReset`).
    void resetAt(glm::vec2 xy, float z, float yaw) {
        state = PlayerState{};
        state.position = {xy, z};
        state.yaw = yaw;
        resetFlag = true;
        settleAfterReset();
    }

    const collision::CollisionMesh* collision; ///< the World's merged collision
    const AnimLibrary* anims;                  ///< the World's animation library
    Tuning tuning;
    PlayerState state;
    double worldTime = 0.0; ///< seconds, ticks / 60 before each step
    float cameraYaw = 0.0f;
    float cameraPitch = 0.0f;
    bool resetFlag = false; ///< raised by resetAt, read and cleared by the tick
};

} // namespace qz::game
