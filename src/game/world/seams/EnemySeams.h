#pragma once

// The World's call into the enemies' behaviour (perception, paths,
// attacks), which is not built yet (WorldEnemySeams, a base of World). The
// behaviour code replaces it with a real member of the same name.

#include "game/world/records/EnemyTarget.h"
#include "game/world/seams/SeamCall.h"

namespace qz::collision {
struct CollisionMesh;
}

namespace qz::game {

/// What the World asks of the enemy behaviour.
struct WorldEnemySeams {
    SeamCall<void(const collision::CollisionMesh& collision, const EnemyTarget& target, const PlayerDamage& damage,
                  float worldDt)>
        tickEnemies;
};

} // namespace qz::game
