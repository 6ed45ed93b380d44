#pragma once

// The player controller record: the members of the player's movement record
// that the save body's "player" object does not name, in 22 groups, so that
// a save resumes the player in the middle of a vault, a climb, a rope swing,
// a wall jump or a balance beam walk. Stored as "player" -> "controller".
//
// Groups and their members, by key ("pos" is made relative to the player's
// unit, "ref" is a markup reference):
//   "clipMix" blendClip, "mix" blendWeight, "mirror" clipMirror;
//   "hurdle" [hurdleKind, hurdleWeight, hurdleAlt, hurdleDrift,
//     hurdleDriftXY, pos (hurdleContact, hurdleTopZ), hurdleNormal, 0
//     (the record's seventh slot, which this movement code does not use),
//     z hurdleTargetZ, ref hurdleLedge.markup, hurdleLedge.segment,
//     hurdleLedge.param, hurdleLedge.side];
//   "savingGrab" badAttachTime, "flight" flightTime, "fallHeight" fallDrop;
//   "buttons" jump, interact, drop, grapple: [down, changed, heldTime, buffer];
//   "droppedPole" ref releasedPoleMarkup, "fallStall" stuckTime, "landTime",
//   "prepTime" jumpPrepTime, "prepInPlace" jumpFromBeam, "pullWait"
//   hangTime, "runTime";
//   "airBrake" [launchVelocity, launchInput];
//   "climb" [ref climbMarkup, climbPose, moveSteered, attachNormal, pos
//     moveFrom, pos moveTo, moveFromYaw, moveToYaw];
//   "grapple" [grappleTarget, pos grappleAnchor, ropeLength, grappleKind,
//     [[pos ropeBends[i], ropeBendClearTicks[i]]...], ropeLimit];
//   "sprintUsed" sprintTime, "polePara" attachFlag;
//   "wallJump" [pos takeoffPosition, airTime, launchAimed, wallJumpCount,
//     ropeTurnTime, pos lastHangPoint (0s unless valid), lastHangPointValid];
//   "balance" the 17 members of the beam balance in their order.
// Not carried: runningJump, grabCooldown, the attachment's segment, side
// and distance (the body's "runJump", "regrabCooldown" and "ledge" carry
// them), encumbered (the carried object sets it each tick), and the bend
// slots past the bend count.

#include "game/world/player/PlayerState.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace qz::game {
class World;
}

namespace qz::save {

/// Turns a markup reference back into a merged markup index.
using RefResolver = std::function<int(const nlohmann::json& ref)>;

/// The record of `state` (22 keys); positions made relative to the unit
/// offset (`offsetXY`, `offsetZ`); markup indices become references of
/// `world`.
nlohmann::json controllerToJson(const game::World& world, const game::PlayerState& state, glm::vec2 offsetXY,
                                float offsetZ);

/// Reads `record` into `state` (the copy the save load installs), markup
/// references through resolveMarkupRef of `world`. Throws SaveError
/// "player controller: <reason>" on any error.
void controllerFromJson(const game::World& world, const nlohmann::json& record, game::PlayerState& state);

/// The same with the references turned into indices by `resolve` (a
/// permissive resolver checks a record's shape before any unit is loaded).
void controllerFromJson(const RefResolver& resolve, const nlohmann::json& record, game::PlayerState& state);

} // namespace qz::save
