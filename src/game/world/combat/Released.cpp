// Released objects after the player let go of them: their speed from the
// body's motion, a thrown object's impact on the first target it reaches,
// and fast objects triggering the uber sections they pass.

#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/combat/MeleeGeometry.h"
#include "game/world/combat/MeleeStep.h"
#include "game/world/combat/ShotStep.h"

#include <glm/geometric.hpp>

#include <bit>
#include <set>

namespace qz::game {
namespace {

constexpr float kHurtSpeed = 150.0f;  ///< units per second
constexpr float kBreakSpeed = 30.0f;
constexpr float kRestSpeed = 1.0f;
constexpr float kDefaultReach = 40.0f;
constexpr uint32_t kAnyImpact = 6;
constexpr uint32_t kImpactA = 7;
constexpr uint32_t kImpactB = 8;

/// How far the object's collision reaches from its body origin, at least
/// 40; computed once per object name.
float reachOf(World& w, const std::string& name) {
    if (const auto known = w.combat().releasedReach().find(name); known != w.combat().releasedReach().end()) return known->second;
    float reach = kDefaultReach;
    if (const physics::ObjectPhysics* model = w.objectPhysics(name))
        for (const glm::vec3& v : modelCollisionVertices(*model)) reach = std::max(reach, glm::length(v));
    return w.combat().releasedReach().emplace(name, reach).first->second;
}

/// The placed bounds of the attached pieces of uber objects, gathered once
/// per melee step on first use.
struct UberPieces {
    bool gathered = false;
    std::vector<std::pair<int, MeleeBox>> boxes;

    const std::vector<std::pair<int, MeleeBox>>& of(const World& w) {
        if (gathered) return boxes;
        gathered = true;
        for (const collision::CollisionPiece& piece : w.units().collision().pieces)
            if (w.uber().states().contains(int(piece.id)))
                if (const std::optional<MeleeBox> box = pieceBounds(piece)) boxes.emplace_back(int(piece.id), *box);
        return boxes;
    }
};

/// The first living hostile target within reach takes the heavy hit.
bool impact(World& w, glm::vec3 at, glm::vec3 velocity, float speed, float reach) {
    const MeleeAttack heavy = w.anims ? w.anims->melee.attacks[3] : MeleeTuning{}.attacks[3];
    const std::vector<Damageable*> list = w.combat().damageables();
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
        gainAdrenaline(w.combat().state(), w.anims, before - std::max(d->health(), 0.0f));
        return true;
    }
    return false;
}

/// Whether a transition's trigger fires for an object passing at `speed`.
bool impactTrigger(const formats::UberTransition& t, float speed) {
    const int32_t value = std::bit_cast<int32_t>(t.triggerValue);
    return (t.triggerKind == kAnyImpact && value < 0) ||
           ((t.triggerKind == kImpactA || t.triggerKind == kImpactB) && float(value) < speed);
}

/// The uber sections near a fast object take their impact transitions.
void breakNear(World& w, UberPieces& pieces, int self, glm::vec3 at, float speed, float reach) {
    std::set<int> near;
    for (const auto& [uid, box] : pieces.of(w))
        if (uid != self && boxDistance(box, at) <= reach) near.insert(uid);
    for (const int uid : near) {
        const auto data = w.uber().blocks().find(uid);
        if (data == w.uber().blocks().end() || !data->second) continue;
        const formats::UberObject& block = *data->second;
        for (std::size_t i = 0; i < block.sections.size(); ++i) {
            const std::vector<UberSectionState>& states = w.uber().states().at(uid).sections;
            if (i >= states.size()) break;
            const UberSectionState& s = states[i];
            const formats::UberSection& def = block.sections[i];
            if (s.hidden || s.transition >= 0 || s.state < 0 || std::size_t(s.state) >= def.stateTransitions.size())
                continue;
            for (const uint32_t t : def.stateTransitions[std::size_t(s.state)]) {
                if (t >= def.transitions.size() || !impactTrigger(def.transitions[t], speed)) continue;
                w.uber().setUberSectionStateDirect(uid, int(i), int(def.transitions[t].targetState), w.uberContext());
                break;
            }
        }
    }
}

} // namespace

void trackReleased(World& w, float dt, const BodyMatrix& bodyMatrix) {
    MeleeState& m = w.combat().melee();
    UberPieces pieces;
    for (auto entry = m.lastPos.begin(); entry != m.lastPos.end();) {
        const int uid = entry->first;
        const script::Object* o = w.script.findObject(uid);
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
        const float reach = reachOf(w, name);
        if (const auto thrown = m.thrown.find(uid); thrown != m.thrown.end()) {
            if (speed > kHurtSpeed && impact(w, at, v, speed, reach)) thrown->second = 0.0f;
            thrown->second -= dt;
            if (thrown->second <= 0.0f) m.thrown.erase(thrown);
            if (speed > kBreakSpeed) breakNear(w, pieces, uid, at, speed, reach);
            ++entry;
            continue;
        }
        if (speed > kBreakSpeed) {
            breakNear(w, pieces, uid, at, speed, reach);
            ++entry;
        } else if (speed < kRestSpeed) {
            entry = m.lastPos.erase(entry);
        } else {
            ++entry;
        }
    }
}

} // namespace qz::game
