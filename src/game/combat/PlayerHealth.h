#pragma once

#include <array>
#include <cstdint>

namespace qz::game {

/// The player's health, in the World. Defaults are the constructor's.
struct PlayerHealth {
    float maxHealth = 1000.0f;
    float damageFactor = 1.0f;      ///< multiplier of scaled damage
    float fallDamageStart = 1280.03f; ///< fall measure of a landing from which it hurts
    float fallDamageHalf = 1817.32f;  ///< measure that costs half the maximum health
    float fallDamageFull = 2215.55f;  ///< measure that costs the full maximum health
    float reactionTime = 1.0f;  ///< seconds a hit reaction runs
    float regenFraction = 0.25f; ///< health regenerates up to this fraction of maxHealth
    float regenDuration = 13.333333f; ///< seconds of a full regeneration curve
    float regenDelay = 1.5f;    ///< seconds after a hit before regeneration starts
    float regenEase = 0.7f;     ///< shape of the regeneration curve, 0..1
    float overhealFactor = 1.4f;
    float overhealDecayTime = 30.0f; ///< seconds for (overhealFactor - 1) x maxHealth to decay
    float health = 1000.0f;     ///< dead at 0 or below
    // The health clocks ("healthClocks" of the combat JSON):
    double clock = 0.0;         ///< seconds of game time
    double regenStart = 0.0;    ///< clock time from which regeneration may run
    float regenFrom = 0.0f;     ///< health at the last hit
    float reactionTimer = 0.0f; ///< remaining seconds of the hit reaction
    int32_t lastKind = 0;       ///< damage kind of the last hit
    /// Enemies, ammunition, health, grip, and one passed to scripts; stored
    /// unclamped, clamped to 0..2 where used.
    std::array<int32_t, 5> tailoring{1, 1, 1, 1, 1};

    /// Damage of `kind` and `amount` health points; false, changing
    /// nothing, when the health or the amount is not above 0 or a running
    /// hit reaction keeps out a kind of no higher priority. Kind 8 (falls)
    /// is unscaled, every other kind is scaled by damageFactor.
    bool applyDamage(int kind, float amount);
};

/// The priority of a damage kind against a running hit reaction; 0 for any
/// kind outside 0..10.
int damagePriority(int kind);

} // namespace qz::game
