#include "game/world/combat/ScreenFade.h"

#include "game/world/combat/Combat.h"
#include "script/Runtime.h"

#include <algorithm>

namespace qz::game {

float screenFade(float deathSeconds, float worldFade) {
    const float f = deathSeconds >= 0.0f ? std::min(deathSeconds / 3.0f, 1.0f) : 0.0f;
    return std::max(f, worldFade);
}

float screenFade(const Combat& combat, const script::Runtime& script) {
    return screenFade(combat.state().deathTime, script.gameState().fade.current);
}

} // namespace qz::game
