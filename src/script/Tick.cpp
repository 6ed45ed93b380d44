// The runtime's step of one world tick, in its fixed order: queued starts,
// messages, clocks, sensors, the fade, suspended machines, the per-object
// work, the player's uses and triggers, the objects' triggers and deferred
// creation.
#include "script/Runtime.h"

#include "script/Transforms.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace qz::script {
namespace {

constexpr int16_t kMessageHandler = 0;
constexpr unsigned kClockEvent = 25;
constexpr int16_t kRangeEntered = 40;
constexpr int16_t kRangeLeft = 41;
/// How many objects ahead the step pass asks for the next head when it
/// walks every object (after a reorder, or with a uid held twice): it does
/// the least work per object of the passes (most objects have none), so the
/// request must go out further ahead to arrive in time.
constexpr size_t kStepPrefetchAhead = 24;

/// Whether an instance listens on `channel` for a message from `sender`:
/// one of its "messagechannel" fields holds the channel and its receive mode
/// (the field's default; none: others only) admits the sender.
bool receives(const vm::Instance& inst, int32_t channel, int32_t sender) {
    if (!inst.program) return false;
    for (const vm::ScriptClass* c : inst.program->chain(inst.classId))
        for (const Member& m : c->fields) {
            if (std::strcmp(inst.program->className(m.typeId), "messagechannel") != 0) continue;
            const auto it = inst.fields.find(m.slot);
            if (it == inst.fields.end() || int32_t(it->second) != channel) continue;
            const bool own = inst.uid == sender;
            const bool admitted = !m.hasValue ? !own : m.value == 3 ? own : (m.value == 1 || m.value == 2) && !own;
            if (admitted) return true;
        }
    return false;
}

bool within(float t, const PathState::Range& r) { return t >= float(r.start) && t <= float(r.end); }

/// Whether the tick has anything to do for the object: a path playing, a
/// graph, a busy machine or a start to deliver.
bool hasWork(const Object& o) {
    return (o.path && o.path->playing) || o.graph || !o.machines.empty() || (o.machine && o.machine->busy()) ||
           o.startPending;
}

/// Whether the step pass has to look at the object: it has work or a main
/// machine, which the pass drops once it has finished.
bool needsStep(const Object& o) {
    return o.machine || o.graph || !o.machines.empty() || o.startPending || (o.path && o.path->playing);
}

} // namespace

void Runtime::tick(const TickInput& input) {
    eventLog_.clear();
    ++tick_;
    // A restore's object order holds only until the next tick.
    saved_.restoreOrder.clear();
    for (const PendingStart& s : std::exchange(pendingStarts_, {})) startHandler(s.uid, s.handler, {});
    deliverMessages();
    expireTimers();
    updatePlayerSensors(input.playerPosition);
    Fade& fade = game_.fade;
    fade.current = fade.target > fade.current ? std::min(fade.current + fade.step, fade.target)
                                              : std::max(fade.current - fade.step, fade.target);
    resumeObjectless();
    stepObjects();
    useAndTriggerPass(input);
    updateObjectTriggers();
    createRequested();
    lastPlayerPosition_ = input.playerPosition;
    hasLastPlayerPosition_ = true;
    interactHeld_ = input.interact;
}

Runtime::PassUids Runtime::takeObjectUids() const {
    if (uidListChanges_ != objectOrderChanges_ || uidListStorage_ != objects_.data() ||
        uidList_.size() > objects_.size()) {
        uidList_.clear();
        uidListChanges_ = objectOrderChanges_;
        uidListStorage_ = objects_.data();
    }
    // An object's uid is set before it joins objects_ and never changes.
    for (size_t i = uidList_.size(); i < objects_.size(); ++i) {
        prefetchObject(i + kPrefetchAhead);
        uidList_.push_back(objects_[i].uid);
    }
    return {std::exchange(uidList_, {}), ++uidListTakes_};
}

const std::vector<uint32_t>& Runtime::specialPositions() const {
    if (specialChanges_ != objectOrderChanges_ || specialStorage_ != objects_.data() ||
        specialCovered_ > objects_.size()) {
        specialList_.clear();
        specialCovered_ = 0;
        ++specialBuilds_;
        specialChanges_ = objectOrderChanges_;
        specialStorage_ = objects_.data();
    }
    for (; specialCovered_ < objects_.size(); ++specialCovered_) {
        const Object& o = objects_[specialCovered_];
        if (o.kind != ObjectKind::Other || o.modelFlag) specialList_.push_back(uint32_t(specialCovered_));
    }
    return specialList_;
}

