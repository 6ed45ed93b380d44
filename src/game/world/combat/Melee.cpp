// The melee step: kicks, the finishing move, strikes with the carried
// object and the recovery from a knock-down; a move runs while the player
// is in the melee or knocked state and does its one effect at its frame.

#include "game/anim/AnimLibrary.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/World.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/ShotStep.h"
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

const MeleeTuning& tuningOf(const World& w) {
    static const MeleeTuning fallback;
    return w.anims ? w.anims->melee : fallback;
}

KickWindow kickWindow(const World& w, std::string_view clip) {
    const auto& windows = tuningOf(w).kickWindows;
    const auto found = windows.find(clip);
    return found == windows.end() ? KickWindow{} : found->second;
}

/// The kick clip for a target `h` units above the feet.
const char* kickClip(const World& w, float h) {
    const std::array<float, 3>& k = tuningOf(w).kickHeights;
    return h < k[0] ? "melee_kick_low" : h < k[1] ? "melee_kick_mid" : h < k[2] ? "melee_kick_high" : "melee_kick_highest";
}

void faceTowards(PlayerState& p, glm::vec3 at) {
    const glm::vec2 d = glm::vec2(at) - glm::vec2(p.position);
    if (glm::length(d) > 1.0f) p.yaw = std::atan2(d.y, d.x);
}

/// Turns to the target and closes in to 60 units of its body.
void approach(World& w, const Damageable& target, float radius, float dt) {
    PlayerState& p = w.player.current;
    const glm::vec2 d = glm::vec2(target.position()) - glm::vec2(p.position);
    const float len = glm::length(d);
    if (len > 1.0f) p.yaw = std::atan2(d.y, d.x);
    const float gap = len - radius - w.player.tuning.capsuleRadius;
    if (gap > kApproachStop) w.player.moveGrounded(d / len * std::min(kApproachSpeed * dt, gap - kApproachStop), dt);
}

/// The kick's strike point: the foot further ahead when the pose has its
/// bones, else 150 ahead at 250 above the feet.
glm::vec3 kickPoint(const World& w) {
    const PlayerState& p = w.player.current;
    const glm::vec3 facing = facingOf(p);
    const glm::vec3 fallback = p.position + facing * kKickAhead + glm::vec3(0.0f, 0.0f, kKickHeight);
    if (!w.anims) return fallback;
    const std::vector<glm::vec3>& rest = w.anims->restPositions;
    if (w.pose().playerBones().size() != w.anims->skeleton.bones.size() || w.pose().playerBones().size() <= kPosedBones ||
        rest.size() < w.pose().playerBones().size())
        return fallback;
    int left = -1, right = -1;
    for (std::size_t i = 1; i < w.pose().playerBones().size(); ++i) {
        int& side = rest[i].x < 0.0f ? left : right;
        if (side < 0 || rest[i].z < rest[std::size_t(side)].z) side = int(i);
    }
    // A skeleton with no bone on one side has no foot there: the default point.
    if (left < 0 || right < 0) return fallback;
    const glm::mat4 model = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
    const glm::vec3 a(model * w.pose().playerBones()[std::size_t(left)][3]);
    const glm::vec3 b(model * w.pose().playerBones()[std::size_t(right)][3]);
    return glm::dot(a - p.position, facing) > glm::dot(b - p.position, facing) ? a : b;
}

/// The hit window of a strike with the carried object: the events of the
/// role whose clip plays.
KickWindow strikeWindow(World& w) {
    const script::Object* o = w.portables().held() != 0 ? w.script.findObject(w.portables().held()) : nullptr;
    const HostedType* type = o ? w.hostedType(o->name) : nullptr;
    if (!type) return {};
    for (const char* role : kStrikeRoles)
        if (const std::string* clip = type->roleClip(role); clip && *clip == w.player.current.clip)
            return {type->eventFrame(role, kHitStart).value_or(0), type->eventFrame(role, kHitEnd).value_or(0)};
    return {};
}

