// The adrenaline gauge's drain and the adrenaline mode switch.

#include "game/anim/AnimLibrary.h"
#include "game/combat/PlayerCombat.h"
#include "game/world/combat/PlayerCombatStep.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr int kHammer = 4;

PlayerObjectTuning tuningOf(const AnimLibrary* anims) { return anims ? anims->playerObject : PlayerObjectTuning{}; }

} // namespace

void tickAdrenalineDrain(PlayerCombat& c, const AnimLibrary* anims, float dt) {
    if (!(c.adrenaline > 0.0f) || c.headShotReady) return;
    const PlayerObjectTuning t = tuningOf(anims);
    const float drain = c.adrenalineMode ? t.adrenalineModeDrain : t.adrenalineDrain;
    c.adrenaline = std::max(0.0f, c.adrenaline - drain / t.adrenalineScale * dt);
}

void switchAdrenalineOff(PlayerCombat& c, const AnimLibrary* anims) {
    if (!c.adrenalineMode) return;
    c.adrenalineMode = false;
    startTimeRamp(c, anims, 1.0f);
}

void toggleAdrenaline(PlayerCombat& c, const AnimLibrary* anims, bool manualPressed) {
    const bool running = c.headShot.time >= 0.0f;
    if (!(c.adrenaline > 0.0f) || !c.locked || running || c.weapon == kHammer) {
        switchAdrenalineOff(c, anims);
        return;
    }
    if (!manualPressed) return;
    if (c.adrenalineMode) {
        switchAdrenalineOff(c, anims);
        return;
    }
    c.adrenalineMode = true;
    c.headShotReady = false;
    startTimeRamp(c, anims, tuningOf(anims).combatValues[0]);
}

} // namespace qz::game
