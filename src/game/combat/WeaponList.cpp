#include "game/combat/WeaponList.h"

namespace qz::game {

std::optional<int> weaponFromObjectName(std::string_view objectName) {
    if (objectName == "wp_akrifle") return 5;
    for (const int i : {1, 2, 3, 5, 6})
        if (kWeaponList[i].objectName == objectName) return i;
    return std::nullopt;
}

} // namespace qz::game
