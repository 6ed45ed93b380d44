// What the World answers about the script objects for the parts it holds:
// their physics models.

#include "game/world/World.h"

namespace qz::game {

const physics::ObjectPhysics* World::objectPhysics(const std::string& name) {
    return objectPlaces().objectPhysics(name);
}

} // namespace qz::game
