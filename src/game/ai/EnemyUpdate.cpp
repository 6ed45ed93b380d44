// The enemy set's tick: placements armed by distance, each enemy's
// perception, mode step, body movement and pose, then the voice cues and
// the spreading of alerts between armed enemies.
#include "game/ai/Enemies.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::game::ai {

namespace {

constexpr float kPlacementHeight = 2000.0f;
constexpr float kVoiceCooldown = 4.0f;
constexpr float kAlertSpread = 3000.0f;

bool calm(int mode) {
    return mode == kIdle || mode == kReturn || mode == kPatrol || mode == kSearch || mode == kInvestigate;
}

/// The point the enemy heads for, for the others to keep apart from; NaN for none.
glm::vec3 goalOf(const Enemy& e) {
    const EnemyState& s = e.state;
    if (s.health > 0.0f && s.mode == kFlank) return s.goal;
    if (s.health > 0.0f && (s.mode == kPatrol || s.mode == kIdle) && s.path >= 0 &&
        size_t(s.path) < e.routes.size() && s.patrolIndex >= 0 && size_t(s.patrolIndex) < e.routes[size_t(s.path)].size())
        return e.routes[size_t(s.path)][size_t(s.patrolIndex)].pos;
    return glm::vec3(std::numeric_limits<float>::quiet_NaN());
}

/// The mesh with the smallest agent radius that fits `radius`, else the widest.
const NavMesh* navFor(const std::map<uint32_t, NavMesh>& meshes, float radius) {
    const NavMesh* fit = nullptr;
    const NavMesh* widest = nullptr;
    for (const auto& [id, mesh] : meshes) {
        if (mesh.radius >= radius && (fit == nullptr || mesh.radius < fit->radius)) fit = &mesh;
        if (widest == nullptr || mesh.radius > widest->radius) widest = &mesh;
    }
    return fit != nullptr ? fit : widest;
}

void countDown(float& timer, float dt) { timer = std::max(0.0f, timer - dt); }

} // namespace

void Enemy::modeStep(EnemyStep& step) {
    switch (state.mode) {
    case kIdle: idleStep(step); break;
    case kAlert: alertStep(step); break;
    case kChase: chaseStep(step); break;
    case kAttack: attackStep(step); break;
    case kDead: deadStep(step); break;
    case kFire: fireStep(step); break;
    case kSleep: sleepStep(step); break;
    case kCling: clingStep(step); break;
    case kDrop: dropStep(step); break;
    case kDown: downStep(step); break;
    case kRise: riseStep(step); break;
    case kReturn: returnStep(step); break;
    case kCover: coverStep(step); break;
    case kCrawl: crawlStep(step); break;
    case kPatrol: patrolStep(step); break;
    case kSearch: searchStep(step); break;
    case kFlank: flankStep(step); break;
    case kDodge: dodgeStep(step); break;
    case kInvestigate: investigateStep(step); break;
    case kKnocked: knockedStep(step); break;
    case kHit:
    case kSpawning:
    case kReload:
        if (clipDone()) setMode(kChase);
        break;
    default: break;
    }
}

