#pragma once

// The player's movement record as the world holds it: the per-tick state
// and the button records. The record holds no pointers, so the world's
// previous-tick copy is a plain value copy.

#include "game/playerstate/PlayerStateKind.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace qz::game {

/// One of the four buttons the movement code tracks (jump, interact, drop,
/// grapple).
struct ButtonState {
    bool down = false;     ///< the button's action is set in this tick
    bool changed = false;  ///< `down` differs from the previous tick
    float heldTime = 0.0f; ///< seconds since `down` last changed (0 in the tick of the change)
    float buffer = 0.0f;   ///< seconds a press stays buffered, counting down to 0

    friend bool operator==(const ButtonState&, const ButtonState&) = default;
};

/// The far-ledge attachment of a vault across an obstacle.
struct HurdleLedge {
    int32_t markup = -1;  ///< markup index of the ledge, -1 none
    int32_t segment = 0;  ///< segment of that ledge (points i and i + 1)
    float param = 0.0f;   ///< horizontal distance along the segment, units
    float side = 1.0f;    ///< side sign, +1 or -1

    friend bool operator==(const HurdleLedge&, const HurdleLedge&) = default;
};

/// The balance state of the balance beam; all zero when cleared. Counts are
/// frames of 1/30 s.
struct BeamBalance {
    float unbalanceFrames = 0.0f; ///< frames the stick has pushed sideways while walking
    bool balancing = false;       ///< the about-to-fall phase runs
    float graceFrames = 0.0f;     ///< frames left before the stick drives the lean
    float leanFrames = 0.0f;      ///< frames the lean has been driven since the last reset
    float centredFrames = 0.0f;   ///< frames the stick has been centred or has switched sides
    float driftFrames = 0.0f;     ///< frames since the stick last came back toward the facing
    float fullLeanFrames = 0.0f;  ///< frames at full lean
    float totalFrames = 0.0f;     ///< frames since the phase started
    float lastReversal = 0.0f;    ///< `totalFrames` at the last reversal of the stick's rotation
    float reversalPeriod = 0.0f;  ///< smoothed frames between reversals
    float lastStickAngle = 0.0f;  ///< radians: the stick's angle from the facing at the last sample
    float stickAngle = 0.0f;      ///< radians: the stick's world angle, kept while the stick is centred
    float lean = 0.0f;            ///< -1 (left) .. 1 (right)
    float leanDrive = 0.0f;       ///< the signed drive of the last tick
    uint8_t leanSide = 0;         ///< 0 none, 1 left, 2 right
    uint8_t rotationSide = 0;     ///< 1 or 2: the way the stick turned at the last sample
    bool willFall = false;        ///< the player falls off this tick

    friend bool operator==(const BeamBalance&, const BeamBalance&) = default;
};

