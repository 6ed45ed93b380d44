#pragma once

// The player's movement record as the world holds it: the per-tick state,
// the button records and the tuning. The movement machine itself is the
// player movement code's (seams/PlayerSeams.h until it is built).

#include "game/playerstate/PlayerStateKind.h"

#include <glm/vec3.hpp>

#include <string>

namespace qz::game {

/// One of the four buttons the movement code tracks (jump, interact, drop,
/// grapple).
struct ButtonState {
    bool down = false;     ///< the button's action is set in this tick
    bool changed = false;  ///< `down` differs from the previous tick
    float heldTime = 0.0f; ///< seconds since `down` last changed
    float buffer = 0.0f;   ///< seconds a press stays buffered, counting down to 0

    friend bool operator==(const ButtonState&, const ButtonState&) = default;
};

/// The player's copyable per-tick state; a default-constructed one is the
/// state a unit entry resets to. Positions world space, angles radians.
struct PlayerState {
    int state = player_state::kIdle; ///< one of the 45 movement states
    glm::vec3 position{0.0f};
    float yaw = 0.0f;          ///< heading of the facing direction
    float pitch = 0.0f;        ///< the values transform::worldMatrix takes
    float roll = 0.0f;
    glm::vec3 velocity{0.0f};
    std::string clip;          ///< the clip playing now
    int waterVolume = -1;      ///< water volume the player is in, -1 none
    int markupAttachment = -1; ///< markup item the player is attached to, -1 none
    /// Merged-markup index of the item the hang, shimmy, climb-up and
    /// similar states hold, -1 none; valid until the next unit-set rebuild.
    int markupHang = -1;
    int markupClimb = -1;      ///< the same for the climb state
    int markupSegment = 0;     ///< segment of the held item the player is on
    float markupDistance = 0.0f; ///< distance along that segment, units
    int grappleUid = 0;        ///< grapple target object, 0 none
    glm::vec3 grapplePoint{0.0f};
    int grappleKind = 0;
    int grappleValue = 0;      ///< the target's fourth value
    float ropeLength = 0.0f;
    float swing = 0.0f;
    float rappel = 0.0f;
    bool carryLock = false;    ///< must not take a carrier's momentum
    double clipTime = 0.0;     ///< seconds into `clip`
    float clipSpeed = 1.0f;    ///< playback rate of `clip`
    bool clipLoop = true;      ///< `clip` loops
    int attachSegment = 0;     ///< segment of the `markupHang` item (points i and i + 1)
    float attachParam = 0.0f;  ///< distance along that segment
    float attachDir = 1.0f;    ///< side or travel sign on the item, +1 or -1
    bool runningJump = false;  ///< the pending jump is a running jump
    float grabCooldown = 0.0f; ///< seconds during which no grab is tried
    float bodyPitch = 0.0f;    ///< pitch of the player model
    float fallStartZ = 0.0f;   ///< z where the current fall or jump started
    ButtonState jumpButton;
    ButtonState interactButton;
    ButtonState dropButton;
    ButtonState grappleButton;

    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

/// The player movement tuning; its values belong to the movement code.
struct Tuning {
    float playerRadius = 0.0f; ///< world units
    float playerHeight = 0.0f; ///< world units
};

/// A grapple target the movement code offers to the grapple button.
struct GrappleTarget {
    int uid = 0;
    glm::vec3 point{0.0f}; ///< world space
    int kind = 0;          ///< 3: the object is pulled towards the player
    int value = 0;         ///< the target's fourth value
};

} // namespace qz::game
