// Carrying: while an encumbering object is carried the ground states only
// stand or walk with the carrying clips.
#include "game/world/player/Player.h"

#include "game/world/player/Heading.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace ps = player_state;

bool Player::moveEncumbered(bool jumpPressed, glm::vec2 moveDirection, float dt) {
    PlayerState& s = current;
    const bool carrying = s.encumbered && !jumpPressed;
    const bool clipsThere = findClip("portable_encumbered_idle") && findClip("portable_encumbered_walk");
    if (!s.clip.starts_with("portable_encumbered")) {
        if (!carrying || !clipsThere) return false;
    } else if (!carrying || !clipsThere) {
        switchTo(ps::kIdle, "ng_idle", true);
        return false;
    }
    const bool hasWalkToIdle = findClip("portable_encumbered_walk_to_idle") != nullptr;
    const bool hasIdleToWalk = findClip("portable_encumbered_idle_to_walk") != nullptr;
    const auto once = [this](std::string_view clip) { playClip(clip, false, false, 1.0f); };
    const auto looping = [this](std::string_view clip) { playClip(clip, true, false, 1.0f); };
    if (glm::length(moveDirection) <= 0.1f) {
        s.state = ps::kIdle;
        if (s.clip == "portable_encumbered_idle") {
        } else if (s.clip == "portable_encumbered_walk" || s.clip == "portable_encumbered_idle_to_walk") {
            hasWalkToIdle ? once("portable_encumbered_walk_to_idle") : looping("portable_encumbered_idle");
        } else if (s.clip == "portable_encumbered_walk_to_idle") {
            if (clipDone()) looping("portable_encumbered_idle");
        } else {
            looping("portable_encumbered_idle");
        }
    } else {
        const float pi2 = 2.0f * glm::pi<float>();
        const float r = tuning.walkTurnRate * dt;
        const float heading = std::atan2(moveDirection.y, moveDirection.x);
        s.yaw = std::remainder(s.yaw + std::clamp(std::remainder(heading - s.yaw, pi2), -r, r), pi2);
        s.state = ps::kWalk;
        if (s.clip == "portable_encumbered_walk") {
        } else if (s.clip == "portable_encumbered_idle_to_walk") {
            if (clipDone()) looping("portable_encumbered_walk");
        } else {
            hasIdleToWalk ? once("portable_encumbered_idle_to_walk") : looping("portable_encumbered_walk");
        }
    }
    const glm::vec3 d = rotateByYaw(s.yaw, advanceClip(dt));
    moveGrounded(glm::vec2(d), dt);
    return true;
}

} // namespace qz::game