/// The player's copyable per-tick state; a default-constructed one is the
/// state of a reset player. Positions world space (z up, units), angles
/// radians, times seconds, velocities units per second.
struct PlayerState {
    int32_t state = player_state::kIdle; ///< one of the 45 movement states
    glm::vec3 position{0.0f};            ///< feet position
    float yaw = 0.0f;                    ///< heading; forward (cos yaw, sin yaw, 0)
    glm::vec3 velocity{0.0f};            ///< used while airborne, swimming, sliding and knocked
    std::string clip;                    ///< the clip playing; a name the library lacks plays nothing
    double clipTime = 0.0;               ///< seconds into `clip`; may be negative (a delayed start)
    float clipSpeed = 1.0f;              ///< playback rate of `clip`
    bool clipLoop = true;                ///< `clip` loops
    std::string blendClip;               ///< a second clip mixed into root motion and pose; empty when none
    float blendWeight = 0.0f;            ///< weight 0..1 of `blendClip`
    bool clipMirror = false;             ///< the clip plays mirrored
    uint8_t hurdleKind = 0;              ///< vault kind
    float hurdleWeight = 0.0f;           ///< blend weight of the vault clip pair
    bool hurdleAlt = false;              ///< the alternative vault clip pair
    bool hurdleDrift = false;            ///< `hurdleDriftXY` is spread over the vault clip
    glm::vec2 hurdleDriftXY{0.0f};       ///< horizontal correction spread over the vault clip
    glm::vec2 hurdleContact{0.0f};       ///< where the body meets the obstacle
    float hurdleTopZ = 0.0f;             ///< height of the obstacle's top edge
    glm::vec2 hurdleNormal{0.0f};        ///< obstacle normal pointing back to the player's side
    float hurdleTargetZ = 0.0f;          ///< height at which the vault clip must end
    HurdleLedge hurdleLedge;             ///< far-ledge attachment of a vault across
    /// Markup index of the item the player hangs on, stands on or slides
    /// along (ledge, pole, beam, rail, ladder, pillar, perch); -1 none.
    int32_t attachMarkup = -1;
    int32_t attachSegment = 0;           ///< segment of that item (points i and i + 1)
    float attachParam = 0.0f;            ///< distance along that segment, units
    float attachDir = 1.0f;              ///< side or travel sign on the item, +1 or -1
    bool attachFlag = false;             ///< the hang is along a pole rather than across it
    bool runningJump = false;            ///< the pending jump is a running jump
    float grabCooldown = 0.0f;           ///< seconds during which no grab is tried
    float badAttachTime = 0.0f;          ///< seconds left of a too-hard grab
    int32_t waterIndex = -1;             ///< markup index of the water volume the player is in, -1 none
    float bodyPitch = 0.0f;              ///< pitch of the player model
    float bodyRoll = 0.0f;               ///< roll of the player model
    float flightTime = 0.0f;             ///< seconds left of a timed flight to a target
    float fallStartZ = 0.0f;             ///< z where the current fall or jump started
    float fallDrop = 0.0f;               ///< height fallen by a fall that ended in this tick, else 0
    int32_t climbMarkup = -1;            ///< markup index of the climb hold held in the climb state
    uint8_t climbPose = 0;               ///< pose family at the held climb hold
    bool moveSteered = false;            ///< a clip is steering the player from `moveFrom` to `moveTo`
    glm::vec3 attachNormal{0.0f};        ///< horizontal unit normal of the held surface, towards the player
    glm::vec3 moveFrom{0.0f};            ///< start of a steered move
    glm::vec3 moveTo{0.0f};              ///< end of a steered move
    float moveFromYaw = 0.0f;            ///< start yaw of a steered move
    float moveToYaw = 0.0f;              ///< end yaw of a steered move
    int32_t grappleTarget = 0;           ///< uid of the object holding the rope; 0 no rope
    glm::vec3 grappleAnchor{0.0f};       ///< the rope's anchor
    float ropeLength = 0.0f;             ///< rope length, units
    uint8_t grappleKind = 0;             ///< kind of the grapple point
    float ropeLimit = 0.0f;              ///< longest rope of this point, units
    uint8_t ropeBendCount = 0;           ///< rope bends in use, 0..8
    std::array<glm::vec3, 8> ropeBends{}; ///< rope bends around geometry
    std::array<uint8_t, 8> ropeBendClearTicks{}; ///< per bend, ticks it was found unnecessary
    float sprintTime = 0.0f;             ///< seconds of sprinting, with recovery
    float runTime = 0.0f;                ///< seconds "ng_run" has played uninterrupted
    bool encumbered = false;             ///< the carried object slows the player
    ButtonState jumpButton;
    ButtonState interactButton;
    ButtonState dropButton;
    ButtonState grappleButton;
    int32_t releasedPoleMarkup = -1;     ///< the pole just let go of, not caught again by the fall
    float stuckTime = 0.0f;              ///< seconds a falling player has been stuck against a surface
    float landTime = 0.0f;               ///< seconds since touch-down
    float jumpPrepTime = 0.0f;           ///< seconds in jumpprep
    bool jumpFromBeam = false;           ///< the jump was prepared on a balance beam
    float hangTime = -1.0f;              ///< age of the pending climb-up press while hanging; -1 none
    glm::vec3 takeoffPosition{0.0f};     ///< where the current jump began
    float airTime = 0.0f;                ///< seconds since take-off in the jump state
    bool launchAimed = false;            ///< the take-off was aimed
    uint8_t wallJumpCount = 0;           ///< wall jumps made in a row
    float ropeTurnTime = 0.0f;           ///< seconds the current turn on the rope has lasted
    glm::vec3 lastHangPoint{0.0f};       ///< the held ledge's point under the hands in the last hang tick
    bool lastHangPointValid = false;     ///< `lastHangPoint` was set in this tick
    glm::vec2 launchVelocity{0.0f};      ///< horizontal velocity at take-off
    float launchInput = 0.0f;            ///< the stick's forward part at take-off
    BeamBalance beamBalance;             ///< the balance state of the balance beam

    // The rope model (RopeModel.cpp). Distances are measured from the hand
    // point, 400 above the feet; the pivot is the last bend, else the anchor.
    /// The rope's length from the anchor over the bends in use, units.
    float ropeBendLength() const;
    /// The last bend, or the anchor when there is none.
    glm::vec3 ropePivot() const;
    /// `ropeLength` less the bend length, at least 1.
    float ropeFreeLength() const;
    /// Keeps the hand of feet `position` within the free length of the
    /// pivot and takes the outward radial part off `velocity`.
    void constrainRope(glm::vec3& position, glm::vec3& velocity) const;
    /// The same for a player on a wall of horizontal normal `n`: the feet
    /// move within the wall plane only.
    void constrainRopeOnWall(glm::vec3& position, glm::vec3 n) const;

    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

} // namespace qz::game
