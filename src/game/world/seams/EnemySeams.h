#pragma once

// The calls into the enemy code (spawning, perception, paths, attacks),
// which is not built yet: the operations of one enemy (ai::EnemySeams, a
// base of ai::Enemy) and of the roster (ai::EnemiesSeams, a base of
// ai::Enemies), and what the World asks of the enemy code
// (WorldEnemySeams, a base of World). The enemy code replaces each base
// with real members of the same names.

#include "game/world/UnitRef.h"
#include "game/world/records/EnemyTarget.h"
#include "game/world/seams/SeamCall.h"

#include <nlohmann/json.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::game {
struct DamageEvent;
class Damageable;
}

namespace qz::game::ai {

struct Enemy;
struct Generator;

/// The enemy code's operation on one enemy.
struct EnemySeams {
    /// The bone matrices blended between the previous and the current tick
    /// at `alpha` (0..1), one per skeleton bone.
    SeamCall<std::vector<glm::mat4>(float alpha)> blendedBones;
};

/// The enemy code's operations on the roster.
struct EnemiesSeams {
    /// Brings the set in line with the units: reads the placements of
    /// units not seen before, drops enemies of units no longer listed.
    SeamCall<void(const std::vector<UnitRef>& units)> syncUnits;
    /// Replaces the roster's saved state with a save's "enemies" object.
    SeamCall<void(const nlohmann::json& enemies)> load;
    /// Records the enemies dead now as dead at the checkpoint.
    SeamCall<void()> recordCheckpointDeaths;
    /// An enemy's model matrix: translate(position) x rotation about Z by
    /// yaw + 90 degrees x the tilt x (rotation about Y by the pitch when it
    /// is not 0).
    SeamCall<glm::mat4(glm::vec3 position, float yaw, float pitch, float tiltA, float tiltB)> enemyTransform;
};

} // namespace qz::game::ai

namespace qz::game {

/// What the World asks of the enemy code.
struct WorldEnemySeams {
    SeamCall<void(const collision::CollisionMesh& collision, const EnemyTarget& target, const PlayerDamage& damage,
                  float worldDt)>
        tickEnemies;
    SeamCall<void(ai::Enemy& enemy, int mode)> setEnemyMode;
    SeamCall<void(ai::Enemy& enemy, const DamageEvent& event)> damageEnemy;
    SeamCall<void(ai::Generator& generator)> fireGenerator;
    SeamCall<void(ai::Enemy& enemy, int route)> setRoute;
    /// Loads the placements, generators and guards kept back under `uid`.
    SeamCall<void(int uid)> loadUnitPlacements;
    /// The uid of the enemy that `target` is; 0 when it is none of the
    /// World's enemies (a practice target, null).
    SeamCall<int(const Damageable* target)> enemyUid;
    /// The World's enemy with this uid as a target (the last one when
    /// several match); null when none.
    SeamCall<Damageable*(int uid)> enemyTarget;
    /// The World's enemy that `target` is; null for anything else (a
    /// practice target, null) and while enemies are no Damageables.
    SeamCall<ai::Enemy*(const Damageable* target)> asEnemy;
};

} // namespace qz::game
