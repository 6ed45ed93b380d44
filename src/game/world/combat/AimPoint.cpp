// Where the weapons point: the aim point (the target's, else along the
// camera's line), the turn towards it while standing, and the aim angles
// the pose bends the upper body by.

#include "base/WrapAngle.h"
#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kAimHeight = 418.0f;
constexpr int kHammer = 4;

glm::vec3 cameraAimPoint(const Combat& combat, const CombatView& view) {
    const PlayerCombat& c = combat.state();
    const float range = view.weapons[std::size_t(std::clamp(c.weapon, 0, 6))].range;
    const glm::vec3 eye = view.camera.position;
    const glm::vec3 line = view.camera.target - eye;
    if (!(glm::length(line) > 0.0f)) return eye;
    const glm::vec3 d = glm::normalize(line);
    if (!c.manualAim) {
        const collision::CollisionHit hit = view.collision.raycastDefault(eye, d, range);
        return eye + d * (hit.hit ? hit.distance : range);
    }
    const float depth = std::max(0.0f, glm::dot(view.player.position - eye, d));
    return eye + d * probeShot(combat, view, eye, d, range + depth, 0, 0).distance;
}

} // namespace

void Combat::updateAim(float dt, const CombatView& view, PlayerState& player) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    PlayerState& p = player;
    if (!combat.isListed(c.target)) c.aimPoint = cameraAimPoint(combat, view);
    const glm::vec3 a = c.aimPoint - (p.position + glm::vec3(0.0f, 0.0f, kAimHeight));
    const float h = std::sqrt(a.x * a.x + a.y * a.y);
    if ((c.locked || c.manualAim) && (p.state == player_state::kIdle || p.state == player_state::kTurn)) {
        const float most = dt * view.tuning.walkTurnRate;
        p.yaw += std::clamp(wrapToPi(std::atan2(a.y, a.x) - p.yaw), -most, most);
    }
    const float yaw = wrapToPi(std::atan2(a.y, a.x) - p.yaw);
    const float pitch = std::atan2(a.z, h);
    const float folded = yaw > kPi / 2.0f ? yaw - 2.0f * kPi : yaw;
    if (p.state == player_state::kVehicle) {
        c.aim = {std::clamp(folded, -3.2986722f, -0.034906585f), std::clamp(pitch, -0.5235988f, 0.57595867f)};
    } else if (traversalWeaponClipStyle(p.state)) {
        c.aim = {std::clamp(folded, -kPi, 0.0f), std::clamp(pitch, -kPi / 4.0f, kPi / 4.0f)};
    } else if (c.weapon == kHammer) {
        c.aim = {std::clamp(yaw, -0.9075712f, 0.5585054f), 0.0f};
    } else if (kWeaponList[std::size_t(std::clamp(c.weapon, 0, 6))].longGun) {
        c.aim = {std::clamp(yaw, -kPi / 2.0f, kPi / 2.0f), std::clamp(pitch, -0.6806784f, 0.7853982f)};
    } else {
        c.aim = {std::clamp(yaw, -1.8151424f, 1.9024088f), std::clamp(pitch, -0.99483764f, 0.6981317f)};
    }
}

} // namespace qz::game
