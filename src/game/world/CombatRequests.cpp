// What the player's combat asks of the World's other parts: object models,
// the clip library, object transforms, the shots' and blasts' hits on
// script and uber objects, the player's damage, explosions, the ridden
// bike, the camera zoom, the spline camera, the health packs, the messages,
// the enemies, the physics bodies and the carried objects.

#include "game/world/World.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace qz::game {
namespace {

constexpr unsigned kObjectHitEvent = 35;
constexpr float kShotPush = 3000.0f; ///< the impulse a shot gives the joints it hits

/// The push of a shot on the joints of uber object `uid` that a joint watch
/// names, in key order: a hinge speeds up by the turn the push gives about
/// its axis over its inertia, a slider by the push along its axis over its
/// mass; a joint with neither keeps its speed.
void pushUberJoints(World& w, int uid, glm::vec3 direction) {
    UberState* s = w.uber().editState(uid);
    if (!s) return;
    for (auto& [key, joint] : s->joints) {
        const int id = key;
        const auto watched = [id](const UberJointWatch& watch) { return watch.joint == id; };
        if (std::none_of(s->jointWatches.begin(), s->jointWatches.end(), watched)) continue;
        const glm::vec3 k = glm::length(direction) > 0.0f ? glm::normalize(direction) : joint.axis;
        if (joint.hinge && joint.inertia > 0.0f)
            joint.velocity += glm::dot(joint.axis, glm::cross(joint.lever, k)) * kShotPush / joint.inertia;
        else if (!joint.hinge && joint.mass > 0.0f)
            joint.velocity += glm::dot(joint.axis, k) * kShotPush / joint.mass;
    }
}

constexpr uint32_t kAnyImpact = 6;
constexpr uint32_t kImpactA = 7;
constexpr uint32_t kImpactB = 8;

/// Whether a transition's trigger fires for an object passing at `speed`.
bool impactTrigger(const formats::UberTransition& t, float speed) {
    const int32_t value = std::bit_cast<int32_t>(t.triggerValue);
    return (t.triggerKind == kAnyImpact && value < 0) ||
           ((t.triggerKind == kImpactA || t.triggerKind == kImpactB) && float(value) < speed);
}

} // namespace

glm::mat4 World::CombatRequests::attachedTransform(const script::Object& object) {
    return world_.objectPlaces().attachedTransform(object, 0);
}

void World::CombatRequests::shotHitObject(int uid, const WeaponData& weapon, float damage, glm::vec3 direction) {
    World& w = world_;
    pushUberJoints(w, uid, direction);
    w.script().damageObject(uid, weapon.damageType, damage);
    w.uber().damageUberObject(uid, weapon.damageType, damage, w.uberContext());
    if (const auto& player = w.script().player()) {
        const script::vm::Value args[4] = {script::vm::Value::makeObject(player->uid), script::vm::Value::makeObject(uid),
                                           script::vm::Value::makeNumber(std::bit_cast<int32_t>(damage)),
                                           script::vm::Value::makeNumber(weapon.damageType)};
        w.script().sendEvent(uid, "instance", kObjectHitEvent, args);
    }
}

std::vector<std::pair<int, glm::vec3>> World::CombatRequests::uberObjectPositions() {
    World& w = world_;
    std::vector<std::pair<int, glm::vec3>> out;
    for (const auto& [uid, state] : w.uber().states())
        if (const std::optional<glm::vec3> at = w.uber().uberObjectPosition(uid, w.uberView()))
            out.emplace_back(uid, *at);
    return out;
}

void World::CombatRequests::damageUberObject(int uid, int damageType, float amount) {
    world_.uber().damageUberObject(uid, damageType, amount, world_.uberContext());
}

int World::CombatRequests::riddenBikePhase() const {
    const Bike* bike = world_.bikes().riddenBike();
    return bike ? int(bike->phase) : -1;
}

bool World::CombatRequests::hasDamageableSection(int uid) const {
    const World& w = world_;
    const auto state = w.uber().states().find(uid);
    const auto data = w.uber().blocks().find(uid);
    if (state == w.uber().states().end() || data == w.uber().blocks().end() || !data->second) return false;
    const std::vector<formats::UberSection>& sections = data->second->sections;
    for (size_t i = 0; i < sections.size() && i < state->second.sections.size(); ++i)
        if (sections[i].damageable && !state->second.sections[i].hidden) return true;
    return false;
}

void World::CombatRequests::impactUberObject(int uid, float speed) {
    World& w = world_;
    const auto data = w.uber().blocks().find(uid);
    if (data == w.uber().blocks().end() || !data->second) return;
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

void World::CombatRequests::holdObject(int uid) {
    World& w = world_;
    if (script::Object* o = w.script().findObject(uid)) {
        w.portables_.hold(uid);
        o->loose = false;
        w.portables_.countChange();
    }
}

bool World::CombatRequests::releaseObject(int uid, glm::vec3 at) {
    World& w = world_;
    script::Object* o = w.script().findObject(uid);
    if (!o) return false;
    o->loose = true;
    o->offset = at - o->position;
    w.portables_.countChange();
    return true;
}

} // namespace qz::game
