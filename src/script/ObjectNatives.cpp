// Natives on one object: visibility, reset and placement requests, trigger
// watch lists, animation graphs through "modifiable" and "animated",
// checkpoints and joint limits.
#include "script/Natives.h"

#include "script/Transforms.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::script {
namespace {

using vm::ValueKind;

bool hasClip(const Object& o, const char* name) {
    return o.clipNames && std::find(o.clipNames->begin(), o.clipNames->end(), name) != o.clipNames->end();
}

uint32_t stateId(const GraphSet::Graph& graph, int index) { return uint32_t(int32_t(graph.states[size_t(index)].id)); }

} // namespace

Answer Natives::instanceGeneric(NativeCall& n) {
    switch (n.method()) {
    case 4: case 5: case 6: case 7: case 8: case 9: case 14: case 15: case 16: case 26: case 28:
        return n.answerObject(n.uid());
    default: return kGoOn;
    }
}

Answer Natives::instance(NativeCall& n) {
    Runtime& rt = n.rt;
    const unsigned m = n.method();
    const size_t k = n.count();
    const bool player = n.inst == rt.player_;
    const vm::Value& a0 = n.arg(0);
    switch (m) {
    case 0:
    case 1: return NativeCall::done();
    case 10:
        if (k != 0) break;
        if (Object* o = n.object()) {
            if (!o->hidden) ++rt.changeCount_;
            o->hidden = o->dead = true;
            return NativeCall::done();
        }
        return false;
    case 12:
    case 60:
        if (k != 1) break;
        if (Object* o = n.object()) {
            const bool hidden = n.integer(0) != 0;
            if (hidden != o->hidden) ++rt.changeCount_;
            o->hidden = hidden;
            return NativeCall::done();
        }
        return false;
    case 25:
        if (k != 0) break;
        if (Object* o = n.object()) {
            vm::Instance& inst = *n.inst;
            inst.fields = inst.initialFields;
            inst.strings = inst.initialStrings;
            inst.properties = inst.initialProperties;
            o->t = 0.0;
            o->state = 0;
            o->offset = glm::vec3(0.0f);
            o->motion = glm::mat4(1.0f);
            o->hidden = false;
            o->engagement = -1;
            o->startPending = true;
            ++rt.changeCount_;
            return NativeCall::done();
        }
        return false;
    case 26:
        if (k == 1 && a0.kind == ValueKind::Object && rt.findObject(a0.object)) {
            const uint32_t target = uint32_t(a0.object);
            const uint32_t marker = uint32_t(markerHandle(a0.number));
            if (player) rt.game_.playerPlacement = {target, marker, true};
            else rt.game_.bikePlacements.push_back({uint32_t(n.uid()), target, marker});
            return NativeCall::done();
        }
        break;
    case 27:
        if (k != 0) break;
        if (const Object* o = n.object()) {
            const std::string unit = o->unit;
            return n.answer(int32_t(1 + rt.unitNameIndex(unit)));
        }
        if (player) return n.answer(rt.unitEvent_.armed ? int32_t(rt.unitEvent_.first) : 0);
        return false;
    case 59:
        if (k != 1) break;
        if (Object* o = n.object()) {
            o->engagement = n.integer(0);
            return NativeCall::done();
        }
        return false;
    case 61:
        if (k != 2) break;
        if (player) {
            const uint32_t bit = 1u << (uint32_t(n.integer(0)) & 31);
            const uint32_t mask = (n.integer(1) & 0xFF) != 0 ? rt.hiddenGroups_ & ~bit : rt.hiddenGroups_ | bit;
            if (mask != rt.hiddenGroups_) ++rt.changeCount_;
            rt.hiddenGroups_ = mask;
        }
        return NativeCall::done();
    case 23:
        if (k == 1 && a0.kind == ValueKind::Object && a0.number < 0 && rt.findObject(a0.object)) {
            rt.animatedUids_[n.uid()] = {uint32_t(a0.object), uint16_t(a0.number & 0xFFFF)};
            return NativeCall::done();
        }
        if (k == 1) return NativeCall::done();
        break;
    case 18:
    case 21:
        if (k == 1) return NativeCall::done();
        break;
    case 8:
        if (k == 1) return n.answerObject(n.uid(), handleNumber(uint32_t(a0.number)));
        break;
    default: break;
    }
    return instanceGeneric(n);
}

