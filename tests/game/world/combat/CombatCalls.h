#pragma once

// The player's combat steps the tests call one at a time, each handed the
// World's view and requests (and the player) as the World's tick hands them.

#include "game/world/World.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qz::game::testing {

/// Combat::restore on `w`, its notes added to the World's warnings.
inline void restoreCombat(World& w, const nlohmann::json& state) {
    std::vector<std::string> notes;
    w.combat().restore(state, w.combatRestoreView(), notes);
    w.outbox().addWarnings(std::move(notes));
}
/// Combat::releaseHeld on `w`.
inline void releaseHeld(World& w, bool thrown, glm::vec2 velocityXY, float velocityZ) {
    w.combat().releaseHeld(thrown, velocityXY, velocityZ, w.combatView(), w.combatHost());
}
/// Combat::meleeTarget on `w`.
inline Damageable* meleeTarget(World& w, bool downedOnly) {
    return w.combat().meleeTarget(downedOnly, w.combatView(), w.combatHost());
}
/// Combat::meleeStrike on `w`.
inline bool meleeStrike(World& w, glm::vec3 point, Damageable* target, int objectUid, const MeleeAttack& damage,
                        float radius) {
    return w.combat().meleeStrike(point, target, objectUid, damage, radius, w.combatView(), w.combatHost());
}
/// Combat::updateTargetLock on `w`.
inline void updateTargetLock(World& w, const Actions& actions, bool switchPressed) {
    w.combat().updateTargetLock(actions, switchPressed, w.combatView());
}
/// Combat::updateSecondTarget on `w`.
inline void updateSecondTarget(World& w, float dt) { w.combat().updateSecondTarget(dt, w.combatView()); }
/// Combat::updateAim on `w`, turning its player.
inline void updateAim(World& w, float dt) { w.combat().updateAim(dt, w.combatView(), w.player().current); }
/// Combat::fireWeapon on `w`.
inline void fireWeapon(World& w, int hand) { w.combat().fireWeapon(hand, w.combatView(), w.combatHost()); }
/// Combat::tickProjectiles on `w`.
inline void tickProjectiles(World& w, float dt) { w.combat().tickProjectiles(dt, w.combatView(), w.combatHost()); }
/// Combat::tickHammer on `w`.
inline void tickHammer(World& w, const Actions& actions, bool interactPressed, float dt) {
    w.combat().tickHammer(actions, interactPressed, dt, w.combatView(), w.combatHost());
}
/// Combat::startHeadShot on `w`, on its player.
inline void startHeadShot(World& w) { w.combat().startHeadShot(w.combatView(), w.combatHost(), w.player()); }
/// Combat::tickHeadShot on `w`.
inline void tickHeadShot(World& w, const Actions& actions, bool firePressed, int hand, float dt) {
    w.combat().tickHeadShot(actions, firePressed, hand, dt, w.combatView());
}

} // namespace qz::game::testing
