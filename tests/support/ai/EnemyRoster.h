#pragma once

// Enemies put straight into an enemy set, for tests of the code that reads
// them (natives, probes, the log, the digest, the scene).

#include "game/ai/Enemies.h"

#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <utility>

namespace qz::testkit {

/// A type named `name` with role clips named but no clips decoded.
inline std::shared_ptr<game::ai::EnemyType> plainEnemyType(std::string name = "grunt") {
    auto type = std::make_shared<game::ai::EnemyType>();
    type->name = std::move(name);
    type->idleClip = "idle";
    type->alertIdleClip = "alert";
    type->runClip = "run";
    type->walkClip = "walk";
    type->hitClip = "hit";
    type->deathClip = "death";
    return type;
}

/// Creates an enemy of `type` (through the set's own creation) at `pos`,
/// then sets its health and placement.
inline game::ai::Enemy& addEnemy(game::ai::Enemies& set, std::shared_ptr<const game::ai::EnemyType> type, int uid,
                                 glm::vec3 pos, float health, int placementUid = 0) {
    game::ai::Enemy& e = set.createEnemy(std::move(type), uid, false, pos, 0.0f, glm::vec2(0.0f));
    e.state.health = health;
    e.checkpoint.health = health;
    e.prev = e.state;
    e.placementUid = placementUid;
    return e;
}

} // namespace qz::testkit
