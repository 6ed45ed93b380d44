// Portal streaming around the focus unit, and what the World hands the
// enemies of the player and the loaded units.

#include "game/world/World.h"
#include "game/world/unit/WaterVolume.h"

namespace qz::game {

void World::streamUnits(std::size_t focus, bool rebuild) {
    const std::optional<MarkupRef> hang = playerRef(player_.current.attachMarkup);
    const std::optional<MarkupRef> climb = playerRef(player_.current.climbMarkup);
    const bool changed = units_.refocus(focus, ticks_);
    if (changed || rebuild) rebuildUnitSet(hang, climb);
}

void World::restoreEnemies(const nlohmann::json& state) {
    enemies_.load(state);
    if (!units_.loaded().empty()) enemies_.syncUnits(units_.loadedUnits());
}

int World::enemyUid(const Damageable* target) const {
    const ai::Enemy* e = asEnemy(target);
    return e ? e->uid : 0;
}

ai::Enemy* World::asEnemy(const Damageable* target) const {
    if (!target) return nullptr;
    for (const std::unique_ptr<ai::Enemy>& e : enemies_.enemies)
        if (e.get() == target) return e.get();
    return nullptr;
}

Damageable* World::enemyTarget(int uid) {
    Damageable* found = nullptr;
    for (const std::unique_ptr<ai::Enemy>& e : enemies_.enemies)
        if (e->uid == uid) found = e.get();
    return found;
}

ai::Target World::enemyTargetOfPlayer() const {
    return {player_.current.position, combat_.health().health > 0.0f, player_.tuning.bodyHeight, player_.tuning.capsuleRadius,
            player_.current.waterIndex >= 0};
}

std::vector<ai::WaterBox> World::enemyWaterBoxes() const {
    std::vector<ai::WaterBox> boxes;
    for (const formats::MarkupItem& item : units_.collision().markups)
        if (item.kind == WaterVolume::kKind && WaterVolume::hasBox(item))
            boxes.push_back({glm::min(item.points[0], item.points[1]), glm::max(item.points[0], item.points[1])});
    return boxes;
}

} // namespace qz::game
