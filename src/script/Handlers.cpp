// Machines, handlers and events: starting handlers, built-in object events,
// forwarding along links, the requests a machine leaves behind, faults and
// global instances.
#include "script/Runtime.h"

#include "script/Transforms.h"
#include "script/vm/SavedNumbers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qz::script {
namespace {

constexpr int kClassBody = -2;
constexpr int kStartHandler = -3;
constexpr int kNoHandler = -100;
constexpr int kMaxForwardDepth = 8;
constexpr int16_t kCinematicHandler = 57;
constexpr uint8_t kTriggeredBy = 6;

/// Not native and more than one code word: only these are started.
bool codeHandler(const vm::Function* f) { return f && !f->native && f->wordCount > 1; }

/// The handler number a built-in object event kind starts; kNoHandler for
/// kinds that only log (kind 5 is chosen separately).
int eventHandler(unsigned kind) {
    switch (kind) {
    case 1: return 72;
    case 2: return 70;
    case 3: return 71;
    case 4: return 54;
    case 7: return kClassBody;
    case 8: return kStartHandler;
    case 10: return -1;
    default: return kNoHandler;
    }
}

bool hasFunction(const vm::ScriptClass& c, int16_t number) {
    return std::any_of(c.functions.begin(), c.functions.end(), [number](const vm::Function& f) { return f.number == number; });
}

template <typename T>
T number(const nlohmann::json& j) {
    return vm::savedInt<T>(j);
}

} // namespace

bool Runtime::runGuarded(int uid, const std::string& name) {
    if (nestedRuns_ < kMaxNestedRuns) return true;
    reportHandlerFault(uid, name, "budget/stack");
    return false;
}

bool Runtime::runGuarded(int uid) { return nestedRuns_ < kMaxNestedRuns || runGuarded(uid, faultName(uid)); }

std::string Runtime::faultName(int uid) const {
    const Object* o = findObject(uid);
    return o ? o->name : "unit script";
}

void Runtime::logEvent(uint8_t kind, uint32_t a, uint32_t b) { eventLog_.push_back({kind, a, b, tick_}); }

std::shared_ptr<vm::Machine> Runtime::makeMachine(int uid) {
    auto m = std::make_shared<vm::Machine>();
    m->setInstanceLookup([this](int u) {
        const std::shared_ptr<vm::Instance>* entry = instanceEntry(u);
        return entry ? entry->get() : nullptr;
    });
    m->setNatives([this, uid](vm::NativeContext& c) { return callNative(uid, c); });
    m->setCallHook([this, uid](vm::Instance& target, short handler) {
        if (callListener_) callListener_(uid, target.uid, handler);
        if (handler != kCinematicHandler) return false;
        const Object* o = findObject(target.uid);
        if (!o || o->name != "cinematic_object") return false;
        logEvent(kTriggeredBy, uint32_t(uid), uint32_t(target.uid));
        return true;
    });
    return m;
}

void Runtime::startHandler(int uid, int handler, std::span<const vm::Value> args) {
    const std::shared_ptr<vm::Instance> inst = instanceOf(uid);
    if (!inst || !inst->program || !codeHandler(inst->program->findHandler(inst->classId, handler))) return;
    if (!runGuarded(uid)) return;
    NestedRun nested(*this);
    const std::shared_ptr<vm::Machine> m = makeMachine(uid);
    if (Object* o = findObject(uid)) {
        if (o->machine && o->machine->busy()) o->machines.push_back(o->machine);
        o->machine = m;
    }
    if (!m->start(*inst, handler, args.data(), args.size())) {
        reportHandlerFault(uid, faultName(uid), m->error());
    } else if (!findObject(uid) && m->busy()) {
        objectlessMachines_.push_back({uid, m});
    }
    finishRun(m);
}

void Runtime::sendEvent(int uid, const char* className, unsigned event, std::span<const vm::Value> args) {
    const std::shared_ptr<vm::Instance> inst = instanceOf(uid);
    if (!inst || !inst->program) return;
    for (const vm::ScriptClass* c : inst->program->chain(inst->classId)) {
        if (c->name != className) continue;
        if (event < c->events.size() && c->events[event] >= 0) startHandler(uid, c->events[event], args);
        return;
    }
}

