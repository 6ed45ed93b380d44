// Portal streaming around the focus unit, and what the World hands the
// enemies of the player and the loaded units.

#include "game/world/World.h"
#include "game/world/unit/WaterVolume.h"

namespace qz::game {

void World::streamUnits(std::size_t focus, bool rebuild) {
    const std::optional<MarkupRef> hang = playerRef(player.current.attachMarkup);
    const std::optional<MarkupRef> climb = playerRef(player.current.climbMarkup);
    const bool changed = units_.refocus(focus, ticks);
    if (changed || rebuild) rebuildUnitSet(hang, climb);
}

void World::restoreEnemies(const nlohmann::json& state) {
    enemies.load(state);
    if (!units_.loaded().empty()) enemies.syncUnits(units_.loadedUnits());
}

int World::enemyUid(const Damageable* target) const {
    const ai::Enemy* e = asEnemy(target);
    return e ? e->uid : 0;
}

ai::Enemy* World::asEnemy(const Damageable* target) const {
    if (!target) return nullptr;
    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies)
        if (e.get() == target) return e.get();
    return nullptr;
}

Damageable* World::enemyTarget(int uid) {
    Damageable* found = nullptr;
    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies)
        if (e->uid == uid) found = e.get();
    return found;
}

ai::Target World::enemyTargetOfPlayer() const {
    return {player.current.position, combat_.health().health > 0.0f, player.tuning.bodyHeight, player.tuning.capsuleRadius,
            player.current.waterIndex >= 0};
}

std::vector<ai::WaterBox> World::enemyWaterBoxes() const {
    std::vector<ai::WaterBox> boxes;
    for (const formats::MarkupItem& item : units_.collision().markups)
        if (item.kind == WaterVolume::kKind && WaterVolume::hasBox(item))
            boxes.push_back({glm::min(item.points[0], item.points[1]), glm::max(item.points[0], item.points[1])});
    return boxes;
}

} // namespace qz::game