void Enemies::tick(const collision::CollisionMesh& mesh, std::span<const WaterBox> water, const Target& target,
                   const DamageCallback& damage, float dt) {
    for (size_t i = 0; i < placements.size(); ++i) {
        Placement& p = placements[i];
        if (p.spawned || !p.armed) continue;
        const float d = glm::length(glm::vec2(target.position) - glm::vec2(p.pos));
        if (d <= p.radius && std::fabs(target.position.z - p.pos.z) <= kPlacementHeight) spawnPlacement(p);
    }
    shots.clear();
    goals.clear();
    for (const std::unique_ptr<Enemy>& e : enemies) goals.push_back(goalOf(*e));

    for (size_t i = 0; i < enemies.size(); ++i) {
        Enemy& e = *enemies[i];
        EnemyState& s = e.state;
        const auto guard = guards.find(e.uid);
        if (guard != guards.end() && guard->second.size() != e.territories.size()) rebuildGuards(e);
        e.coverPoints = coverPoints;
        e.nav = e.type->locomotion == 2 || navByLayer.empty() ? nullptr : navFor(navByLayer, e.type->radius);
        e.otherGoals = goals;
        e.ragdollsActive = 0;
        e.piecesActive = 0;
        for (size_t k = 0; k < enemies.size(); ++k) {
            if (k == i) continue;
            const int phase = enemies[k]->state.ragdollPhase;
            e.ragdollsActive += phase == 1 || phase == 2 ? 1 : 0;
            e.piecesActive += phase == 4 ? 1 : 0;
        }
        e.prev = s;

        EnemyStep step{mesh, water, target, damage, shots};
        step.dt = dt;
        step.swimmer = e.isSwimmer();
        s.modeTime += dt;
        countDown(s.cooldown, dt);
        for (float& c : s.fireCooldown) countDown(c, dt);
        countDown(s.coverCooldown, dt);
        countDown(s.flankWait, dt);
        countDown(s.dodgeWait, dt);
        if (s.ragdollPhase != 0) {
            e.updatePose(false, dt);
        } else {
            e.perceive(step);
            e.linkArmed = false;
            if (s.leap != 0) {
                e.jumpStep(dt);
            } else {
                const RootMotion motion = e.advanceClip(dt);
                step.ground = motion.xy;
                if (step.swimmer) step.free = glm::vec3(motion.xy, motion.dz);
                e.modeStep(step);
                e.moveBody(step);
            }
            e.updatePose(false, dt);
        }
        goals[i] = goalOf(e);
    }

    voiceCooldown = std::max(0.0f, voiceCooldown - dt);
    voiceEvents.clear();
    std::vector<Enemy*> alerted;
    for (size_t i = 0; i < enemies.size(); ++i) {
        Enemy& e = *enemies[i];
        if (!e.type->canShoot()) continue;
        // The mode at the end of the last update: a hit between two updates
        // (the player's weapons run after them) alerts or kills an enemy
        // after `prev` was taken, and is still news to this pass.
        const int mode = e.state.mode, previous = e.updatedMode >= 0 ? e.updatedMode : e.prev.mode;
        if (mode == kAlert && calm(previous)) {
            if (!e.state.loop && !(voiceCooldown > 0.0f)) {
                voiceEvents.push_back({e.uid, "EAR", e.state.pos});
                voiceCooldown = kVoiceCooldown;
            }
            alerted.push_back(&e);
        } else if (mode == kCover && previous != kCover) {
            if (!(voiceCooldown > 0.0f)) {
                voiceEvents.push_back({e.uid, "CBR", e.state.pos});
                voiceCooldown = kVoiceCooldown;
            }
        } else if ((mode == kIdle || mode == kSearch) && previous == kChase) {
            postVoiceEvent(e, "SWP");
        } else if (mode == kDead && previous != kDead) {
            for (size_t k = 0; k < enemies.size(); ++k) {
                const Enemy& other = *enemies[k];
                if (k == i || !(other.state.health > 0.0f) || !other.type->canShoot() ||
                    glm::distance(other.state.pos, e.state.pos) > kAlertSpread)
                    continue;
                postVoiceEvent(other, "FDY");
                break;
            }
        }
    }
    for (const Enemy* a : alerted) {
        for (const std::unique_ptr<Enemy>& other : enemies) {
            Enemy& b = *other;
            if (&b == a || !b.type->canShoot() || !calm(b.state.mode) ||
                !(glm::distance(b.state.pos, a->state.pos) < kAlertSpread))
                continue;
            const EnemyType& t = *b.type;
            b.state.lastSeen = a->state.lastSeen;
            b.state.mode = kAlert;
            b.state.modeTime = 0.0f;
            b.state.unseenTime = 0.0f;
            b.playClip(t.alertIdleClip.empty() ? t.idleClip : t.alertIdleClip, true);
        }
    }
    for (const std::unique_ptr<Enemy>& e : enemies) e->updatedMode = e->state.mode;
}

} // namespace qz::game::ai