int Runtime::fireKind5Handler(Object& object) {
    if (!object.instance) return 55;
    vm::Instance& inst = *object.instance;
    const std::optional<uint16_t> member = object.kind == ObjectKind::Switch ? modifiableMember(inst) : std::nullopt;
    if (member) {
        const std::shared_ptr<const GraphSet> set = loadGraphSet(object.name, false);
        const int state = set && set->graph ? set->stateIndex(int16_t(inst.fields[*member])) : -1;
        const int t = state >= 0 ? set->immediateTransition(state, graphSeed_) : -1;
        if (t >= 0) {
            const GraphSet::Transition& tr = set->graph->transitions[size_t(t)];
            if (tr.target >= 0) inst.fields[*member] = uint32_t(int32_t(set->graph->states[size_t(tr.target)].id));
            if (tr.target < 0 || tr.target == state) {
                object.state = 0;
                object.t = 0.0;
                const vm::Value arg = vm::Value::makeNumber(tr.id);
                startHandler(object.uid, 19, std::span(&arg, 1));
                return kNoHandler;
            }
        }
    }
    for (const vm::ScriptClass* c : inst.program ? inst.program->chain(inst.classId) : std::span<const vm::ScriptClass* const>{}) {
        if (hasFunction(*c, 55)) return 55;
        if (hasFunction(*c, 20)) return 20;
    }
    return 55;
}

void Runtime::fireObjectEvent(unsigned kind, Object& object, bool log) {
    const int uid = object.uid;
    if (log && kind != 7 && kind != 8) logEvent(uint8_t(kind), uint32_t(uid), uint32_t(uid));
    const int handler = kind == 5 ? fireKind5Handler(object) : eventHandler(kind);
    if (handler == kNoHandler) return;
    Object* o = findObject(uid);
    if (!o) return;
    if (o->instance) {
        const size_t logSize = eventLog_.size();
        if (o->machine && o->machine->busy()) {
            if (kind == 8) return;
            o->machines.push_back(o->machine);
        }
        if (!runGuarded(uid, o->name)) return;
        NestedRun nested(*this);
        if (o->instance->program && !vm::Machine::entry(*o->instance, handler)) {
            // No such handler: a new machine would run nothing and stay
            // idle, which to everything else is no machine at all.
            o->machine.reset();
            drainMemberChanges();
            if (kind == 8)
                if (Object* again = findObject(uid)) again->startPending = false;
            return;
        }
        const std::shared_ptr<vm::Machine> m = makeMachine(uid);
        o->machine = m;
        const std::shared_ptr<vm::Instance> inst = o->instance;
        const std::string name = o->name;
        const bool ran = m->start(*inst, handler, nullptr, 0);
        if (!ran) reportHandlerFault(uid, name, m->error());
        finishRun(m);
        if (kind == 8)
            if (Object* again = findObject(uid)) again->startPending = false;
        if (eventLog_.size() != logSize || ran) return;
    }
    Object* again = findObject(uid);
    if (!again) return;
    forward(*again, int16_t(handler));
    // Without an instance the start has been heard once it is forwarded:
    // it is not forwarded again on every tick.
    if (kind == 8 && !again->instance)
        if ((again = findObject(uid))) again->startPending = false;
}

void Runtime::forward(Object& object, int16_t handler) {
    const auto link = object.links.find(handler);
    if (link == object.links.end() || forwardDepth_ >= kMaxForwardDepth) return;
    const int source = object.uid;
    const std::vector<int32_t> targets = link->second;
    ++forwardDepth_;
    for (const int32_t uid : targets) {
        logEvent(kTriggeredBy, uint32_t(source), uint32_t(uid));
        Object* target = findObject(uid);
        if (!target) continue;
        fireObjectEvent(5, *target, false);
        target = findObject(uid);
        if (target && target->kind == ObjectKind::Door && target->state == 0) {
            target->state = target->clips && !target->clips->empty() ? 1 : 2;
            target->t = 0.0;
        }
    }
    --forwardDepth_;
}

bool Runtime::startGrappleHandler(int uid) {
    Object* o = findObject(uid);
    if (!o || !o->instance || !o->instance->program) return false;
    const std::shared_ptr<vm::Instance> inst = o->instance;
    for (int n = 55; n <= 60; ++n) {
        const vm::Function* found = nullptr;
        for (const vm::ScriptClass* c : inst->program->chain(inst->classId)) {
            for (const vm::Function& f : c->functions)
                if (f.number == n) {
                    found = &f;
                    break;
                }
            if (found) break;
        }
        if (!found || found->native || found->resultType != 0 || found->wordCount < 2) continue;
        if (o->machine && o->machine->busy()) o->machines.push_back(o->machine);
        if (o->name.find("_rb_grapple") != std::string::npos) o->loose = true;
        if (!runGuarded(uid, o->name)) return false;
        NestedRun nested(*this);
        const std::shared_ptr<vm::Machine> m = makeMachine(uid);
        o->machine = m;
        const std::string name = o->name;
        const bool ran = m->start(*inst, n, nullptr, 0);
        if (!ran) reportHandlerFault(uid, name, m->error());
        finishRun(m);
        return ran;
    }
    return false;
}

