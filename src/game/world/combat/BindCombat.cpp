// The World's combat calls, bound to the combat operations.

#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "game/world/combat/ShotStep.h"

namespace qz::game {

void bindCombat(World& w) {
    World* const world = &w;
    w.tickCombat = [world](const Actions& actions, float dt) { tickCombat(*world, actions, dt); };
    w.applyTailoring = [world](const std::array<int32_t, 5>& levels) { applyTailoring(*world, levels); };
    w.maxHealth = [world] { return maxHealth(*world); };
    // The weapon table has no pickup amount of its own: a pickup gives the
    // weapon's chapter-start reserve at the ammunition level.
    w.weaponPickupAmount = [world](int weapon) {
        if (weapon < 0 || weapon >= int(world->weaponTuning().size())) return 0;
        const int level = std::clamp(world->health.tailoring[1], 0, 2);
        return int(world->weaponTuning()[std::size_t(weapon)].startReserve[std::size_t(level)]);
    };
    w.combatToJson = [world] { return combatToJson(*world); };
    w.combatFromJson = [world](const nlohmann::json& state) { combatFromJson(*world, state); };
    w.canHeadShot = [world] { return canHeadShot(*world); };
    w.tickGrenades = [world](const Actions& actions, float dt) { tickGrenades(*world, actions, dt); };
    w.knockPlayer = [world](float x, float y) { knockPlayer(*world, x, y); };
    ShotSeams& s = w.shotSeams;
    s.tickProjectiles = [world](float dt) { tickProjectiles(*world, dt); };
    s.updateTargetLock = [world](const Actions& a, bool switchPressed) { updateTargetLock(*world, a, switchPressed); };
    s.updateAim = [world](float dt) { updateAim(*world, dt); };
    s.updateSecondTarget = [world](float dt) { updateSecondTarget(*world, dt); };
    s.fireWeapon = [world](int hand) { fireWeapon(*world, hand); };
    s.tickHammer = [world](const Actions& a, bool interactPressed, float dt) {
        tickHammer(*world, a, interactPressed, dt);
    };
    s.tickHeadShot = [world](const Actions& a, bool firePressed, int hand, float dt) {
        tickHeadShot(*world, a, firePressed, hand, dt);
    };
    s.startHeadShot = [world] { startHeadShot(*world); };
}

} // namespace qz::game
