// Target lists and the target lock: gathering the candidates, the lock and
// soft lists, keeping, acquiring and cycling the target, the off-hand target.

#include "base/Angles.h"
#include "game/anim/AnimLibrary.h"
#include "game/combat/WeaponClipNames.h"
#include "game/playerstate/PlayerStateKind.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {


/// One accepted damageable while a list is built.
struct TargetCandidate {
    Damageable* target = nullptr;
    float distance = 0.0f;           ///< sight point to aim point, 3D
    float horizontalDistance = 0.0f; ///< the same in the ground plane
    float cameraAngle = 0.0f;        ///< radians off the camera's view direction
    float facingAngle = 0.0f;        ///< radians off the player's facing
};

float angleBetween(float dot, float n) { return n > 0.0f ? std::acos(std::clamp(dot / n, -1.0f, 1.0f)) : 0.0f; }

/// Whether a candidate can enter any stage of the lock list (`lockMode`) or
/// the soft list; one that cannot needs no wall test.
bool mayBeListed(const TargetTuning& t, const TargetCandidate& c, bool lockMode) {
    const float cone = t.coneDegrees * kDegToRad;
    if (lockMode)
        return c.distance <= t.nearRange || (c.distance <= t.farRange && (c.cameraAngle <= cone || c.facingAngle <= cone));
    return c.horizontalDistance <= t.softRange && c.facingAngle <= t.softConeDegrees * kDegToRad && c.cameraAngle <= cone;
}

std::vector<TargetCandidate> gatherCandidates(const Combat& combat, const CombatView& view, bool lockMode) {
    const TargetTuning& t = combat.targetTuning();
    const PlayerState& p = view.player;
    const glm::vec3 sight = p.position + glm::vec3(0.0f, 0.0f, t.eyeHeight);
    const glm::vec3 eye = view.camera.position;
    const glm::vec3 line = view.camera.target - eye;
    const glm::vec2 facing(std::cos(p.yaw), std::sin(p.yaw));
    std::vector<TargetCandidate> out;
    for (Damageable* target : combat.damageables()) {
        if (!target || !(target->health() > 0.0f) || target->faction() != 1) continue;
        const glm::vec3 aim = target->aimPoint();
        const glm::vec3 d = aim - sight;
        const float distance = glm::length(d);
        if (distance < 1.0f) continue;
        TargetCandidate c;
        c.target = target;
        c.distance = distance;
        c.horizontalDistance = std::sqrt(d.x * d.x + d.y * d.y);
        const glm::vec3 toAim = aim - eye;
        c.cameraAngle = angleBetween(glm::dot(line, toAim), glm::length(line) * glm::length(toAim));
        c.facingAngle = angleBetween(d.x * facing.x + d.y * facing.y, c.horizontalDistance * glm::length(facing));
        if (!mayBeListed(t, c, lockMode)) continue;
        // A wall counts only nearer than the target's near side: the ray
        // need not go further.
        const float reach = distance - target->radius();
        if (reach > 0.0f) {
            const collision::CollisionHit wall = view.collision.raycastDefault(sight, d / distance, reach);
            if (wall.hit && reach > wall.distance) continue;
        }
        out.push_back(c);
    }
    return out;
}

/// Appends the candidates passing `test` that are not yet listed, ordered
/// by `key` (stable: equal keys keep the targetable-list order).
template <typename Test, typename Key>
void addStage(std::vector<Damageable*>& list, const std::vector<TargetCandidate>& all, Test test, Key key) {
    std::vector<TargetCandidate> stage;
    for (const TargetCandidate& c : all)
        if (test(c) && std::find(list.begin(), list.end(), c.target) == list.end()) stage.push_back(c);
    std::stable_sort(stage.begin(), stage.end(),
                     [&](const TargetCandidate& a, const TargetCandidate& b) { return key(a) < key(b); });
    for (const TargetCandidate& c : stage) list.push_back(c.target);
}

bool inKeepRange(const Combat& combat, const CombatView& view, const Damageable* target) {
    return combat.isListed(target) && target->health() > 0.0f &&
           glm::distance(view.player.position, target->aimPoint()) <= combat.targetTuning().farRange;
}

/// Ends the head shot's open window (the target went away).
void closeWindow(PlayerCombat& c, const AnimLibrary* anims) {
    if (!(c.slowMo > 0.0f)) return;
    c.slowMo = 0.0f;
    startTimeRamp(c, anims, 1.0f);
}

} // namespace

