// The adrenaline gauge's drain and the adrenaline mode switch.

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/combat/PlayerCombatStep.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr int kHammer = 4;

PlayerObjectTuning tuningOf(const World& w) { return w.anims ? w.anims->playerObject : PlayerObjectTuning{}; }

} // namespace

void tickAdrenalineDrain(World& w, float dt) {
    PlayerCombat& c = w.combat().state();
    if (!(c.adrenaline > 0.0f) || c.headShotReady) return;
    const PlayerObjectTuning t = tuningOf(w);
    const float drain = c.adrenalineMode ? t.adrenalineModeDrain : t.adrenalineDrain;
    c.adrenaline = std::max(0.0f, c.adrenaline - drain / t.adrenalineScale * dt);
}

void switchAdrenalineOff(World& w) {
    if (!w.combat().state().adrenalineMode) return;
    w.combat().state().adrenalineMode = false;
    startTimeRamp(w, 1.0f);
}

void toggleAdrenaline(World& w, bool manualPressed) {
    PlayerCombat& c = w.combat().state();
    const bool running = c.headShot.time >= 0.0f;
    if (!(c.adrenaline > 0.0f) || !c.locked || running || c.weapon == kHammer) {
        switchAdrenalineOff(w);
        return;
    }
    if (!manualPressed) return;
    if (c.adrenalineMode) {
        switchAdrenalineOff(w);
        return;
    }
    c.adrenalineMode = true;
    c.headShotReady = false;
    startTimeRamp(w, tuningOf(w).combatValues[0]);
}

} // namespace qz::game