void Runtime::deliverMessages() {
    for (const Message& message : std::exchange(messages_, {})) {
        std::vector<int32_t> receivers;
        const auto add = [&](const std::shared_ptr<vm::Instance>& inst) {
            if (!inst || !receives(*inst, message.channel, message.sender)) return;
            if (std::find(receivers.begin(), receivers.end(), inst->uid) == receivers.end()) receivers.push_back(inst->uid);
        };
        for (const Object& o : objects_) add(o.instance);
        for (const auto& [key, inst] : globalInstances_) add(inst);
        add(player_);
        const std::string& text = *messageTexts_.insert(message.text).first;
        vm::Value args[3] = {vm::Value::makeNumber(message.channel), vm::Value::makeNumber(message.value), {}};
        args[2].kind = vm::ValueKind::String;
        args[2].text = &text;
        for (const int32_t uid : receivers) startHandler(uid, kMessageHandler, args);
    }
}

void Runtime::expireTimers() {
    std::vector<uint64_t> fired;
    for (auto& [key, timer] : timers_) {
        if (timer.kind != Timer::Running) continue;
        timer.elapsed += float(dt_);
        if (timer.elapsed >= timer.duration && !timer.fired) {
            timer.fired = true;
            fired.push_back(key);
        }
    }
    for (const uint64_t key : fired) {
        const vm::Value arg = vm::Value::makeFieldRef(keyUid(key), keySlot(key));
        sendEvent(keyUid(key), "corebase", kClockEvent, std::span(&arg, 1));
    }
}

void Runtime::resume(int uid, const std::shared_ptr<vm::Machine>& machine) {
    // Every caller passes a pointer of its own (a copy taken off the object
    // or the objectless list), which keeps the machine alive while it runs.
    const std::shared_ptr<vm::Machine>& held = machine;
    if (held->busy()) {
        held->clearError();
        held->setWait(std::max(0.0f, held->wait() - float(std::max(0.0, dt_))));
        if (held->wait() <= 0.0f && runGuarded(uid)) {
            NestedRun nested(*this);
            held->setSteps(0);
            if (held->run() == vm::Machine::kFaulted) reportHandlerFault(uid, faultName(uid), held->error());
        }
    }
    finishRun(held);
}

void Runtime::resumeObjectless() {
    for (size_t i = 0; i < objectlessMachines_.size(); ++i) {
        const UidMachine entry = objectlessMachines_[i];
        if (instanceOf(entry.uid)) resume(entry.uid, entry.machine);
    }
    std::erase_if(objectlessMachines_, [&](const UidMachine& e) { return !e.machine->busy() || !instanceOf(e.uid); });
}

bool Runtime::coverStepMarks() const {
    indexObjects();
    if (!stepMarksValid_ || stepMarksChanges_ != objectOrderChanges_ || stepMarks_.covered() > objects_.size()) {
        stepMarks_.clear();
        stepMarksChanges_ = objectOrderChanges_;
        stepMarksValid_ = true;
    }
    for (size_t i = stepMarks_.covered(); i < objects_.size(); ++i) {
        prefetchObject(i + kPrefetchAhead);
        stepMarks_.append(needsStep(objects_[i]));
    }
#ifndef NDEBUG
    // A change that gave an object work without marking it would be skipped.
    for (size_t i = 0; i < objects_.size(); ++i) assert(stepMarks_.marked(i) || !needsStep(objects_[i]));
#endif
    return duplicateUids_ == 0;
}

void Runtime::stepObjects() {
    PassUids pass = takeObjectUids();
    const std::vector<int32_t>& uids = pass.uids;
    size_t i = 0;
    if (coverStepMarks()) {
        // Each uid is at its position: only the marked objects can have
        // anything to do, visited in order (marks made meanwhile ahead of
        // the walk included) until code changes the order or restores a
        // state, when the walk goes on by uid with the objects after the
        // last one visited.
        const uint64_t order = objectOrderChanges_;
        for (i = stepMarks_.next(0); i < uids.size(); i = stepMarks_.next(i + 1)) {
            stepObject(objects_[i].uid, i); // uids[i], without reading the list
            if (objectOrderChanges_ != order || !stepMarksValid_) {
                ++i;
                break;
            }
            if (!needsStep(objects_[i])) stepMarks_.unmark(i);
        }
    }
    for (; i < uids.size(); ++i) {
        prefetchObject(i + kStepPrefetchAhead);
        stepObject(uids[i], i);
    }
    giveObjectUids(std::move(pass));
}

void Runtime::stepObject(int uid, size_t position) {
    // Most objects have nothing to do; that is decided on the head of the
    // object, in the tick's loop.
    Object* o = objectAt(position, uid);
    if (!o) return;
    // A main machine that has finished is no machine to everything else
    // (each run gets a new one): dropped here, the tick reads it no more.
    if (o->machine && !o->machine->busy()) o->machine.reset();
    if (hasWork(*o)) runObjectWork(uid, o);
}