bool Runtime::hasInstanceHandler(int uid) {
    const std::shared_ptr<vm::Instance> inst = instanceOf(uid);
    if (!inst || !inst->program) return false;
    for (const vm::ScriptClass* c : inst->program->chain(inst->classId)) {
        if (c->name != "instance") continue;
        return c->events.size() > 35 && c->events[35] >= 0 &&
               codeHandler(inst->program->findHandler(inst->classId, c->events[35]));
    }
    return false;
}

void Runtime::reportHandlerFault(int uid, const std::string& name, const std::string& message) {
    if (faultCounts_[{uid, message}]++ == 0)
        std::fprintf(stderr, "script: uid %d (%s) handler stopped: %s\n", uid, name.c_str(), message.c_str());
}

void Runtime::finishRun(const std::shared_ptr<vm::Machine>& machine) {
    if (const std::optional<int> r = machine->stopOthers()) {
        machine->clearStopOthers();
        std::erase_if(objectlessMachines_, [&](const UidMachine& e) { return e.uid == *r && e.machine != machine; });
        if (Object* o = findObject(*r)) {
            std::erase_if(o->machines, [&](const std::shared_ptr<vm::Machine>& m) { return m != machine; });
            if (o->machine != machine) o->machine.reset();
        }
    }
    for (const vm::QueuedStart& q : machine->takeQueuedStarts()) {
        const std::shared_ptr<vm::Instance> inst = instanceOf(q.uid);
        if (!inst || !q.function) continue;
        if (!runGuarded(q.uid, faultName(q.uid))) continue;
        NestedRun nested(*this);
        const std::shared_ptr<vm::Machine> m = makeMachine(q.uid);
        if (!m->pushFrame(*inst, *q.function, nullptr, 0) || m->run() == vm::Machine::kFaulted)
            reportHandlerFault(q.uid, faultName(q.uid), m->error());
        if (m->busy()) objectlessMachines_.push_back({q.uid, m});
        finishRun(m);
    }
    drainMemberChanges();
}

void Runtime::drainMemberChanges() {
    if (draining_) return;
    draining_ = true;
    for (size_t i = 0; i < memberChanges_.size(); ++i) {
        const MemberChange c = memberChanges_[i];
        notifying_.insert({c.uid, c.slot});
        const vm::Value args[] = {vm::Value::makeFieldRef(c.uid, uint32_t(c.slot)), vm::Value::makeNumber(c.value)};
        startHandler(c.uid, c.handler, args);
        notifying_.erase({c.uid, c.slot});
    }
    memberChanges_.clear();
    draining_ = false;
}

bool Runtime::queueMemberChange(int uid, int slot, int16_t handler, int value) {
    if (notifying_.contains({uid, slot})) return false;
    memberChanges_.push_back({uid, slot, handler, value});
    return true;
}

std::shared_ptr<vm::Instance> Runtime::globalInstance(const std::shared_ptr<const vm::Program>& program, unsigned classId) {
    const std::pair<const vm::Program*, int32_t> key{program.get(), int32_t(classId)};
    if (const auto it = globalInstances_.find(key); it != globalInstances_.end()) return it->second;
    const auto saved = saved_.savedGlobals.find({program->name, int32_t(classId)});
    const bool hasSaved = saved != saved_.savedGlobals.end();
    int uid = 0;
    if (hasSaved && saved->second.is_array() && !saved->second.empty()) {
        uid = number<int>(saved->second.at(0));
    } else {
        uid = nextAux_--;
    }
    const std::shared_ptr<vm::Instance> inst = program->makeInstance(uid, int(classId));
    globalInstances_[key] = inst;
    for (const vm::ScriptClass* c : program->chain(int(classId))) {
        if (c->name != "gameglobalsbase") continue;
        for (const Member& m : c->fields) {
            if ((m.type & 0x8F) != 0x0B || m.typeId == 0 || m.typeId == classId || m.hasValue) continue;
            const uint32_t sub = uint32_t(globalInstance(program, m.typeId)->uid);
            inst->fields[m.slot] = sub;
            inst->initialFields[m.slot] = sub;
        }
        break;
    }
    if (hasSaved) {
        const nlohmann::json& s = saved->second;
        vm::FieldMap::Entries fields;
        for (const nlohmann::json& pair : s.at(1)) fields.emplace_back(number<uint32_t>(pair.at(0)), number<uint32_t>(pair.at(1)));
        inst->fields.assign(std::move(fields));
        if (s.size() > 2)
            for (const nlohmann::json& pair : s.at(2))
                inst->strings.emplace(number<uint32_t>(pair.at(0)), pair.at(1).get<std::string>());
        if (s.size() > 3)
            for (const nlohmann::json& pair : s.at(3))
                inst->properties.emplace(number<int64_t>(pair.at(0)), number<int32_t>(pair.at(1)));
        saved_.savedGlobals.erase(saved);
    }
    return inst;
}

} // namespace qz::script
