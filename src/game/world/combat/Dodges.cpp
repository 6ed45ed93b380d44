// The combat dodges with a target locked and empty hands: rolls, combat
// jumps to the back and the sides, and the vault over the locked enemy.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/ShotStep.h"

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
bool vault(World& w, Actions& a) {
    ai::Enemy* enemy = w.asEnemy(w.meleeTarget(false));
    if (!enemy || enemy != w.asEnemy(w.combat().state().target) || !enemy->type->hostedVaultClip) return false;
    const std::string clip = "vault:" + enemy->type->name;
    if (!w.player.findClip(clip) && w.clipLibrary())
        w.clipLibrary()->clips.try_emplace(clip, *enemy->type->hostedVaultClip);
    if (!vaultable(*enemy) || !w.player.findClip(clip)) return false;
    // The knocked mode (its getting up is the enemy behaviour's), then the
    // vault's hit clip.
    enemy->setMode(ai::kKnocked);
    enemy->state.modeTime = 0.0f;
    enemy->playClip(enemy->type->vaultHitClip, false);
    PlayerState& p = w.player.current;
    const glm::vec2 d = glm::vec2(enemy->position()) - glm::vec2(p.position);
    p.yaw = std::atan2(d.y, d.x);
    w.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = w.combat().melee();
    m.move = MeleeMove::vault;
    m.landed = true;
    m.target = enemy->uid;
    a.jump = false;
    return true;
}

void roll(World& w, Actions& a, int direction) {
    const char* clip = kRollClips[std::size_t(direction)];
    if (!w.player.findClip(clip)) return;
    w.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = w.combat().melee();
    m.move = MeleeMove::dodge;
    m.phase = 0;
    m.vel = glm::vec3(0.0f);
    m.landed = true;
    a.drop = false;
}

} // namespace

void dodgeControls(World& w, Actions& a, const CarryPresses& fresh) {
    const PlayerState& p = w.player.current;
    const Damageable* target = w.combat().state().target;
    if (p.waterIndex >= 0 || w.combat().health().health <= 0.0f || w.combat().state().slowMo > 0.0f || w.cameras().zoom() ||
        p.grappleTarget != 0 || !w.combat().state().locked || !w.combat().isListed(target) || !(target->health() > 0.0f))
        return;
    const int direction = stickDirection(a, w.player.cameraYaw, p.yaw);
    if (direction < 0) return;
    if (direction == 0 && fresh.jump) {
        if (p.state == ps::kRun && vault(w, a)) return;
        if (fresh.drop) roll(w, a, 0);
        return;
    }
    if (fresh.drop) {
        roll(w, a, direction);
        return;
    }
    if (!fresh.jump || direction == 0) return;
    const char* clip = kJumpClips[std::size_t(direction)];
    if (!w.player.findClip(clip)) return;
    w.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = w.combat().melee();
    m.move = MeleeMove::dodge;
    m.vel = jumpVelocity(direction, p.yaw);
    m.phase = direction;
    m.landed = false;
    a.jump = false;
}

} // namespace qz::game
