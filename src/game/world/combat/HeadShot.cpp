// The head shot: whether one may start, its start (stand-off spot, window
// and clip) and the running sequence with its slow-motion window, the pip
// and the kill shot.

#include "base/Angles.h"
#include "game/ai/EnemyType.h"
#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/ai/Enemies.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/player/Player.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr float kPipStart = 2.5f;
constexpr float kKillReach = 1.0f;
constexpr float kInputStep = 0.016666668f;
constexpr float kStandOff = 316.056f;
constexpr uint8_t kStandOffMask = 7;

PlayerObjectTuning tuningOf(const AnimLibrary* anims) { return anims ? anims->playerObject : PlayerObjectTuning{}; }

/// The entry of an enemy type's head-shot clips for `weapon`: handguns,
/// shotgun and speargun, rifle and tranquilizer gun, hammer.
std::size_t headShotClipSet(int weapon) {
    switch (weapon) {
    case 2: case 3: return 1;
    case 5: case 6: return 2;
    case 4: return 3;
    default: return 0;
    }
}

/// Adds `clip` to the player's library as `name` unless it has one.
void addPlayerClip(AnimLibrary* library, const std::string& name, const anim::Clip& clip) {
    if (library) library->clips.try_emplace(name, clip);
}

/// Takes the enemy type's head-shot clip for the weapon: its name in the
/// player's library, its length and its window.
void takeHeadShotClip(PlayerCombat& c, AnimLibrary* library, const ai::EnemyType& type) {
    PlayerCombat::HeadShot& h = c.headShot;
    const ai::HeadShotClip& entry = type.headShotClips[headShotClipSet(c.weapon)];
    const auto found = entry.clip.empty() ? type.clips.end() : type.clips.find(entry.clip);
    if (found == type.clips.end()) return;
    h.clip = type.name + ":" + entry.clip;
    addPlayerClip(library, h.clip, found->second);
    h.length = float(double(found->second.frameCount) * double(found->second.frameTicks) / 3000.0);
    if (entry.windowStart >= 0.0f) h.windowStart = entry.windowStart;
    h.windowEnd = entry.windowEnd > h.windowStart ? entry.windowEnd : h.length;
}

/// Whether the player may stand at `spot`: the way there at eye height is
/// free and there is ground below it.
bool spotFree(const Combat& combat, const CombatView& view, glm::vec2 spot) {
    const PlayerState& p = view.player;
    const float eye = p.position.z + combat.targetTuning().eyeHeight;
    const glm::vec3 from(p.position.x, p.position.y, eye);
    const glm::vec3 to(spot.x + 0.0001f, spot.y, eye);
    const float reach = view.tuning.capsuleRadius + glm::distance(spot, glm::vec2(p.position));
    const glm::vec3 d = to - from;
    if (glm::length(d) > 0.0f) {
        const glm::vec3 dir = glm::normalize(d);
        collision::CollisionHit way = view.collision.raycastStatic(kStandOffMask, from, dir, reach);
        way = view.collision.raycastPieces(kStandOffMask, from, dir, reach, way);
        if (way.hit) return false;
    }
    const glm::vec3 above(spot.x, spot.y, p.position.z + 50.0f);
    collision::CollisionHit ground = view.collision.raycastStatic(kStandOffMask, above, glm::vec3(0, 0, -1),
                                                                         150.0f);
    ground = view.collision.raycastPieces(kStandOffMask, above, glm::vec3(0, 0, -1), 150.0f, ground);
    return ground.hit;
}

void killShot(Combat& combat, const CombatView& view, int hand) {
    PlayerCombat& c = combat.state();
    const WeaponData& data = view.weapons[std::size_t(std::clamp(c.weapon, 0, 6))];
    const glm::mat4 frame = muzzleFrame(combat, view, hand);
    const glm::vec3 m = glm::vec3(frame * data.muzzleTransform[3]);
    const glm::vec3 a = c.target->aimPoint();
    const float h = c.target->health();
    ShotRecord record;
    record.from = m;
    record.to = a;
    record.hand = hand;
    record.hit = true;
    record.target = c.target;
    record.damage = h;
    record.muzzle = frame;
    DamageEvent event;
    event.amount = h;
    event.point = a;
    event.direction = glm::normalize(a - m + glm::vec3(0.000001f, 0.0f, 0.0f));
    event.hitKind = true;
    event.damageType = data.damageType;
    event.source = data.damageSource;
    c.target->applyDamage(event);
    c.shots.push_back(record);
    c.sinceShot[std::size_t(hand == 1 ? 1 : 0)] = 0.0f;
    c.shotsFired += 1;
}

} // namespace

void registerHeadShotClip(AnimLibrary* library, const ai::Enemies& enemies, const std::string& name) {
    const std::size_t colon = name.find(':');
    if (!library || colon == std::string::npos) return;
    const std::string object = name.substr(0, colon), clip = name.substr(colon + 1);
    for (const std::unique_ptr<ai::Enemy>& e : enemies.enemies)
        if (e->type && e->type->name == object)
            if (const auto found = e->type->clips.find(clip); found != e->type->clips.end()) {
                addPlayerClip(library, name, found->second);
                return;
            }
}

