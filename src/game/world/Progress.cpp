// Markup references, and putting the player into a given state.

#include "game/world/World.h"

#include <cstdlib>
#include <string>

namespace qz::game {

std::optional<MarkupRef> World::toMarkupRef(int markupIndex) const {
    for (const LoadedUnit& unit : units_.loaded()) {
        const size_t count = unit.collision.markups.size();
        if (markupIndex >= 0 && size_t(markupIndex) >= unit.markupBase && size_t(markupIndex) < unit.markupBase + count)
            return MarkupRef{unit.name, int(size_t(markupIndex) - unit.markupBase)};
    }
    for (const auto& [key, index] : markup_.objectMarkup())
        if (index == markupIndex) return MarkupRef{"@" + std::to_string(key.first), key.second};
    return std::nullopt;
}

int World::findMarkup(const std::string& ref, int index) const {
    if (!ref.empty() && ref[0] == '@') {
        const int uid = int(std::strtol(ref.c_str() + 1, nullptr, 10));
        const auto it = markup_.objectMarkup().find({uid, index});
        return it == markup_.objectMarkup().end() ? -1 : it->second;
    }
    if (index < 0) return -1;
    for (const LoadedUnit& unit : units_.loaded())
        if (unit.name == ref && unit.collision.markups.size() > size_t(index)) return int(unit.markupBase) + index;
    return -1;
}

void World::setPlayerState(const PlayerState& state, float cameraYaw, float cameraPitch) {
    player_.current = state;
    combat_.health().health = combat_.health().maxHealth;
    combat_.health().regenFrom = combat_.health().maxHealth;
    combat_.health().reactionTimer = 0.0f;
    combat_.health().lastKind = 0;
    combat_.health().regenStart = combat_.health().clock;
    previousPlayer_ = state;
    cameras_.placeCamera(cameraYaw, cameraPitch, cameraViews());
    pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
}

} // namespace qz::game
