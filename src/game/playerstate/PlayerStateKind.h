#pragma once

#include <cstdint>
#include <string_view>

namespace qz::game {

/// The player's movement states, by the number PlayerState::state holds,
/// saves write by name and the game's log prints.
namespace player_state {
enum Kind : int32_t {
    kIdle = 0,
    kWalk = 1,
    kRun = 2,
    kStop = 3,
    kTurn = 4,
    kJumpPrep = 5,
    kJump = 6,
    kFall = 7,
    kLand = 8,
    kHang = 9,
    kShimmy = 10,
    kClimbUp = 11,
    kSwimSplash = 12,
    kSwimTread = 13,
    kSwimSurface = 14,
    kSwimDive = 15,
    kSwimUnder = 16,
    kSurfacing = 17,
    kSwimClimbOut = 18,
    kDead = 19,
    kCrouch = 20,
    kRoll = 21,
    kSlide = 22,
    kBeam = 23,
    kDropToHang = 24,
    kHangJump = 25,
    kPoleHang = 26,
    kClimb = 27,
    kLadder = 28,
    kPerch = 29,
    kPillar = 30,
    kGrappleThrow = 31,
    kGrappleSwing = 32,
    kHit = 33,
    kRailSlide = 34,
    kGrapplePull = 35,
    kVehicle = 36,
    kGrappleRappel = 37,
    kUse = 38,
    kBlock = 39,
    kWallHug = 40,
    kWallJump = 41,
    kSwimDodge = 42,
    kMelee = 43,
    kKnocked = 44,
};
} // namespace player_state

/// Number of the player's movement states; states are numbered 0 to
/// kPlayerStateCount - 1.
inline constexpr int kPlayerStateCount = player_state::kKnocked + 1;

/// The name of movement state `state` ("idle", "walk", ... "knocked"), as
/// saves and the game's log write it; "unknown" for a number outside
/// 0..44.
std::string_view playerStateName(int state);

/// The state number whose name is exactly `name` (case-sensitive); -1 when
/// no state has that name ("unknown" included).
int playerStateNumber(std::string_view name);

} // namespace qz::game
