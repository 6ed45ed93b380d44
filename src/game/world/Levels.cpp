// Levels: the level a unit belongs to.

#include "game/world/World.h"

namespace qz::game {

int levelNumber(std::string_view name) {
    if (name == "l7_himalaya_end") return 8;
    if (name.size() >= 3 && name[0] == 'l' && name[1] >= '1' && name[1] <= '7' && name[2] == '_') return name[1] - '0';
    return -1;
}

} // namespace qz::game
