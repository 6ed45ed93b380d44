#include "app/game/PadFeedback.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app {

float padSeconds(uint16_t d) { return float(uint32_t(d) * 4096u) * 8.138021e-6f; }

void applyPadCommand(const fx::Command& c, int32_t owner, glm::vec3 position, PadFeedbackTarget& target) {
    const int16_t type = c.type;
    if (owner != kUngatedOwner && !target.playerWeaponEffects) {
        const bool gated = type == 13 ? c.index != 0 : c.count != 0;
        if (gated) return;
    }
    switch (type) {
    case 13:
        if (target.playRumble) target.playRumble(c.name, c.values[0], c.values[1]);
        break;
    case 14:
        if (target.pulse) target.pulse(0, padSeconds(c.segment), c.index != 0 ? 1.0f : 0.0f);
        break;
    case 15:
        if (target.pulse) target.pulse(1, padSeconds(c.segment), float(c.index) / 255.0f);
        break;
    case 16: {
        const int32_t strength = c.index;
        const float distance = glm::length(position - target.player);
        const int32_t v = (8000 - int32_t(std::trunc(distance))) * strength;
        if (v <= 7999) break;
        if (target.pulse) target.pulse(1, padSeconds(c.segment), float(std::min(v / 8000 + 50, strength)) / 255.0f);
        break;
    }
    default: break;
    }
}

} // namespace qz::app
