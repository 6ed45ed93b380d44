#include "game/ai/EnemyType.h"

namespace qz::game::ai {

bool EnemyType::canShoot() const {
    if (weaponObjectId == 0) return false;
    for (const FireRecord& r : fireRecords)
        if (hasClip(r.fireClip)) return true;
    return false;
}

} // namespace qz::game::ai
