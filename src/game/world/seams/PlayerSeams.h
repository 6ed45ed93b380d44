#pragma once

// The calls of the player's movement machine into the movement states and
// traversal that are not built yet (ledges, hurdles, poles, beams, ladders,
// pillars, perches, climbing, wall hug, the grapple), a base of Player; and what the World
// asks of the grapple code (WorldPlayerSeams, a base of World). Until its
// code lands each call answers "not taken" (false, nothing, no change);
// the owning code replaces the member with the real operation of the same
// name.

#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qz::formats {
struct MarkupItem;
}

namespace qz::game {

/// A grapple target the grapple code offers to the grapple button.
struct GrappleTarget {
    int uid = 0;
    glm::vec3 point{0.0f}; ///< world space
    int kind = 0;          ///< 3: the object is pulled towards the player
    int value = 0;         ///< the target's fourth value: the longest rope, units
};

/// The hand-anchored body position and yaw of a hang on a markup item.
struct HangPoseResult {
    glm::vec3 position{0.0f}; ///< feet, world space
    float yaw = 0.0f;         ///< radians
};

/// What the ledge catch search is asked for one arc: velocities per frame
/// of 1/30 s, times in frames.
struct LedgeGrabQuery {
    glm::vec3 start{0.0f};  ///< launch position of the body
    glm::vec3 grab1{0.0f};  ///< first point whose arc is tested
    glm::vec3 grab2{0.0f};  ///< second point whose arc is tested
    glm::vec3 vel{0.0f};    ///< launch velocity, units per frame
    glm::vec3 ref{0.0f};    ///< where the hands hold now
    glm::vec2 dir{1.0f, 0.0f}; ///< jump direction, unit length
    float horizon = 0.0f;   ///< frames of arc examined
    float minT = 0.0f;      ///< frames
    float angle = 0.0f;     ///< radians
    float dist = 0.0f;      ///< units
    bool descending = false; ///< no catches while the arc still rises
    bool classOn = false;   ///< compute the drop class of each catch
    uint8_t mode = 1;       ///< rule set, 1 to 4
    uint8_t spare = 0;
    int32_t context = 0;    ///< kind of the item the player leaves, 0 none
    float minZ = -1e9f;     ///< catches lower than this are rejected
    bool lineOfSight = false; ///< require a clear line to the catch
};

/// The earliest ledge catch of a search; markupIndex -1 when none.
struct LedgeGrabResult {
    int32_t markupIndex = -1;
    int32_t segment = 0;
    float distance = 0.0f;  ///< horizontal distance from the segment's first point
    float side = -1.0f;     ///< the hanging side
    float time = 0.0f;      ///< frames; 0 when nothing was found
    int32_t rule = 0;       ///< position of the accepting rule in its set
};

/// The movement machine's calls into states and traversal not built yet.
/// Arguments: press flags of this tick, the world-space stick (length <= 1)
/// and the tick length in seconds.
struct PlayerSeams {
    // --- State handlers the dispatch runs ---
    /// Ledge hang, shimmy, climb-up, drop to hang and hang jump (9, 10, 11, 24, 25).
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickHanging;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickBeam;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickPoleHang;
    /// Free climbing; `stick` is the raw stick (right, forward).
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 stick, float dt)> climb;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> climbLadder;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickPolePerch;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> perch;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, glm::vec2 stick, float dt)>
        climbPillar;
    SeamCall<void(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)>
        tickGrapple;
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> wallHug;
    SeamCall<void(bool jumpPressed, float dt)> wallJump;

    // --- Entries and tests of the states not built yet ---
    SeamCall<void(std::string_view clip, int markup, int segment, float param, float side)> startDropToHang;
    SeamCall<bool(bool withJump)> tryHurdleUp;
    SeamCall<bool()> tryHurdleDown;
    SeamCall<bool(glm::vec2 moveDirection)> stepOntoWallLedge;
    SeamCall<bool()> attachToLadderOrPillar;
    SeamCall<bool()> attachToHold;
    SeamCall<bool()> attachToPerch;
    SeamCall<void(bool jumpOff)> releaseGrapple;
    /// The ledge catch search for one arc; changes nothing.
    SeamCall<LedgeGrabResult(const LedgeGrabQuery& query)> findLedgeGrab;
    /// Prepares a jump that ends in a ledge catch; true when one lies
    /// ahead. Speeds (horizontal, vertical) per frame of 1/30 s.
    SeamCall<bool(bool descending, bool checkDrop, glm::vec2 speeds, float startHeight, float angle)> attachFromJump;
    /// Clings to a wall met in an unaimed jump; true when it did.
    SeamCall<bool()> attachToWallJump;

    // --- Traversal probes not built yet ---
    /// Whether there is a drop of more than 200 beside a ledge at a point.
    SeamCall<bool(int markup, int segment, float distance, float side)> dropBeside;
    /// The body pose of a hang on an item; nothing when it cannot be found.
    SeamCall<std::optional<HangPoseResult>(int markup, int segment, bool alongPole, float distance, float side)>
        hangPose;
};

/// What the World asks of the grapple code.
struct WorldPlayerSeams {
    /// The grapple target the grapple code offers the grapple button; empty
    /// when none.
    SeamCall<std::optional<GrappleTarget>()> offeredGrappleTarget;
};

} // namespace qz::game
