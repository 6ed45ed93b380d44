// Released objects after the player let go of them: their speed from the
// body's motion, a thrown object's impact on the first target it reaches,
// and fast objects triggering the uber sections they pass.

#include "game/anim/AnimLibrary.h"
#include "game/world/combat/Combat.h"
#include "game/world/combat/CombatView.h"
#include "game/world/combat/MeleeGeometry.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <set>

namespace qz::game {
namespace {

constexpr float kHurtSpeed = 150.0f;  ///< units per second
constexpr float kBreakSpeed = 30.0f;
constexpr float kRestSpeed = 1.0f;
constexpr float kDefaultReach = 40.0f;

/// How far the object's collision reaches from its body origin, at least
/// 40; computed once per object name.
float reachOf(Combat& combat, CombatHost& host, const std::string& name) {
    if (const auto known = combat.releasedReach().find(name); known != combat.releasedReach().end()) return known->second;
    float reach = kDefaultReach;
    if (const physics::ObjectPhysics* model = host.objectModels().objectPhysics(name))
        for (const glm::vec3& v : modelCollisionVertices(*model)) reach = std::max(reach, glm::length(v));
    return combat.releasedReach().emplace(name, reach).first->second;
}

/// The placed bounds of the attached pieces of uber objects, gathered once
/// per melee step on first use.
struct UberPieces {
    bool gathered = false;
    std::vector<std::pair<int, MeleeBox>> boxes;

    const std::vector<std::pair<int, MeleeBox>>& of(const CombatView& view, const CombatHost& host) {
        if (gathered) return boxes;
        gathered = true;
        for (const collision::CollisionPiece& piece : view.collision.pieces)
            if (host.isUberObject(int(piece.id)))
                if (const std::optional<MeleeBox> box = pieceBounds(piece)) boxes.emplace_back(int(piece.id), *box);
        return boxes;
    }
};

/// The first living hostile target within reach takes the heavy hit.
bool impact(Combat& combat, const CombatView& view, glm::vec3 at, glm::vec3 velocity, float speed, float reach) {
    const MeleeAttack heavy = view.anims ? view.anims->melee.attacks[3] : MeleeTuning{}.attacks[3];
    const std::vector<Damageable*> list = combat.damageables();
    for (Damageable* d : list) {
        if (!d || !(d->health() > 0.0f) || d->faction() != 1 || extentDistance(*d, at) > d->radius() + reach) continue;
        DamageEvent e;
        e.amount = heavy.amount;
        e.damageType = heavy.damageType;
        e.point = clampedToExtent(*d, at);
        e.direction = velocity / speed;
        e.knock = true;
        const float before = d->health();
        d->applyDamage(e);
        gainAdrenaline(combat.state(), view.anims, before - std::max(d->health(), 0.0f));
        return true;
    }
    return false;
}

/// The uber sections near a fast object take their impact transitions.
void breakNear(CombatHost& host, const CombatView& view, UberPieces& pieces, int self, glm::vec3 at, float speed,
               float reach) {
    std::set<int> near;
    for (const auto& [uid, box] : pieces.of(view, host))
        if (uid != self && boxDistance(box, at) <= reach) near.insert(uid);
    for (const int uid : near) host.impactUberObject(uid, speed);
}

} // namespace

void trackReleased(Combat& combat, const CombatView& view, CombatHost& host, float dt,
                   const BodyMatrix& bodyMatrix) {
    MeleeState& m = combat.melee();
    UberPieces pieces;
    for (auto entry = m.lastPos.begin(); entry != m.lastPos.end();) {
        const int uid = entry->first;
        const script::Object* o = view.script.findObject(uid);
        if (!o || !o->loose) {
            m.thrown.erase(uid);
            entry = m.lastPos.erase(entry);
            continue;
        }
        const std::string name = o->name;
        const std::optional<glm::mat4> body = bodyMatrix(uid);
        if (!body) {
            ++entry;
            continue;
        }
        const glm::vec3 at((*body)[3]);
        const glm::vec3 v = dt > 0.0f ? (at - entry->second) / dt : glm::vec3(0.0f);
        const float speed = glm::length(v);
        entry->second = at;
        const float reach = reachOf(combat, host, name);
        if (const auto thrown = m.thrown.find(uid); thrown != m.thrown.end()) {
            if (speed > kHurtSpeed && impact(combat, view, at, v, speed, reach)) thrown->second = 0.0f;
            thrown->second -= dt;
            if (thrown->second <= 0.0f) m.thrown.erase(thrown);
            if (speed > kBreakSpeed) breakNear(host, view, pieces, uid, at, speed, reach);
            ++entry;
            continue;
        }
        if (speed > kBreakSpeed) {
            breakNear(host, view, pieces, uid, at, speed, reach);
            ++entry;
        } else if (speed < kRestSpeed) {
            entry = m.lastPos.erase(entry);
        } else {
            ++entry;
        }
    }
}

} // namespace qz::game
