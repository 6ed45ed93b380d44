#pragma once

// The melee step's parts that its files share: starting a move, the
// frame of the running move, the carry moves, the throw, the tracking of
// released objects and the dodge controls.

#include "game/world/combat/CombatRecords.h"
#include "input/Actions.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <optional>

#include <string_view>

namespace qz::game {

class Combat;
class CombatHost;
class Player;
struct CombatView;

/// What the melee step's parts act on: the combat, what it reads and asks
/// of the other parts, and the player it moves (the state `view.player`
/// reads). Valid for one call of the step.
struct MeleeStep {
    Combat& combat;
    const CombatView& view;
    CombatHost& host;
    Player& player;
};

/// The fresh presses of the carrying controls this tick.
struct CarryPresses {
    bool drop = false;
    bool grenade = false;
    bool jump = false;
    bool fireOrAim = false;
};

/// The running move's progress: the player's clip time in frames of 1/30 s.
float meleeFrame(const Player& player);
/// Starts melee move `move` with `clip` on `target` (may be null); false,
/// changing nothing, when the library lacks the clip. Clears interact.
bool startMove(const MeleeStep& s, Actions& actions, std::string_view clip, MeleeMove move, Damageable* target);
/// The move's target: an enemy by uid, a listed Damageable by the
/// complement of its index; null for anything else.
Damageable* resolveMeleeTarget(const Combat& combat, CombatHost& host, int32_t key);
/// One tick of a pick-up, put-down or throw move.
void advanceCarryMove(const MeleeStep& s, float frame);
/// Throws the held object: at the locked target or ahead with the hosted
/// type's values (`fromType`), else straight ahead with the default values
/// and no ray cast.
void throwHeldObject(const MeleeStep& s, bool fromType);
/// The launch velocity (units per second) of a throw over `d` at `speed`
/// units per frame, its vertical part capped by `cap`: t = h / speed frames
/// for the horizontal distance h, vz = d.z / t + 1.5 t (speed when above
/// cap), times 30; straight up at 30 x cap for h below 1 or no speed.
glm::vec3 throwVelocity(glm::vec3 d, float speed, float cap);
/// Where the physics scene has the body of an object uid; empty while it
/// has none.
using BodyMatrix = std::function<std::optional<glm::mat4>(int uid)>;
/// The released objects' speeds from `bodyMatrix`, impacts and breaking
/// (the melee step's first task).
void trackReleased(Combat& combat, const CombatView& view, CombatHost& host, float dt,
                   const BodyMatrix& bodyMatrix);
/// The rolls, combat jumps and the vault with empty hands.
void dodgeControls(const MeleeStep& s, Actions& actions, const CarryPresses& fresh);

} // namespace qz::game
