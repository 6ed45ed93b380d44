// The melee step: kicks, the finishing move, strikes with the carried
// object and the recovery from a knock-down; a move runs while the player
// is in the melee or knocked state and does its one effect at its frame.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/ai/Enemy.h"
#include "game/ai/EnemyType.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/PickupCandidate.h"
#include "game/world/combat/ShotStep.h"
#include "game/world/player/Player.h"
#include "script/Object.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>

namespace qz::game {
namespace {

namespace ps = player_state;

constexpr float kApproachSpeed = 1200.0f; ///< units per second
constexpr float kApproachStop = 60.0f;    ///< gap kept to the target
constexpr float kStrikeGap = 190.0f;
constexpr float kStrikeCone = 0.5f;
constexpr float kKickRadius = 70.0f;
constexpr float kHostedRadius = 150.0f;
constexpr float kKickAhead = 150.0f;
constexpr float kKickHeight = 250.0f;
constexpr std::size_t kPosedBones = 80;
constexpr float kLyingTime = 1.0f; ///< seconds on the ground after a knock-down
constexpr int kHitStart = 14;
constexpr int kHitEnd = 13;
constexpr const char* kFatalityClip = "melee_thrall_fatality";
constexpr std::array<const char*, 2> kStrikeRoles{"hosted_melee", "hosted_melee_front"};

bool downed(const ai::Enemy& e) { return e.state.mode == ai::kDown || e.state.mode == ai::kRise; }

glm::vec3 facingOf(const PlayerState& p) { return {std::cos(p.yaw), std::sin(p.yaw), 0.0f}; }

const MeleeTuning& tuningOf(const CombatView& view) {
    static const MeleeTuning fallback;
    return view.anims ? view.anims->melee : fallback;
}

KickWindow kickWindow(const CombatView& view, std::string_view clip) {
    const auto& windows = tuningOf(view).kickWindows;
    const auto found = windows.find(clip);
    return found == windows.end() ? KickWindow{} : found->second;
}

/// The kick clip for a target `h` units above the feet.
const char* kickClip(const CombatView& view, float h) {
    const std::array<float, 3>& k = tuningOf(view).kickHeights;
    return h < k[0] ? "melee_kick_low" : h < k[1] ? "melee_kick_mid" : h < k[2] ? "melee_kick_high" : "melee_kick_highest";
}

void faceTowards(PlayerState& p, glm::vec3 at) {
    const glm::vec2 d = glm::vec2(at) - glm::vec2(p.position);
    if (glm::length(d) > 1.0f) p.yaw = std::atan2(d.y, d.x);
}

/// Turns to the target and closes in to 60 units of its body.
void approach(Player& player, const Damageable& target, float radius, float dt) {
    PlayerState& p = player.current;
    const glm::vec2 d = glm::vec2(target.position()) - glm::vec2(p.position);
    const float len = glm::length(d);
    if (len > 1.0f) p.yaw = std::atan2(d.y, d.x);
    const float gap = len - radius - player.tuning.capsuleRadius;
    if (gap > kApproachStop) player.moveGrounded(d / len * std::min(kApproachSpeed * dt, gap - kApproachStop), dt);
}

/// The kick's strike point: the foot further ahead when the pose has its
/// bones, else 150 ahead at 250 above the feet.
glm::vec3 kickPoint(const CombatView& view) {
    const PlayerState& p = view.player;
    const glm::vec3 facing = facingOf(p);
    const glm::vec3 fallback = p.position + facing * kKickAhead + glm::vec3(0.0f, 0.0f, kKickHeight);
    if (!view.anims) return fallback;
    const std::vector<glm::vec3>& rest = view.anims->restPositions;
    const std::vector<glm::mat4>& bones = view.bones;
    if (bones.size() != view.anims->skeleton.bones.size() || bones.size() <= kPosedBones || rest.size() < bones.size())
        return fallback;
    int left = -1, right = -1;
    for (std::size_t i = 1; i < bones.size(); ++i) {
        int& side = rest[i].x < 0.0f ? left : right;
        if (side < 0 || rest[i].z < rest[std::size_t(side)].z) side = int(i);
    }
    // A skeleton with no bone on one side has no foot there: the default point.
    if (left < 0 || right < 0) return fallback;
    const glm::mat4 model = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
    const glm::vec3 a(model * bones[std::size_t(left)][3]);
    const glm::vec3 b(model * bones[std::size_t(right)][3]);
    return glm::dot(a - p.position, facing) > glm::dot(b - p.position, facing) ? a : b;
}

/// The hit window of a strike with the carried object: the events of the
/// role whose clip plays.
KickWindow strikeWindow(const MeleeStep& s) {
    const int held = s.host.heldObject();
    const script::Object* o = held != 0 ? s.view.script.findObject(held) : nullptr;
    const HostedType* type = o ? s.combat.hostedType(o->name, s.view, s.host) : nullptr;
    if (!type) return {};
    for (const char* role : kStrikeRoles)
        if (const std::string* clip = type->roleClip(role); clip && *clip == s.player.current.clip)
            return {type->eventFrame(role, kHitStart).value_or(0), type->eventFrame(role, kHitEnd).value_or(0)};
    return {};
}

void advanceStrike(const MeleeStep& s, float frame, float dt) {
    MeleeState& m = s.combat.melee();
    Damageable* target = resolveMeleeTarget(s.combat, s.host, m.target);
    if (target && !(target->health() > 0.0f)) target = nullptr;
    const bool hosted = m.move == MeleeMove::hostedStrike;
    const KickWindow window = hosted ? strikeWindow(s) : kickWindow(s.view, s.player.current.clip);
    if (target && float(window.hitStart) > frame) {
        approach(s.player, *target, target->radius(), dt);
        return;
    }
    if (m.landed || float(window.hitStart) > frame || frame > float(window.hitEnd + 1)) return;
    const PlayerState& p = s.player.current;
    const glm::vec3 point = hosted ? s.combat.hostedHoldPosition(s.view, s.host) : kickPoint(s.view);
    if (target) {
        const glm::vec2 d = glm::vec2(target->position()) - glm::vec2(p.position);
        const float len = glm::length(d);
        const float gap = len - target->radius() - s.player.tuning.capsuleRadius;
        const bool ahead = len <= 0.0f || glm::dot(d / len, glm::vec2(facingOf(p))) > kStrikeCone;
        if (gap > kStrikeGap || !ahead) target = nullptr;
    }
    int object = m.object;
    if (object != 0 && s.combat.kickableObject(s.view, s.host).uid != object && s.host.pickupCandidate().uid != object)
        object = 0;
    const MeleeTuning& t = tuningOf(s.view);
    const MeleeAttack& damage = hosted ? t.attacks[3] : m.sprint ? t.attacks[1] : t.attacks[0];
    if (s.combat.meleeStrike(point, target, object, damage, hosted ? kHostedRadius : kKickRadius, s.view, s.host))
        m.landed = true;
}

void advanceFatality(const MeleeStep& s, float frame, float dt) {
    MeleeState& m = s.combat.melee();
    ai::Enemy* enemy = s.host.asEnemy(resolveMeleeTarget(s.combat, s.host, m.target));
    const float kill = float(kickWindow(s.view, kFatalityClip).hitStart);
    if (enemy && enemy->health() > 0.0f && kill > frame) {
        approach(s.player, *enemy, enemy->type->radius, dt);
        return;
    }
    if (m.landed || frame < kill) return;
    m.landed = true;
    if (!enemy || !(enemy->health() > 0.0f) || !downed(*enemy)) return;
    DamageEvent e;
    e.amount = tuningOf(s.view).attacks[2].amount;
    e.damageType = tuningOf(s.view).attacks[2].damageType;
    e.point = enemy->position() + glm::vec3(0.0f, 0.0f, 0.7f * enemy->height());
    e.direction = facingOf(s.player.current);
    enemy->applyDamage(e);
}

void advanceKnockDown(MeleeState& m, Player& player, float dt) {
    if (!player.clipDone()) return;
    const bool back = m.target != 0;
    if (m.phase == 0) {
        m.landed = false;
        m.vel = glm::vec3(0.0f);
        m.timer = 0.0f;
        m.phase = 1;
        player.enterClipState(back ? "hitReact_landBack" : "Hit_LandFront", ps::kKnocked);
    } else if (m.phase == 1) {
        if (!m.landed) {
            m.timer += dt;
            if (m.timer < kLyingTime) return;
        }
        m.phase = 2;
        player.enterClipState(back ? "Hit_getupback" : "Hit_GetupFront", ps::kKnocked);
    } else {
        m.move = MeleeMove::none;
        m.phase = 0;
        m.target = 0;
        player.enterClipState("ng_idle", ps::kIdle);
    }
}

void advanceMove(const MeleeStep& s, float dt) {
    const float frame = meleeFrame(s.player);
    switch (s.combat.melee().move) {
    case MeleeMove::kick:
    case MeleeMove::hostedStrike: advanceStrike(s, frame, dt); break;
    case MeleeMove::fatality: advanceFatality(s, frame, dt); break;
    case MeleeMove::knockDown: advanceKnockDown(s.combat.melee(), s.player, dt); break;
    case MeleeMove::pickUp:
    case MeleeMove::putDown:
    case MeleeMove::throwHeld: advanceCarryMove(s, frame); break;
    default: break;
    }
}

void endMove(const MeleeStep& s) {
    MeleeState& m = s.combat.melee();
    PlayerState& p = s.player.current;
    const int held = s.host.heldObject();
    if (m.move == MeleeMove::throwHeld && !m.landed && held != 0 && s.view.script.findObject(held) &&
        s.combat.playerCanAct(s.view, s.host))
        throwHeldObject(s, false);
    if (m.move == MeleeMove::dodge && !m.landed && m.vel != glm::vec3(0.0f) &&
        (p.state == ps::kIdle || p.state == ps::kFall)) {
        s.player.startFalling(glm::vec2(m.vel), m.vel.z);
        static constexpr std::array<const char*, 3> kInAir{"combat_jumpb_inair", "combat_jumpl_inair",
                                                           "combat_jumpr_inair"};
        if (m.phase > 0) {
            const char* clip = kInAir[std::size_t(std::min(m.phase, 3) - 1)];
            if (s.player.findClip(clip)) s.player.playClip(clip, true, false, 1.0f);
        }
    }
    m.move = MeleeMove::none;
    m.target = 0;
    m.object = 0;
    m.landed = false;
    m.sprint = false;
    m.phase = 0;
    m.vel = glm::vec3(0.0f);
}

/// A kick at a kickable object or the air, when nothing stands in reach.
void kickWithoutTarget(const MeleeStep& s, Actions& actions) {
    const PickupCandidate c = s.host.pickupCandidate();
    if (c.spot && c.spot->kind != 3) return;
    KickTarget k = s.combat.kickableObject(s.view, s.host);
    if (c.spot && c.spot->kind == 3 && s.host.isUberObject(c.uid) && c.uid != k.uid)
        k = {c.uid, tuningOf(s.view).kickHeights[1] - 1.0f};
    if (k.uid != 0) {
        if (const script::Object* o = s.view.script.findObject(k.uid))
            faceTowards(s.player.current, o->position + o->offset);
        if (startMove(s, actions, kickClip(s.view, k.topHeight), MeleeMove::kick, nullptr)) s.combat.melee().object = k.uid;
        return;
    }
    startMove(s, actions, s.player.current.state == ps::kRun ? "melee_kick_move" : "melee_kick_mid", MeleeMove::kick,
              nullptr);
}

/// A strike with the carried object.
void strikeWithHeld(const MeleeStep& s, Actions& actions, Damageable* target) {
    const script::Object* o = s.view.script.findObject(s.host.heldObject());
    if (!o) return;
    const HostedType* type = s.combat.hostedType(o->name, s.view, s.host);
    if (!target && s.host.pickupCandidate().spot) return;
    if (!type) return;
    for (const char* role : kStrikeRoles)
        if (const std::string* clip = type->roleClip(role); clip && startMove(s, actions, *clip, MeleeMove::hostedStrike, target))
            return;
}

void startNewMove(const MeleeStep& s, Actions& actions) {
    if (Damageable* downedTarget = s.combat.meleeTarget(true, s.view, s.host); downedTarget && s.host.heldObject() == 0) {
        startMove(s, actions, kFatalityClip, MeleeMove::fatality, downedTarget);
        return;
    }
    Damageable* target = s.combat.meleeTarget(false, s.view, s.host);
    if (s.host.heldObject() != 0) {
        strikeWithHeld(s, actions, target);
        return;
    }
    if (s.player.current.clip == "sprint_loop") {
        if (startMove(s, actions, "melee_kick_move", MeleeMove::kick, target)) s.combat.melee().sprint = true;
        return;
    }
    if (!target) {
        kickWithoutTarget(s, actions);
        return;
    }
    const ai::Enemy* enemy = s.host.asEnemy(target);
    const float tall = enemy && enemy->type->skeletonHeight > 0.0f ? enemy->type->skeletonHeight : target->height();
    startMove(s, actions, kickClip(s.view, target->position().z - s.player.current.position.z + tall), MeleeMove::kick,
              target);
}

} // namespace

float meleeFrame(const Player& player) { return float(player.current.clipTime * 30.0); }

Damageable* resolveMeleeTarget(const Combat& combat, CombatHost& host, int32_t key) {
    if (key > 0) return host.findEnemy(key);
    if (key < 0) {
        const std::size_t index = std::size_t(~key);
        if (index < combat.damageables().size()) return combat.damageables()[index];
    }
    return nullptr;
}

bool startMove(const MeleeStep& s, Actions& actions, std::string_view clip, MeleeMove move, Damageable* target) {
    if (!s.player.findClip(clip)) return false;
    if (target) faceTowards(s.player.current, target->position());
    s.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = s.combat.melee();
    m.move = move;
    const CombatHost& host = s.host;
    const CombatSaveView enemies{[&host](const Damageable* t) {
        const ai::Enemy* e = host.asEnemy(t);
        return e ? e->uid : 0;
    }};
    m.target = s.combat.targetKey(target, enemies);
    m.landed = false;
    m.sprint = false;
    m.object = 0;
    m.swallow = true;
    actions.interact = false;
    return true;
}

void Combat::tickMelee(Actions& actions, bool allowStart, float dt, const CombatView& view, CombatHost& host,
                       Player& player) {
    trackReleased(*this, view, host, dt, [&host](int uid) { return host.bodyMatrix(uid); });
    const MeleeStep step{*this, view, host, player};
    const int state = player.current.state;
    if (melee_.move != MeleeMove::none && state != ps::kMelee && state != ps::kKnocked) endMove(step);
    else if (melee_.move != MeleeMove::none) advanceMove(step, dt);
    if (allowStart && melee_.move == MeleeMove::none && playerCanAct(view, host)) startNewMove(step, actions);
}

} // namespace qz::game
