#pragma once

// The calls of the player's movement machine into the movement states and
// traversal that are not built yet (jumps and falls, crouch and slides,
// swimming, ledges, hurdles, poles, beams, ladders, pillars, perches,
// climbing, wall hug, the grapple), a base of Player; and what the World
// asks of the grapple code (WorldPlayerSeams, a base of World). Until its
// code lands each call answers "not taken" (false, nothing, no change);
// the owning code replaces the member with the real operation of the same
// name.

#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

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

/// The movement machine's calls into states and traversal not built yet.
/// Arguments: press flags of this tick, the world-space stick (length <= 1)
/// and the tick length in seconds.
struct PlayerSeams {
    // --- State handlers the dispatch runs ---
    /// Jump preparation, jump and fall (states 5, 6, 7).
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickJumping;
    /// Ledge hang, shimmy, climb-up, drop to hang and hang jump (9, 10, 11, 24, 25).
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickHanging;
    /// Crouch, roll and slide (20, 21, 22).
    SeamCall<void(bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)> tickCrouching;
    SeamCall<void(const Actions& actions, bool jumpPressed, bool dropPressed, glm::vec2 moveDirection, float dt)>
        tickSwimming;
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
    /// Switches the player to swimming when the water asks for it; true then.
    SeamCall<bool()> enterWater;
    SeamCall<bool()> isWading;
    /// The markup index of the water volume containing the player, if any.
    SeamCall<std::optional<int>()> findWaterVolume;
    /// The swimming body's sweep from (xy, z) by (motion, verticalMotion);
    /// the end position, or nothing when no sweep ran.
    SeamCall<std::optional<glm::vec3>(glm::vec2 xy, float z, glm::vec2 motion, float verticalMotion)> sweepInWater;
    SeamCall<void(bool fromSlope, glm::vec2 velocity)> startSlopeSlide;
    SeamCall<bool(bool fromAir)> attachToRail;
    SeamCall<void(std::string_view clip, int markup, int segment, float param, float side)> startDropToHang;
    SeamCall<bool(bool withJump)> tryHurdleUp;
    SeamCall<bool()> tryHurdleDown;
    SeamCall<bool(glm::vec2 moveDirection)> stepOntoWallLedge;
    SeamCall<bool()> attachToLadderOrPillar;
    SeamCall<bool()> attachToHold;
    SeamCall<bool()> attachToPerch;
    SeamCall<void(bool jumpOff)> releaseGrapple;

    /// The wave offset (never above 0) of a water volume's surface at `xy`
    /// and `time`, the water code's; the World installs its water's.
    SeamCall<float(const formats::MarkupItem& volume, glm::vec2 xy, double time)> waveHeight;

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
