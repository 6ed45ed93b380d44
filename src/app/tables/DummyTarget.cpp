#include "app/tables/DummyTarget.h"

#include "game/world/World.h"

namespace qz::game {

namespace {

glm::vec3 currentOffset(const World& world) {
    return world.units().loaded().empty() ? glm::vec3(0.0f) : world.units().currentUnit().offset;
}

} // namespace

void placeTargets(World& world, std::span<const glm::vec3> positions,
                  std::vector<std::unique_ptr<DummyTarget>>& owned) {
    for (const glm::vec3& position : positions) placeTarget(world, position, std::nullopt, owned);
}

DummyTarget& placeTarget(World& world, glm::vec3 pos, std::optional<float> health,
                         std::vector<std::unique_ptr<DummyTarget>>& owned) {
    auto target = std::make_unique<DummyTarget>();
    target->position_ = pos + currentOffset(world);
    if (health) target->health_ = *health;
    world.combat().damageables().push_back(target.get());
    owned.push_back(std::move(target));
    return *owned.back();
}

} // namespace qz::game
