#include "app/game/PadFeedback.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app {

float padSeconds(uint16_t d) { return float(uint32_t(d) * 4096u) * 8.138021e-6f; }

void applyPadCommand(const PadCommand& c, int32_t owner, PadFeedbackTarget& target) {
    const uint16_t type = c.fields[0];
    if (owner != kUngatedOwner && !target.playerWeaponEffects) {
        const bool gated = type == 13 ? c.fields[1] != 0 : c.fields[3] != 0;
        if (gated) return;
    }
    switch (type) {
    case 13:
        if (target.playRumble) target.playRumble(c.word16, c.word8, c.float40, c.float44);
        break;
    case 14:
        if (target.pulse) target.pulse(0, padSeconds(c.fields[2]), c.fields[1] != 0 ? 1.0f : 0.0f);
        break;
    case 15:
        if (target.pulse) target.pulse(1, padSeconds(c.fields[2]), float(c.fields[1]) / 255.0f);
        break;
    case 16: {
        const int32_t strength = c.fields[1];
        const float distance = glm::length(c.position - target.player);
        const int32_t v = (8000 - int32_t(std::trunc(distance))) * strength;
        if (v <= 7999) break;
        if (target.pulse)
            target.pulse(1, padSeconds(c.fields[2]), float(std::min(v / 8000 + 50, strength)) / 255.0f);
        break;
    }
    default: break;
    }
}

} // namespace qz::app