void Runtime::runObjectWork(int uid, Object* o) {
    // The object is looked up again only after code has run.
    if (o->path && o->path->playing) {
        advancePath(uid);
        if (!(o = findObject(uid))) return;
    }
    if (o->graph) {
        advanceGraph(uid);
        if (!(o = findObject(uid))) return;
    }
    if (!o->machines.empty()) {
        for (size_t i = 0; (o = findObject(uid)) && i < o->machines.size(); ++i) {
            const std::shared_ptr<vm::Machine> m = o->machines[i];
            resume(uid, m);
        }
        if (!o) return;
        std::erase_if(o->machines, [](const std::shared_ptr<vm::Machine>& m) { return !m->busy(); });
    }
    if (o->machine && o->machine->busy()) {
        const std::shared_ptr<vm::Machine> m = o->machine;
        resume(uid, m);
        if (!(o = findObject(uid))) return;
    }
    if (o->startPending && (!o->machine || !o->machine->busy())) fireObjectEvent(8, *o, true);
}

void Runtime::advancePath(int uid) {
    Object* o = findObject(uid);
    PathState& p = *o->path;
    const float t0 = p.time;
    const float length = pathLength(p);
    float t = float(double(t0) + p.direction * dt_ * 30.0);
    const float s = float(p.stopFrame);
    const bool stopReached = p.direction > 0 ? (t0 <= s && s <= t) : (t <= s && s <= t0);
    const auto stop = [&](float at) {
        t = at;
        p.playing = false;
    };
    if (p.stopAt && stopReached) {
        t = s;
        p.playing = p.stopAt = false;
    } else {
        const float lo = p.ranged ? std::min(length, std::max(float(p.rangeStart), 0.0f)) : 0.0f;
        const float hi = p.ranged ? std::min(length, float(p.rangeEnd)) : length;
        const bool wraps = p.mode == 2 || (p.mode == 3 && p.repeats > 0);
        if (lo > hi) {
            if (t != lo) {
                t = lo;
                if (p.mode == 4) p.direction = -p.direction;
                else p.playing = false;
            }
        } else if (t > hi) {
            if (wraps && hi > lo) {
                if (p.mode == 3) --p.repeats;
                t = lo + std::fmod(t - hi, hi - lo);
            } else if (p.mode == 4) {
                p.direction = -p.direction;
                t = hi;
            } else {
                stop(hi);
            }
        } else if (t < lo) {
            if (wraps && hi > lo) {
                if (p.mode == 3) --p.repeats;
                t = hi - std::fmod(lo - t, hi - lo);
            } else if (p.mode == 4) {
                p.direction = -p.direction;
                t = lo;
            } else {
                stop(lo);
            }
        }
    }
    p.time = t;
    o->updateMotion();

    const std::vector<PathState::Range> ranges = p.ranges;
    for (const PathState::Range& r : ranges) {
        const bool before = within(t0, r), now = within(t, r);
        if (before == now) continue;
        o = findObject(uid);
        if (!o || !o->instance || !o->path) continue;
        const vm::Value args[3] = {vm::Value::makeNumber(0), vm::Value::makeNumber(r.value),
                                   vm::Value::makeNumber(o->path->direction)};
        runRangeHandler(uid, now ? kRangeEntered : kRangeLeft, args);
    }
}

void Runtime::runRangeHandler(int uid, int handler, std::span<const vm::Value> args) {
    Object* o = findObject(uid);
    if (!runGuarded(uid, o->name)) return;
    NestedRun nested(*this);
    if (o->machine && o->machine->busy()) o->machines.push_back(o->machine);
    const std::shared_ptr<vm::Machine> m = makeMachine(uid);
    o->machine = m;
    const std::shared_ptr<vm::Instance> inst = o->instance;
    const std::string name = o->name;
    if (!m->start(*inst, handler, args.data(), args.size())) reportHandlerFault(uid, name, m->error());
    finishRun(m);
}

void Runtime::createRequested() {
    while (!birthRequests_.empty()) {
        const int32_t uid = birthRequests_.front();
        birthRequests_.erase(birthRequests_.begin());
        const auto d = deferred_.find(uid);
        if (d == deferred_.end() || std::find(born_.begin(), born_.end(), uid) != born_.end()) continue;
        born_.push_back(uid);
        const DeferredIntro entry = d->second;
        if (callables_.onBirth) callables_.onBirth(uid);
        createObject(entry.unit, entry.program, entry.intro, true);
        ++changeCount_;
    }
}

} // namespace qz::script