bool Combat::isListed(const Damageable* target) const {
    return target && std::find(damageables_.begin(), damageables_.end(), target) != damageables_.end();
}

std::vector<Damageable*> buildTargetList(const Combat& combat, const CombatView& view, bool lockMode) {
    const TargetTuning& t = combat.targetTuning();
    const std::vector<TargetCandidate> all = gatherCandidates(combat, view, lockMode);
    const float cone = t.coneDegrees * kDegToRad;
    const auto distance = [](const TargetCandidate& c) { return c.distance; };
    const auto camera = [](const TargetCandidate& c) { return c.cameraAngle; };
    std::vector<Damageable*> list;
    if (lockMode) {
        addStage(list, all, [&](const TargetCandidate& c) { return c.distance <= t.nearRange; }, distance);
        addStage(list, all, [&](const TargetCandidate& c) { return c.distance <= t.farRange && c.cameraAngle <= cone; },
                 camera);
        addStage(list, all, [&](const TargetCandidate& c) { return c.distance <= t.farRange && c.facingAngle <= cone; },
                 camera);
    } else {
        const float softCone = t.softConeDegrees * kDegToRad;
        addStage(list, all,
                 [&](const TargetCandidate& c) {
                     return c.horizontalDistance <= t.softRange && c.facingAngle <= softCone && c.cameraAngle <= cone;
                 },
                 distance);
    }
    return list;
}

void Combat::updateTargetLock(const Actions& actions, bool switchPressed, const CombatView& view) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    if (c.target && !(c.drawn && inKeepRange(combat, view, c.target))) {
        c.target = nullptr;
        c.locked = false;
        closeWindow(c, view.anims);
    }
    if (!c.drawn) return;
    if (c.headShot.time < 0.0f) {
        if (c.manualAim) {
            c.target = nullptr;
            c.locked = false;
        } else if (!actions.aim) {
            c.locked = false;
            const std::vector<Damageable*> soft = buildTargetList(combat, view, false);
            c.target = soft.empty() ? nullptr : soft.front();
        } else if (c.locked && c.target) {
            if (switchPressed) {
                const std::vector<Damageable*> lock = buildTargetList(combat, view, true);
                if (!lock.empty()) {
                    const auto at = std::find(lock.begin(), lock.end(), c.target);
                    c.target = at != lock.end() && at + 1 != lock.end() ? *(at + 1) : lock.front();
                }
            }
        } else {
            const std::vector<Damageable*> lock = buildTargetList(combat, view, true);
            c.target = lock.empty() ? nullptr : lock.front();
            c.locked = c.target != nullptr;
        }
    }
    if (c.target) c.aimPoint = c.target->aimPoint();
}

void Combat::updateSecondTarget(float dt, const CombatView& view) {
    Combat& combat = *this;
    PlayerCombat& c = combat.state();
    const PlayerState& p = view.player;
    if (c.second && (c.second == c.target || !inKeepRange(combat, view, c.second))) c.second = nullptr;
    const bool dual = view.weapons[std::size_t(std::clamp(c.weapon, 0, 6))].dual;
    if (!dual || p.state == player_state::kVehicle || traversalWeaponClipStyle(p.state).has_value() || !c.target ||
        c.adrenalineMode || c.headShot.time >= 0.0f || c.manualAim) {
        c.second = nullptr;
        return;
    }
    c.secondTime += dt;
    const float interval = view.anims ? view.anims->playerObject.combatValues[3] : PlayerObjectTuning{}.combatValues[3];
    if (c.second && c.secondTime < interval) return;
    Damageable* next = nullptr;
    for (Damageable* t : buildTargetList(combat, view, false))
        if (t != c.target) {
            next = t;
            break;
        }
    if (next != c.second) {
        c.second = next;
        c.secondTime = 0.0f;
    }
}

int32_t Combat::targetKey(const Damageable* target, const CombatSaveView& view) const {
    if (!target) return 0;
    if (const int uid = view.uidOf(target); uid != 0) return uid;
    const auto at = std::find(damageables_.begin(), damageables_.end(), target);
    if (at == damageables_.end()) return 0;
    return ~int32_t(at - damageables_.begin());
}

} // namespace qz::game
