// The script runtime's slots the World hands on to the parts that own them
// (feedback, weapons), its camera and time-scale hooks and the unit loader's
// reading of a unit away from the loaded set: each slot's callable captures
// only the World's address. The natives the World answers itself are bound
// in tick/Natives.cpp.

#include "game/world/World.h"

#include "game/feedback/ScriptFeedback.h"
#include "game/world/combat/ShotStep.h"
#include "game/world/unit/LoadUnit.h"

namespace qz::game {

void World::bindFeedback() {
    script_.callables().feedback = [this](bool cameraShake, uint64_t uidSlot, const script::Member& field,
                                         unsigned value, unsigned member, NativeArgs args, unsigned& out) {
        return feedback_.scriptFeedback().call(cameraShake, uidSlot, field, value, member, args, out);
    };
}

void World::bindWeapons() {
    script_.callables().weapons = [this](int shooter, int target) { return combat_.fireScriptedWeapon(shooter, target, combatView(), combatHost_); };
}

void World::bindScriptHooks() {
    script_.callables().camera = [this](int op, const std::string& unit, unsigned a, unsigned b) {
        return cameras_.cameraCommand(op, unit, a, b, cameraViews().spline);
    };
    script_.callables().timeScale = [this](bool world, float scale, float seconds) {
        rampTimeScale(world, scale, seconds);
    };
    script_.callables().unitFile = [](const vrx::BigfileSet& archives, const std::string& unit) {
        UnitFile read = readUnitFile(archives, unit);
        script::UnitRef ref;
        ref.name = unit;
        ref.drm = std::move(read.drm);
        ref.level = std::move(read.level);
        return ref;
    };
}

} // namespace qz::game
