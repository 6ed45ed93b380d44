#pragma once

// A World without units or animations for the shot, target, grenade and
// head-shot tests, and a target that records the hits it takes.

#include "game/world/World.h"

#include <glm/vec3.hpp>

#include <utility>
#include <vector>

namespace qz::game::testing {

/// A standing target that records every damage event.
class RecordingTarget final : public Damageable {
public:
    explicit RecordingTarget(glm::vec3 at, float health = 700.0f, float radius = 100.0f, float height = 500.0f)
        : at_(at), health_(health), radius_(radius), height_(height) {}
    glm::vec3 position() const override { return at_; }
    float radius() const override { return radius_; }
    float height() const override { return height_; }
    float health() const override { return health_; }
    int faction() const override { return faction_; }
    void applyDamage(const DamageEvent& event) override {
        hits.push_back(event);
        health_ -= event.amount * damageShare;
    }

    glm::vec3 at_;
    float health_;
    float radius_;
    float height_;
    int faction_ = 1;
    float damageShare = 1.0f; ///< the share of each hit taken off the health
    std::vector<DamageEvent> hits;
};

/// A World on `mesh` with the player at the origin facing +x, weapons out,
/// the camera behind the player looking along +x.
struct CombatWorld {
    World world;
    explicit CombatWorld(collision::CollisionMesh mesh = {})
        : world(std::move(mesh), nullptr, Spawn{}, PlayerTuning{}) {
        world.player().current.position = glm::vec3(0.0f);
        world.player().current.yaw = 0.0f;
        world.combat().state().drawn = true;
        world.combat().state().drawT = 1.0f;
        lookFrom(glm::vec3(-300.0f, 0.0f, 400.0f), glm::vec3(500.0f, 0.0f, 400.0f));
    }
    void lookFrom(glm::vec3 eye, glm::vec3 focus) {
        world.cameras().cameraForTest().position = eye;
        world.cameras().cameraForTest().target = focus;
    }
    void add(Damageable& target) { world.combat().damageables().push_back(&target); }
};

} // namespace qz::game::testing
