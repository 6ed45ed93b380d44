// The combat dodges with a target locked and empty hands: rolls, combat
// jumps to the back and the sides, and the vault over the locked enemy.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/ai/Enemy.h"
#include "game/ai/EnemyType.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/ShotStep.h"
#include "game/world/player/Player.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr float kDeadZone = 0.3f;
constexpr float kJumpSpeed = 1200.0f; ///< units per second, horizontal
constexpr float kJumpLift = 900.0f;
constexpr std::array<const char*, 4> kRollClips{"combat_rollfront", "combat_rollback", "combat_rollleft",
                                                 "combat_rollright"};
constexpr std::array<const char*, 4> kJumpClips{nullptr, "combat_jumpb_takeoff", "combat_jumpl_takeoff",
                                                 "combat_jumpr_takeoff"};

/// The stick's direction relative to the facing: 0 forward, 1 back, 2
/// left, 3 right; -1 inside the dead zone.
int stickDirection(const Actions& a, float cameraYaw, float yaw) {
    const float c = cameraYaw;
    const glm::vec2 m(a.forward * std::cos(c) + a.right * std::sin(c), a.forward * std::sin(c) - a.right * std::cos(c));
    if (glm::length(m) <= kDeadZone) return -1;
    const float ahead = glm::dot(m, glm::vec2(std::cos(yaw), std::sin(yaw)));
    const float left = glm::dot(m, glm::vec2(-std::sin(yaw), std::cos(yaw)));
    if (std::fabs(ahead) >= std::fabs(left)) return ahead > 0.0f ? 0 : 1;
    return left > 0.0f ? 2 : 3;
}

glm::vec3 jumpVelocity(int direction, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    const glm::vec2 h = direction == 1 ? glm::vec2(-c, -s) : direction == 2 ? glm::vec2(-s, c) : glm::vec2(s, -c);
    return {h * kJumpSpeed, kJumpLift};
}

bool vaultable(const ai::Enemy& e) {
    const int mode = e.state.mode;
    return e.health() > 0.0f && !e.type->vaultHitClip.empty() && e.state.leap == 0 && mode != ai::kSpawning &&
           mode != ai::kSleep && mode != ai::kCling && mode != ai::kDown && mode != ai::kRise && mode != ai::kCrawl;
}

/// The vault over the locked enemy; true when it started.
bool vault(const MeleeStep& s, Actions& a) {
    ai::Enemy* enemy = s.host.asEnemy(s.combat.meleeTarget(false, s.view, s.host));
    if (!enemy || enemy != s.host.asEnemy(s.combat.state().target) || !enemy->type->hostedVaultClip) return false;
    const std::string clip = "vault:" + enemy->type->name;
    if (!s.player.findClip(clip) && s.host.clipLibrary())
        s.host.clipLibrary()->clips.try_emplace(clip, *enemy->type->hostedVaultClip);
    if (!vaultable(*enemy) || !s.player.findClip(clip)) return false;
    // The knocked mode (its getting up is the enemy behaviour's), then the
    // vault's hit clip.
    enemy->setMode(ai::kKnocked);
    enemy->state.modeTime = 0.0f;
    enemy->playClip(enemy->type->vaultHitClip, false);
    PlayerState& p = s.player.current;
    const glm::vec2 d = glm::vec2(enemy->position()) - glm::vec2(p.position);
    p.yaw = std::atan2(d.y, d.x);
    s.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = s.combat.melee();
    m.move = MeleeMove::vault;
    m.landed = true;
    m.target = enemy->uid;
    a.jump = false;
    return true;
}

void roll(const MeleeStep& s, Actions& a, int direction) {
    const char* clip = kRollClips[std::size_t(direction)];
    if (!s.player.findClip(clip)) return;
    s.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = s.combat.melee();
    m.move = MeleeMove::dodge;
    m.phase = 0;
    m.vel = glm::vec3(0.0f);
    m.landed = true;
    a.drop = false;
}

} // namespace

void dodgeControls(const MeleeStep& s, Actions& a, const CarryPresses& fresh) {
    const PlayerState& p = s.player.current;
    const Damageable* target = s.combat.state().target;
    if (p.waterIndex >= 0 || s.combat.health().health <= 0.0f || s.combat.state().slowMo > 0.0f || s.host.cameraZoomed() ||
        p.grappleTarget != 0 || !s.combat.state().locked || !s.combat.isListed(target) || !(target->health() > 0.0f))
        return;
    const int direction = stickDirection(a, s.player.cameraYaw, p.yaw);
    if (direction < 0) return;
    if (direction == 0 && fresh.jump) {
        if (p.state == ps::kRun && vault(s, a)) return;
        if (fresh.drop) roll(s, a, 0);
        return;
    }
    if (fresh.drop) {
        roll(s, a, direction);
        return;
    }
    if (!fresh.jump || direction == 0) return;
    const char* clip = kJumpClips[std::size_t(direction)];
    if (!s.player.findClip(clip)) return;
    s.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = s.combat.melee();
    m.move = MeleeMove::dodge;
    m.vel = jumpVelocity(direction, p.yaw);
    m.phase = direction;
    m.landed = false;
    a.jump = false;
}

} // namespace qz::game