void advanceStrike(World& w, float frame, float dt) {
    MeleeState& m = w.combat().melee();
    Damageable* target = resolveMeleeTarget(w, m.target);
    if (target && !(target->health() > 0.0f)) target = nullptr;
    const bool hosted = m.move == MeleeMove::hostedStrike;
    const KickWindow window = hosted ? strikeWindow(w) : kickWindow(w, w.player.current.clip);
    if (target && float(window.hitStart) > frame) {
        approach(w, *target, target->radius(), dt);
        return;
    }
    if (m.landed || float(window.hitStart) > frame || frame > float(window.hitEnd + 1)) return;
    const PlayerState& p = w.player.current;
    const glm::vec3 point = hosted ? w.hostedHoldPosition() : kickPoint(w);
    if (target) {
        const glm::vec2 d = glm::vec2(target->position()) - glm::vec2(p.position);
        const float len = glm::length(d);
        const float gap = len - target->radius() - w.player.tuning.capsuleRadius;
        const bool ahead = len <= 0.0f || glm::dot(d / len, glm::vec2(facingOf(p))) > kStrikeCone;
        if (gap > kStrikeGap || !ahead) target = nullptr;
    }
    int object = m.object;
    if (object != 0 && w.kickableObject().uid != object && w.pickupCandidate().uid != object) object = 0;
    const MeleeTuning& t = tuningOf(w);
    const MeleeAttack& damage = hosted ? t.attacks[3] : m.sprint ? t.attacks[1] : t.attacks[0];
    if (w.meleeStrike(point, target, object, damage, hosted ? kHostedRadius : kKickRadius)) m.landed = true;
}

void advanceFatality(World& w, float frame, float dt) {
    MeleeState& m = w.combat().melee();
    ai::Enemy* enemy = w.asEnemy(resolveMeleeTarget(w, m.target));
    const float kill = float(kickWindow(w, kFatalityClip).hitStart);
    if (enemy && enemy->health() > 0.0f && kill > frame) {
        approach(w, *enemy, enemy->type->radius, dt);
        return;
    }
    if (m.landed || frame < kill) return;
    m.landed = true;
    if (!enemy || !(enemy->health() > 0.0f) || !downed(*enemy)) return;
    DamageEvent e;
    e.amount = tuningOf(w).attacks[2].amount;
    e.damageType = tuningOf(w).attacks[2].damageType;
    e.point = enemy->position() + glm::vec3(0.0f, 0.0f, 0.7f * enemy->height());
    e.direction = facingOf(w.player.current);
    enemy->applyDamage(e);
}

void advanceKnockDown(World& w, float dt) {
    MeleeState& m = w.combat().melee();
    if (!w.player.clipDone()) return;
    const bool back = m.target != 0;
    if (m.phase == 0) {
        m.landed = false;
        m.vel = glm::vec3(0.0f);
        m.timer = 0.0f;
        m.phase = 1;
        w.player.enterClipState(back ? "hitReact_landBack" : "Hit_LandFront", ps::kKnocked);
    } else if (m.phase == 1) {
        if (!m.landed) {
            m.timer += dt;
            if (m.timer < kLyingTime) return;
        }
        m.phase = 2;
        w.player.enterClipState(back ? "Hit_getupback" : "Hit_GetupFront", ps::kKnocked);
    } else {
        m.move = MeleeMove::none;
        m.phase = 0;
        m.target = 0;
        w.player.enterClipState("ng_idle", ps::kIdle);
    }
}

void advanceMove(World& w, float dt) {
    const float frame = meleeFrame(w);
    switch (w.combat().melee().move) {
    case MeleeMove::kick:
    case MeleeMove::hostedStrike: advanceStrike(w, frame, dt); break;
    case MeleeMove::fatality: advanceFatality(w, frame, dt); break;
    case MeleeMove::knockDown: advanceKnockDown(w, dt); break;
    case MeleeMove::pickUp:
    case MeleeMove::putDown:
    case MeleeMove::throwHeld: advanceCarryMove(w, frame); break;
    default: break;
    }
}

