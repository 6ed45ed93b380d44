#include "game/world/records/Enemies.h"

namespace qz::game::ai {

std::shared_ptr<const EnemyType> Enemies::enemyType(const std::string& name) {
    return cachedEnemyType(typeCache, bigfiles, warnings, name);
}

void Enemies::rebuildNavData() {
    coverPoints = assembleCoverPoints(coverSets, unitOrigins);
    navByLayer = assembleNavMeshes(navSets, navExtras, unitOrigins);
}

} // namespace qz::game::ai
