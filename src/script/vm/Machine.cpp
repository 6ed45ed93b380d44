#include "script/vm/Machine.h"

#include "script/vm/Decode.h"

#include <algorithm>
#include <cstring>

namespace qz::script::vm {
namespace {

constexpr int kClassBody = -2;
constexpr int kStartHandler = -3;
constexpr int kMaxRefHops = 4;

/// The class body: the state-0 function, else the first function of the first
/// class with functions when it has no handler number.
const Function* classBody(const Program& program, int classId) {
    if (const Function* f = program.stateFunction(classId, 0)) return f;
    for (const ScriptClass* c : program.chain(classId)) {
        if (c->functions.empty()) continue;
        return c->functions.front().number == -1 ? &c->functions.front() : nullptr;
    }
    return nullptr;
}

void growTo(ValueStack& locals, size_t size) {
    if (locals.size() < size) locals.resize(size);
}

} // namespace

bool Machine::pushFrame(Instance& instance, const Function& function, const Value* args, size_t count) {
    if (frames_.size() >= kMaxFrames || !instance.program) return false;
    for (size_t i = function.paramCount; i < count; ++i)
        if (4 * i >= kMaxLocals) return false;
    Frame& f = frames_.push();
    f.instance = &instance;
    f.function = &function;
    f.selfValue = Value::makeObject(instance.uid);
    // The function's own program gave its frame when it was made; another
    // program's type names give the locals' starting values anew.
    const bool own = instance.program.get() == function.program;
    f.locals.assign(own ? function.frameSize : std::max<size_t>(1, function.localCount), Value{});
    if (function.paramCount == 0) f.locals[0] = Value::makeObject(instance.uid);
    if (own) {
        for (const Function::LocalInit& init : function.localInits) f.locals[init.slot] = init.value;
    } else {
        for (const Member& m : function.locals) {
            growTo(f.locals, size_t(m.slot) + 1);
            if (const std::optional<Value> v = localStart(m, instance.program->className(m.typeId))) f.locals[m.slot] = *v;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t slot = i < function.paramCount ? function.params[i] : 4 * i;
        growTo(f.locals, slot + 1);
        f.locals[slot] = args[i];
    }
    return true;
}

const Function* Machine::entry(const Instance& instance, int handler) {
    if (!instance.program) return nullptr;
    const Program& program = *instance.program;
    return handler == kClassBody      ? classBody(program, instance.classId)
           : handler == kStartHandler ? program.findStartHandler(instance.classId)
                                      : program.findHandler(instance.classId, handler);
}

const Function* Machine::cachedEntry(const Instance& instance, int handler) {
    EntryCache& c = entryCache_;
    const Program* program = instance.program.get();
    // A live program at the address kept is the program kept.
    const bool sameProgram = program == c.program && !c.holder.expired();
    if (sameProgram && instance.classId == c.classId && handler == c.handler) return c.function;
    if (!sameProgram) {
        c.holder = instance.program;
        c.program = program;
    }
    c.classId = instance.classId;
    c.handler = handler;
    c.function = entry(instance, handler);
    return c.function;
}

bool Machine::start(Instance& instance, int handler, const Value* args, size_t count) {
    // A handler reads its own fields first of all: they are fetched while
    // the handler is looked up and its frame made.
    instance.fields.prefetch();
    if (!instance.program) return false;
    const Function* f = cachedEntry(instance, handler);
    if (!f) return true;
    frames_.clear();
    steps_ = 0;
    wait_ = 0.0f;
    error_.clear();
    if (!pushFrame(instance, *f, args, count)) return false;
    return run() != kFaulted;
}

int Machine::run() {
    ++runDepth_;
    int result = kFinished;
    while (!frames_.empty()) {
        const int r = execute();
        if (r == 3) {
            if (error_.empty()) error_ = "budget/stack";
            frames_.clear();
            result = kFaulted;
            break;
        }
        if (r == 2) {
            result = kSuspended;
            break;
        }
        if (r == 1) {
            frames_.truncate(frames_.size() - 1);
            if (frames_.empty()) break;
            ++frames_.back().pc;
        }
    }
    if (--runDepth_ == 0) forgetLookup();
    return result;
}

Value Machine::followed(Value v) {
    for (int hop = 0; hop < kMaxRefHops && v.kind == ValueKind::LocalRef; ++hop) v = resolve(v);
    return v;
}

bool Machine::storeResult(Frame& caller, const Value& destination, const Value& result) {
    // A Number into the caller's own local, the common case, is written in
    // line: the caller's locals are at hand, not found again by frame index.
    if (result.kind == ValueKind::Number && destination.kind == ValueKind::LocalRef &&
        destination.frame + 1 == frames_.size() && destination.slot < kMaxLocals) {
        ValueStack& locals = caller.locals;
        const uint32_t slot = destination.slot;
        if (locals.size() <= slot) locals.resize(size_t(slot) + 1);
        locals[slot] = Value::makeNumber(result.number);
        return true;
    }
    return (result.kind == ValueKind::Number && storeNumber(destination, result.number)) || store(destination, result);
}

int Machine::call(Instance& self, const Function& function, Frame& caller, const Value& named) {
    if (caller.stack.size() < function.paramCount) return 0;
    return function.native ? callNative(self, function, caller, named) : callScript(function, caller, named);
}

namespace {

/// Whether the value below `n` arguments on `stack` takes a call's result:
/// it must be a reference or null, and the function must give a result.
bool hasDestination(const Function& function, const ValueStack& stack, size_t argsAt) {
    if (function.resultType == 0 || argsAt == 0) return false;
    const Value& below = stack[argsAt - 1];
    return below.isRef() || below.isNull();
}

} // namespace

int Machine::callNative(Instance& self, const Function& function, Frame& caller, const Value& named) {
    const size_t n = function.paramCount;
    ValueStack& stack = caller.stack;
    const size_t argsAt = stack.size() - n;
    // The value below the arguments is read where it lies when the result
    // is stored (the arguments lie on the stack until then, and so does it).
    const bool toDestination = hasDestination(function, stack, argsAt);
    const size_t kept = argsAt - (toDestination ? 1 : 0);
    const auto finish = [&](const Value& result) {
        const bool stored = !toDestination || storeResult(caller, stack[argsAt - 1], result);
        stack.setEnd(stack.data() + kept);
        return stored ? 1 : 0;
    };
    // Called on the null value, a native does nothing and gives null.
    if (named.isNull()) return finish(Value{});
    Value followedTarget;
    const Value& target = named.kind == ValueKind::LocalRef ? (followedTarget = followed(named)) : named;

    // The arguments are read where they lie unless a local reference among
    // them is to be followed: then from a copy.
    const Value* top = stack.data() + argsAt;
    const Value* args = top;
    std::vector<Value> ownArgs;
    bool holdsCopy = false;
    for (size_t i = 0; i < n; ++i) {
        if (top[i].kind != ValueKind::LocalRef) continue;
        std::vector<Value>& copy = callArgsBusy_ ? ownArgs : callArgs_;
        holdsCopy = !callArgsBusy_;
        callArgsBusy_ = true;
        copy.assign(top, top + n);
        for (Value& a : copy)
            if (a.kind == ValueKind::LocalRef) a = followed(a);
        args = copy.data();
        break;
    }
    struct Release {
        bool& busy;
        bool holds;
        ~Release() {
            if (holds) busy = false;
        }
    } release{callArgsBusy_, holdsCopy};

    // Found by the caller's program or the target's, the native has the
    // location its own program gave it; elsewhere none.
    bool located = self.program.get() == function.program;
    if (!located)
        if (const Instance* holder = targetInstance(target.kind, target.object))
            located = holder->program && holder->program.get() == function.program;
    NativeContext context;
    context.classId = located ? int32_t(function.classId) : 0;
    context.method = located ? function.position : 0;
    context.self = target;
    context.args = args;
    context.argCount = n;
    context.className = located ? function.className : "";
    forgetLookup();
    const bool ok = natives_(context);
    forgetLookup();
    if (!ok) {
        error_ = std::string("native ") + context.className + " fn " + std::to_string(context.method);
        return 0;
    }
    if (context.block) return 3;
    return finish(context.result);
}

int Machine::callScript(const Function& function, Frame& caller, const Value& named) {
    const size_t n = function.paramCount;
    ValueStack& stack = caller.stack;
    const size_t argsAt = stack.size() - n;
    Value followedTarget;
    const Value& target = named.kind == ValueKind::LocalRef ? (followedTarget = followed(named)) : named;
    const bool toDestination = hasDestination(function, stack, argsAt);
    const Value destination = toDestination ? stack[argsAt - 1] : Value{};

    // The called function's frame takes a copy of the arguments (the
    // caller's stack drops them first).
    std::vector<Value> ownArgs;
    std::vector<Value>& copy = callArgsBusy_ ? ownArgs : callArgs_;
    struct Release {
        bool& busy;
        bool holds;
        ~Release() {
            if (holds) busy = false;
        }
    } release{callArgsBusy_, !callArgsBusy_};
    callArgsBusy_ = true;
    copy.assign(stack.data() + argsAt, stack.data() + argsAt + n);
    const Value* args = copy.data();

    stack.resize(argsAt - (toDestination ? 1 : 0));
    Instance* instance = targetInstance(target.kind, target.object);
    if (!instance) return !toDestination || store(destination, Value{}) ? 1 : 0;
    if (callHook_) {
        // The hook is host code: the callee is held across it.
        const std::shared_ptr<Instance> held = instance->weak_from_this().lock();
        forgetLookup();
        const bool swallowed = callHook_(*instance, function.number);
        forgetLookup();
        if (swallowed) return 1;
        if (!pushFrame(*instance, function, args, n)) return 0;
    } else if (!pushFrame(*instance, function, args, n)) {
        return 0;
    }
    if (toDestination && (function.paramCount == 0 || function.params[0] > 3)) frames_.back().locals[0] = destination;
    return 2;
}

} // namespace qz::script::vm
