#pragma once

// Practice targets: stationary things that take damage like an enemy and do
// nothing else, for trying weapons and aim assistance.

#include "game/world/combat/CombatRecords.h"

#include <glm/vec3.hpp>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qz::game {

class World;

/// A practice target. Combat finds, aims at and damages it through
/// Damageable exactly as it does an enemy; it never reacts or dies.
class DummyTarget final : public Damageable {
public:
    glm::vec3 position_{0.0f}; ///< base point, world units (z up)
    float health_ = 700.0f;    ///< may go below 0; not above 0 counts as dead
    float radius_ = 100.0f;    ///< world units
    float height_ = 500.0f;    ///< world units above the base point
    int hits = 0;              ///< damage events received

    glm::vec3 position() const override { return position_; }
    float radius() const override { return radius_; }
    float height() const override { return height_; }
    float health() const override { return health_; }
    /// health -= amount, hits += 1; no lower bound, no reaction.
    void applyDamage(const DamageEvent& event) override {
        health_ -= event.amount;
        hits += 1;
    }
};

/// Makes one target per entry of `positions` (the "--target" values, in
/// option order) at that position plus the offset of the world's current
/// unit (none when no unit is loaded), appends each to `owned` and registers
/// it in `world.combat().damageables()`. `owned` must outlive the world's use of them.
void placeTargets(World& world, std::span<const glm::vec3> positions,
                  std::vector<std::unique_ptr<DummyTarget>>& owned);

/// Places one target for a self-test fixture: `pos` plus the current unit's
/// offset, with `health` when given; registered like placeTargets.
DummyTarget& placeTarget(World& world, glm::vec3 pos, std::optional<float> health,
                         std::vector<std::unique_ptr<DummyTarget>>& owned);

} // namespace qz::game