Answer Natives::triggerVolume(NativeCall& n) {
    const unsigned m = n.method();
    if ((m != 0 && m != 1) || n.count() != 1) return kGoOn;
    const vm::Value& a = n.arg(0);
    const int32_t v = a.kind == ValueKind::Object ? a.object : n.rt.memberValue(a);
    Object* o = n.object();
    if (!o || v == 0) return NativeCall::done();
    if (n.rt.player_ && v == n.rt.player_->uid) {
        o->tracksPlayer = m == 0;
    } else if (m == 0) {
        if (std::find(o->added.begin(), o->added.end(), v) == o->added.end()) o->added.push_back(v);
    } else {
        std::erase(o->added, v);
        o->holds.erase(v);
    }
    return NativeCall::done();
}

Answer Natives::triggerPlane(NativeCall& n) { return n.method() <= 1 ? Answer(NativeCall::done()) : kGoOn; }

Answer Natives::checkpoint(NativeCall& n) {
    if (n.count() != 0) return kGoOn;
    n.rt.logEvent(9, uint32_t(n.uid()), uint32_t(n.uid()));
    return NativeCall::done();
}

Answer Natives::joint(NativeCall& n) {
    const bool activate = n.is("joint") && n.method() == 17;
    const bool limit = n.is("limit") && n.method() == 3 && n.count() == 4;
    if (!activate && !limit) return kGoOn;
    Object* o = n.object();
    if (!o) return false;
    if (!o->joint) o->joint.emplace();
    if (activate) o->joint->active = 1;
    if (limit) o->joint->limits.push_back({n.real(1), n.real(2), n.integer(3), true});
    return NativeCall::done();
}

Answer Natives::animated(NativeCall& n) {
    if (n.method() != 1 || n.count() != 1) return kGoOn;
    Object* o = n.object();
    if (!o || !o->graph || !o->graph->set) return n.answer(0);
    bool found = false;
    const int32_t clip = n.rt.memberValue(n.arg(0), 1, found);
    if (found && clip >= 0 && size_t(clip) < o->graph->set->clips.size()) {
        o->graph->clip = clip;
        o->graph->clipTime = 0.0;
        o->graph->loop = false;
    }
    return n.answer(0);
}

/// `modifiable` on an object driven by an animation graph.
Answer Natives::graphModifiable(NativeCall& n, Object& o) {
    Runtime& rt = n.rt;
    const unsigned m = n.method();
    const size_t k = n.count();
    const GraphState& g = *o.graph;
    const std::shared_ptr<const GraphSet> set = g.set;
    const GraphSet::Graph* graph = set && set->graph ? &*set->graph : nullptr;
    const bool inState = graph && g.state >= 0 && size_t(g.state) < graph->states.size();
    const bool inTransition = graph && g.transition >= 0 && size_t(g.transition) < graph->transitions.size();
    const int uid = n.uid();
    switch (m) {
    case 2: return n.answerBool(inState && (graph->states[size_t(g.state)].flags & 0x40));
    case 3: {
        if (k != 2) return kGoOn;
        bool found = false;
        const int32_t mask = rt.memberValue(n.arg(0), 0, found);
        if (!found) return false;
        const int32_t time = n.integer(1);
        rt.takeGraphTransition(uid, uint32_t(mask), time < 0 ? -1.0f : float(time));
        return NativeCall::done();
    }
    case 4:
        if (k != 1) return kGoOn;
        if (graph) rt.startGraphTransition(uid, set->transitionIndex(n.integer(0)));
        return NativeCall::done();
    case 7:
        if (k != 1) return kGoOn;
        if (graph) rt.enterGraphState(uid, set->stateIndex(n.integer(0)));
        return NativeCall::done();
    case 5:
    case 6: return n.answer(inTransition ? graph->transitions[size_t(g.transition)].id : -1);
    case 8: {
        int heading = inState ? g.state : -1;
        if (inTransition && graph->transitions[size_t(g.transition)].target >= 0) heading = graph->transitions[size_t(g.transition)].target;
        return n.answer(heading >= 0 ? graph->states[size_t(heading)].id : -1);
    }
    default: return kGoOn;
    }
}

