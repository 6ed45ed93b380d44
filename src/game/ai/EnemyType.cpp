#include "game/ai/EnemyType.h"

#include "game/ai/Angles.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game::ai {

bool EnemyType::canShoot() const {
    if (weaponObjectId == 0) return false;
    for (const FireRecord& r : fireRecords)
        if (hasClip(r.fireClip)) return true;
    return false;
}

} // namespace qz::game::ai

namespace qz::game::ai {

bool ViewCone::contains(glm::vec2 eyeXY, float eyeZ, float yaw, glm::vec2 targetXY, float targetZ) const {
    const glm::vec3 d(targetXY - eyeXY, targetZ - eyeZ);
    if (!(range > glm::length(d))) return false;
    const float a = wrapTwoPi(std::atan2(d.y, d.x) - yaw + kPi);
    if (std::isnan(a) || !(std::fabs(a - kPi) <= halfYaw)) return false;
    return std::fabs(std::atan2(d.z, glm::length(glm::vec2(d)))) <= halfPitch;
}

} // namespace qz::game::ai
