#include "game/world/unit/ObjectCaches.h"

namespace qz::game {

ObjectCaches& ObjectCaches::process() {
    static ObjectCaches caches;
    return caches;
}

std::shared_ptr<const BendType> loadBendType(const vrx::BigfileSet& bigfiles, const std::string& name) {
    return loadBendType(ObjectCaches::process(), bigfiles, name);
}

std::shared_ptr<const GrappleObject> loadGrappleObject(const vrx::BigfileSet& bigfiles, const std::string& name) {
    return loadGrappleObject(ObjectCaches::process(), bigfiles, name);
}

} // namespace qz::game
