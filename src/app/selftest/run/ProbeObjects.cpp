// Probe evaluation of the enemies, script objects, portables and the
// player's bone pose.

#include "app/selftest/run/ProbeParts.h"

#include "app/selftest/ProbeNames.h"
#include "app/selftest/StepMeasures.h"
#include "game/world/World.h"
#include "script/Object.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace qz::app::probe {
namespace {

using Parts = std::vector<std::string_view>;

const game::ai::Enemy* findEnemy(const game::World& w, int32_t uid) {
    for (const std::unique_ptr<game::ai::Enemy>& e : w.enemies().enemies)
        if (e->uid == uid) return e.get();
    return nullptr;
}

/// The insertion record of `uid`: the uid of the object it sits in, 0 when none.
int32_t insertedIn(const game::World& w, int32_t uid) {
    const auto found = w.portables().insertions().find(uid);
    return found == w.portables().insertions().end() ? 0 : found->second.receiverUid;
}

bool stowed(const game::World& w, int32_t uid) {
    return w.portables().isStowed(uid);
}

} // namespace

ProbeValue enemies(const game::World& w, const Parts& parts) {
    const glm::vec3 at = w.player().current.position;
    if (parts[0] == "enemies") {
        if (parts.size() != 2) return {};
        const std::string_view leaf = parts[1];
        if (leaf == "count") return number(w.enemies().enemies.size());
        int alive = 0;
        const game::ai::Enemy* nearest = nullptr;
        float best = 0.0f;
        for (const std::unique_ptr<game::ai::Enemy>& e : w.enemies().enemies) {
            if (e->state.health <= 0.0f) continue;
            ++alive;
            const float d = glm::distance(at, e->state.pos);
            if (!nearest || d < best) {
                nearest = e.get();
                best = d;
            }
        }
        if (leaf == "alive") return number(alive);
        if (leaf == "nearest") return nearest ? number(best) : ProbeValue();
        if (leaf == "nearest_uid") return number(nearest ? nearest->uid : 0);
        return {};
    }
    const game::ai::Enemy* e = findEnemy(w, *parseIndex(parts[1]));
    const std::string_view leaf = parts[2];
    if (leaf == "exists" && parts.size() == 3) return e != nullptr;
    if (!e) return {};
    const game::ai::EnemyState& s = e->state;
    if (parts.size() == 4 && leaf == "pos") return axisValue(parts[3], s.pos);
    if (parts.size() != 3) return {};
    if (leaf == "alive") return s.health > 0.0f;
    if (leaf == "health") return number(s.health);
    if (leaf == "clip") return s.clip;
    if (leaf == "type") return ProbeValue(e->type->name);
    if (leaf == "distance") return number(glm::distance(at, s.pos));
    if (leaf == "mode") return std::string(game::ai::modeName(s.mode));
    return {};
}

ProbeValue objects(const game::World& w, const Parts& parts) {
    const int32_t uid = *parseIndex(parts[1]);
    const script::Object* o = w.script().findObject(uid);
    const std::string_view leaf = parts[2];
    if (parts.size() == 3 && leaf == "exists") return o != nullptr;
    if (!o) return {};
    if (parts.size() == 3) {
        if (leaf == "name") return o->name;
        if (leaf == "unit") return o->unit;
        if (leaf == "hidden") return o->hidden;
        if (leaf == "dead") return o->dead;
        if (leaf == "stowed") return stowed(w, uid);
        if (leaf == "in") return number(insertedIn(w, uid));
        if (leaf == "graph") {
            if (!o->graph || !o->graph->set || !o->graph->set->graph) return {};
            const auto& states = o->graph->set->graph->states;
            const int32_t s = o->graph->state;
            return s >= 0 && std::size_t(s) < states.size() ? number(states[std::size_t(s)].id) : ProbeValue();
        }
        if (leaf == "joint") return o->joint ? number(o->joint->value) : ProbeValue();
        return {};
    }
    if (parts.size() == 4 && leaf == "pos") {
        const std::optional<glm::vec3> p = w.uber().uberObjectPosition(uid, w.uberView());
        return p ? axisValue(parts[3], *p) : ProbeValue();
    }
    if (parts.size() == 4 && leaf == "uberjoint") {
        const std::optional<int32_t> n = parseIndex(parts[3]);
        const game::UberJointState* joint = n ? w.uber().findUberJoint(uid, *n) : nullptr;
        return joint ? number(joint->amount) : ProbeValue();
    }
    if (parts.size() == 4 && leaf == "uber") {
        // Section n's state: -1 while a transition runs.
        const std::optional<int32_t> n = parseIndex(parts[3]);
        const game::UberState* state = w.uber().findState(uid);
        if (!n || *n < 0 || !state || std::size_t(*n) >= state->sections.size()) return {};
        return number(state->sections[std::size_t(*n)].state);
    }
    if (parts.size() == 5 && leaf == "uberslide") {
        const std::optional<int32_t> n = parseIndex(parts[3]);
        const auto state = w.uber().states().find(uid);
        if (!n || state == w.uber().states().end()) return {};
        const auto slide = state->second.joints3.find(*n);
        return slide == state->second.joints3.end() ? ProbeValue() : axisValue(parts[4], slide->second.offset);
    }
    if (parts.size() == 4 && leaf == "body") {
        // The object's physics body; none while it is not loose.
        const std::optional<glm::mat4> body = w.bodies().scene().bodyMatrix(uid);
        return body ? axisValue(parts[3], glm::vec3((*body)[3])) : ProbeValue();
    }
    return {};
}

ProbeValue portables(const game::World& w, const Parts& parts) {
    if (parts.size() == 2 && parts[1] == "held") return number(w.portables().held());
    if (parts.size() == 2 && parts[1] == "stowed")
        return number(double(w.portables().stowed().size()));
    return number(insertedIn(w, *parseIndex(parts[1])));
}

ProbeValue pose(const game::World& w, const Parts& parts) {
    if (parts.size() != 4) return {};
    const long bone = std::strtol(std::string(parts[2]).c_str(), nullptr, 10);
    if (bone < 0 || std::size_t(bone) >= w.pose().playerBones().size()) return {};
    const game::PlayerState& p = w.player().current;
    const glm::mat4 world = transform::worldMatrix(p.position, p.yaw, p.bodyPitch, p.bodyRoll);
    const glm::vec4 at = world * w.pose().playerBones()[std::size_t(bone)][3];
    return axisValue(parts[3], glm::vec3(at));
}

} // namespace qz::app::probe
