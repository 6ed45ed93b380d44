#include "game/combat/PlayerHealth.h"

namespace qz::game {

int damagePriority(int kind) {
    constexpr int kPriority[11] = {0, 1, 2, 4, 3, 5, 4, 4, 5, 4, 4};
    return kind >= 0 && kind <= 10 ? kPriority[kind] : 0;
}

bool PlayerHealth::applyDamage(int kind, float amount) {
    if (!(health > 0.0f) || !(amount > 0.0f)) return false;
    if (kind != 8 && kind != 5 && reactionTimer > 0.0f && !(damagePriority(kind) > damagePriority(lastKind)))
        return false;
    if (kind != 8) amount *= damageFactor;
    health -= amount;
    lastKind = kind;
    regenStart = clock + double(regenDelay);
    regenFrom = health;
    reactionTimer = reactionTime;
    return true;
}

} // namespace qz::game