/// `modifiable` 4 and 7 on a switch without a graph of its own: its graph
/// set chooses the state that the self field (or the graph-state member) holds.
Answer Natives::switchModifiable(NativeCall& n, int uid, std::string name) {
    Runtime& rt = n.rt;
    const std::shared_ptr<const GraphSet> set = rt.loadGraphSet(name, false);
    Object* o = rt.findObject(uid);
    if (!o || !set || !set->graph) return NativeCall::done();
    const GraphSet::Graph& graph = *set->graph;
    uint32_t& seed = rt.graphSeed_;
    int state = -1;
    if (n.method() == 4) {
        const int t = set->transitionIndex(n.integer(0));
        if (t < 0 || graph.transitions[size_t(t)].target < 0) return NativeCall::done();
        state = graph.transitions[size_t(t)].target;
        if (n.selfIs(ValueKind::FieldRef)) n.setCurrent(stateId(graph, state));
    } else {
        if (name != "ar_ei_switch_oneway") return NativeCall::done();
        state = set->stateIndex(n.integer(0));
        if (state < 0) return NativeCall::done();
        if (const std::optional<uint16_t> member = modifiableMember(*n.inst)) n.inst->fields[*member] = stateId(graph, state);
        else if (n.selfIs(ValueKind::FieldRef)) n.setCurrent(stateId(graph, state));
    }
    if (o->state == 2 && set->immediateTransition(state, seed) >= 0) {
        o->state = 0;
        o->t = 0.0;
    }
    return NativeCall::done();
}

/// Opening (value 1 with an "idle_open" clip, or 0 without) a closed door, or
/// closing an open one, logs that the caller triggered it.
void Natives::moveDoor(NativeCall& n, Object& door, int32_t value) {
    const bool idleOpen = hasClip(door, "idle_open");
    const bool open = (value == 1 && idleOpen) || (value == 0 && !idleOpen);
    if (open == (door.state != 0)) return;
    n.rt.logEvent(6, uint32_t(n.caller), uint32_t(door.uid));
    door.t = 0.0;
    door.state = open ? (door.clips && !door.clips->empty() ? 1 : 2) : 0;
}

/// `modifiable` on objects without a graph: the self field as a value.
Answer Natives::plainModifiable(NativeCall& n) {
    Runtime& rt = n.rt;
    const size_t k = n.count();
    switch (n.method()) {
    case 3: {
        if (k != 2 || !n.selfIs(ValueKind::FieldRef)) return kGoOn;
        const vm::Value& a = n.arg(0);
        uint32_t value = uint32_t(rt.memberValue(a));
        if (a.kind == ValueKind::FieldRef) {
            if (!rt.instanceOf(a.object)) return false;
            value = currentField(rt, a);
        }
        n.setCurrent(value);
        return NativeCall::done();
    }
    case 4: {
        if (k != 1 || !n.selfIs(ValueKind::FieldRef)) return kGoOn;
        const int32_t value = n.integer(0);
        n.setCurrent(uint32_t(value));
        if (Object* o = n.object(); o && o->kind == ObjectKind::Door) moveDoor(n, *o, value);
        return NativeCall::done();
    }
    case 8:
        if (!n.selfIs(ValueKind::FieldRef)) return kGoOn;
        return n.answer(int32_t(n.current()));
    case 2: return n.answer(0);
    case 5:
    case 6: return n.answer(-1);
    case 7: return NativeCall::done();
    default: return kGoOn;
    }
}

Answer Natives::modifiable(NativeCall& n) {
    Runtime& rt = n.rt;
    const unsigned m = n.method();
    const size_t k = n.count();
    Object* o = n.object();
    const auto& water = rt.callables_.water;
    if (m == 1 && k == 2 && o && o->name == "watervolume" && water) {
        const std::array<int, 2> ints{int(std::lround(n.real(0))), int(std::lround(n.real(1)))};
        unsigned result = 0;
        water(n.uid(), "modifiable", 1, ints, result);
        return NativeCall::done();
    }
    if (m == 0) return k == 1 ? Answer(n.answerBool(n.arg(0).kind == ValueKind::FieldRef && n.arg(0).object == n.uid())) : kGoOn;
    if (m == 1) return NativeCall::done();
    if (o && o->graph) return graphModifiable(n, *o);
    if (o && o->kind == ObjectKind::Switch && (m == 4 || m == 7) && k == 1) return switchModifiable(n, o->uid, o->name);
    return plainModifiable(n);
}

} // namespace qz::script