void endMove(World& w) {
    MeleeState& m = w.combat().melee();
    PlayerState& p = w.player.current;
    const int held = w.portables().held();
    if (m.move == MeleeMove::throwHeld && !m.landed && held != 0 && w.script.findObject(held) && w.playerCanAct())
        throwHeldObject(w, false);
    if (m.move == MeleeMove::dodge && !m.landed && m.vel != glm::vec3(0.0f) &&
        (p.state == ps::kIdle || p.state == ps::kFall)) {
        w.player.startFalling(glm::vec2(m.vel), m.vel.z);
        static constexpr std::array<const char*, 3> kInAir{"combat_jumpb_inair", "combat_jumpl_inair",
                                                           "combat_jumpr_inair"};
        if (m.phase > 0) {
            const char* clip = kInAir[std::size_t(std::min(m.phase, 3) - 1)];
            if (w.player.findClip(clip)) w.player.playClip(clip, true, false, 1.0f);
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
void kickWithoutTarget(World& w, Actions& actions) {
    const PickupCandidate c = w.pickupCandidate();
    if (c.spot && c.spot->kind != 3) return;
    KickTarget k = w.kickableObject();
    if (c.spot && c.spot->kind == 3 && w.uber().states().contains(c.uid) && c.uid != k.uid)
        k = {c.uid, tuningOf(w).kickHeights[1] - 1.0f};
    if (k.uid != 0) {
        if (const script::Object* o = w.script.findObject(k.uid)) faceTowards(w.player.current, o->position + o->offset);
        if (startMove(w, actions, kickClip(w, k.topHeight), MeleeMove::kick, nullptr)) w.combat().melee().object = k.uid;
        return;
    }
    startMove(w, actions, w.player.current.state == ps::kRun ? "melee_kick_move" : "melee_kick_mid", MeleeMove::kick,
              nullptr);
}

/// A strike with the carried object.
void strikeWithHeld(World& w, Actions& actions, Damageable* target) {
    const script::Object* o = w.script.findObject(w.portables().held());
    if (!o) return;
    const HostedType* type = w.hostedType(o->name);
    if (!target && w.pickupCandidate().spot) return;
    if (!type) return;
    for (const char* role : kStrikeRoles)
        if (const std::string* clip = type->roleClip(role); clip && startMove(w, actions, *clip, MeleeMove::hostedStrike, target))
            return;
}

void startNewMove(World& w, Actions& actions) {
    if (Damageable* downedTarget = w.meleeTarget(true); downedTarget && w.portables().held() == 0) {
        startMove(w, actions, kFatalityClip, MeleeMove::fatality, downedTarget);
        return;
    }
    Damageable* target = w.meleeTarget(false);
    if (w.portables().held() != 0) {
        strikeWithHeld(w, actions, target);
        return;
    }
    if (w.player.current.clip == "sprint_loop") {
        if (startMove(w, actions, "melee_kick_move", MeleeMove::kick, target)) w.combat().melee().sprint = true;
        return;
    }
    if (!target) {
        kickWithoutTarget(w, actions);
        return;
    }
    const ai::Enemy* enemy = w.asEnemy(target);
    const float tall = enemy && enemy->type->skeletonHeight > 0.0f ? enemy->type->skeletonHeight : target->height();
    startMove(w, actions, kickClip(w, target->position().z - w.player.current.position.z + tall), MeleeMove::kick, target);
}

} // namespace

float meleeFrame(const World& w) { return float(w.player.current.clipTime * 30.0); }

Damageable* resolveMeleeTarget(World& w, int32_t key) {
    if (key > 0) return w.enemies.findEnemy(key);
    if (key < 0) {
        const std::size_t index = std::size_t(~key);
        if (index < w.combat().damageables().size()) return w.combat().damageables()[index];
    }
    return nullptr;
}

bool startMove(World& w, Actions& actions, std::string_view clip, MeleeMove move, Damageable* target) {
    if (!w.player.findClip(clip)) return false;
    if (target) faceTowards(w.player.current, target->position());
    w.player.enterClipState(clip, ps::kMelee);
    MeleeState& m = w.combat().melee();
    m.move = move;
    m.target = w.combat().targetKey(target, w.combatSaveView());
    m.landed = false;
    m.sprint = false;
    m.object = 0;
    m.swallow = true;
    actions.interact = false;
    return true;
}

void World::tickMelee(Actions& actions, bool allowStart, float dt) {
    trackReleased(combat_, combatView(), combatHost_, dt,
                  [this](int uid) { return bodies_.scene().bodyMatrix(uid); });
    const int state = player.current.state;
    if (combat_.melee().move != MeleeMove::none && state != ps::kMelee && state != ps::kKnocked) endMove(*this);
    else if (combat_.melee().move != MeleeMove::none) advanceMove(*this, dt);
    if (allowStart && combat_.melee().move == MeleeMove::none && playerCanAct()) startNewMove(*this, actions);
}

} // namespace qz::game