bool Combat::canHeadShot(const CombatView& view, const CombatHost& host) const {
    const Combat& combat = *this;
    const PlayerCombat& c = combat.state();
    const PlayerState& p = view.player;
    if (!c.headShotReady || c.headShot.time >= 0.0f) return false;
    if (!c.drawn || c.drawT < 1.0f) return false;
    if (!c.locked || !combat.isListed(c.target) || !(c.target->health() > 0.0f)) return false;
    if (p.state < 0 || p.state > player_state::kTurn || p.waterIndex >= 0 || !(combat.health().health > 0.0f)) return false;
    const glm::vec3 sight = p.position + glm::vec3(0.0f, 0.0f, combat.targetTuning().eyeHeight);
    if (glm::distance(sight, c.target->aimPoint()) > combat.targetTuning().nearRange) return false;
    if (const ai::Enemy* enemy = host.asEnemy(c.target)) return enemy->type && enemy->type->headShotRange > 0.0f;
    return true;
}

void Combat::startHeadShot(const CombatView& view, CombatHost& host, Player& player) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    if (!c.headShotRequest || c.headShot.time >= 0.0f) return;
    c.headShotRequest = false;
    if (!combat.canHeadShot(view, host)) return;
    c.headShot.clip.clear();
    c.headShot.length = 1.4f;
    c.headShot.windowStart = 0.4f;
    c.headShot.windowEnd = 1.0f;
    float range = kStandOff;
    ai::Enemy* enemy = host.asEnemy(c.target);
    if (enemy && enemy->type) {
        range = enemy->type->headShotRange;
        takeHeadShotClip(c, host.clipLibrary(), *enemy->type);
    }
    PlayerState& p = player.current;
    const glm::vec2 v = glm::vec2(c.target->position()) - glm::vec2(p.position);
    const float d = glm::length(v);
    const glm::vec2 u = d > range ? v / d : glm::vec2(std::cos(p.yaw), std::sin(p.yaw));
    glm::vec2 spot = glm::vec2(p.position) + u * (d - range);
    if (!spotFree(combat, view, spot)) spot = glm::vec2(p.position);
    const float yaw = std::atan2(u.y, u.x);
    if (c.headShot.clip.empty() || !player.startUseClip(c.headShot.clip, spot, p.position.z, yaw)) p.yaw = yaw;
    if (enemy && enemy->state.health > 0.0f && enemy->state.mode != ai::kDown && enemy->state.mode != ai::kRise) {
        enemy->state.leap = 0;
        enemy->state.yaw = std::atan2(p.position.y - enemy->state.pos.y, p.position.x - enemy->state.pos.x);
        enemy->setMode(ai::kHit);
        if (enemy->type && enemy->type->hasClip(enemy->type->vaultAdrenClip))
            enemy->playClip(enemy->type->vaultAdrenClip, false);
    }
    c.adrenaline = 0.0f;
    c.adrenalineMode = false;
    c.headShotReady = false;
    c.headShot.time = 0.0f;
    c.slowMo = 0.0f;
    c.manualAim = false;
    c.second = nullptr;
}

void Combat::tickHeadShot(const Actions& actions, bool firePressed, int hand, float dt, const CombatView& view) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    PlayerCombat::HeadShot& s = c.headShot;
    const float t0 = s.time;
    const float t = t0 + dt;
    s.time = t;
    const bool opens = s.windowStart > t0 && t >= s.windowStart;
    const bool alive = combat.isListed(c.target) && c.target->health() > 0.0f;
    bool input = false;
    if (alive) {
        if (opens && s.windowEnd > t) {
            c.rng = combatStep(c.rng);
            const float phi = (combatDraw(c.rng) - 0.5f + 0.5f) * 2.0f * kPi;
            c.pip = {kPipStart * std::cos(phi), kPipStart * std::sin(phi)};
            c.slowMo = s.windowEnd - t;
            startTimeRamp(c, view.anims, tuningOf(view.anims).combatValues[1]);
        } else if (c.slowMo > 0.0f) {
            c.slowMo = std::max(s.windowEnd - t, 0.0f);
            input = true;
        }
    } else if (c.slowMo > 0.0f) {
        c.slowMo = 0.0f;
        input = true;
    }
    if (input) {
        c.pip[0] += (2.0f * actions.right - 10.0f * actions.lookX) * kInputStep;
        c.pip[1] += (2.0f * actions.forward + 10.0f * actions.lookY) * kInputStep;
        if (firePressed && c.slowMo > 0.0f) {
            if (std::hypot(c.pip[0], c.pip[1]) <= kKillReach) killShot(combat, view, hand);
            c.slowMo = 0.0f;
            s.windowEnd = t;
            startTimeRamp(c, view.anims, 1.0f);
        } else if (c.slowMo > 0.0f) {
            return;
        } else {
            startTimeRamp(c, view.anims, 1.0f);
        }
    }
    if (t >= s.length && c.slowMo <= 0.0f) {
        s.time = -1.0f;
        s.clip.clear();
    }
}

} // namespace qz::game
