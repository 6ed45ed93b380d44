#include "script/vm/Machine.h"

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

void growTo(std::vector<Value>& locals, size_t size) {
    if (locals.size() < size) locals.resize(size);
}

/// The typed initial value of one local, by the name of its type class.
void initLocal(const Member& m, const char* type, Value& local) {
    const auto is = [type](const char* name) { return std::strcmp(type, name) == 0; };
    if ((is("symbol") || is("damagetype")) && m.hasValue) {
        local = Value::makeNumber(int32_t(m.value));
    } else if (is("marker") && m.hasValue) {
        local = Value::makeObject(int32_t(m.value));
    } else if ((is("uberobjectevent") || is("uberobjectcommand") || is("uberobjectquery")) && m.hasExtra) {
        local = Value::makeNumber(int32_t(m.extra));
    } else if (is("music") && m.target) {
        local = Value::makeNumber(m.hasExtra ? int32_t(m.extra) : 0);
        local.text = &m.name;
    }
}

} // namespace

Value Frame::pop() {
    if (stack.empty()) return {};
    const Value v = stack.back();
    stack.pop_back();
    return v;
}

std::shared_ptr<Instance> Machine::targetInstance(ValueKind kind, int32_t object) const {
    if (kind != ValueKind::Object && kind != ValueKind::FieldRef) return {};
    return instanceOf_(object);
}

int32_t Machine::intValue(const Value& v) const {
    switch (v.kind) {
    case ValueKind::Number: return v.number;
    case ValueKind::Object: return v.object;
    case ValueKind::String: return int32_t(v.offset);
    case ValueKind::LocalRef:
        if (v.frame < frames_.size() && v.slot < frames_[v.frame].locals.size())
            return frames_[v.frame].locals[v.slot].number;
        return 0;
    case ValueKind::FieldRef: {
        const std::shared_ptr<Instance> inst = instanceOf_(v.object);
        if (!inst) return 0;
        const auto it = inst->fields.find(v.slot);
        return it == inst->fields.end() ? 0 : int32_t(it->second);
    }
    }
    return 0;
}

Value Machine::resolve(const Value& v) {
    switch (v.kind) {
    case ValueKind::LocalRef:
        if (v.frame < frames_.size() && v.slot < frames_[v.frame].locals.size()) return frames_[v.frame].locals[v.slot];
        break;
    case ValueKind::FieldRef: {
        const std::shared_ptr<Instance> inst = instanceOf_(v.object);
        if (!inst || !inst->program) break;
        const Member* m = inst->program->findField(inst->classId, int(v.slot));
        if (!m || m->valueClass() != 4) break;
        Value s;
        s.kind = ValueKind::String;
        s.text = &inst->strings[v.slot];
        return s;
    }
    case ValueKind::Object:
    case ValueKind::String: return v;
    default: break;
    }
    return Value::makeNumber(intValue(v));
}

bool Machine::store(const Value& destination, const Value& value) {
    const Value w = resolve(value);
    if (destination.kind == ValueKind::LocalRef && destination.frame < frames_.size()) {
        if (destination.slot >= kMaxLocals) return false;
        std::vector<Value>& locals = frames_[destination.frame].locals;
        growTo(locals, size_t(destination.slot) + 1);
        locals[destination.slot] = w;
        return true;
    }
    if (destination.kind == ValueKind::FieldRef) {
        if (const std::shared_ptr<Instance> inst = instanceOf_(destination.object)) {
            if (w.kind == ValueKind::String && w.text) {
                const std::string text = *w.text; // w.text may be this very entry
                inst->strings[destination.slot] = text;
                inst->fields[destination.slot] = text.empty() ? 0 : 1;
            } else {
                inst->fields[destination.slot] = uint32_t(intValue(w));
            }
        }
        return true;
    }
    return destination.isNull();
}

void Machine::pushLocalInt(Frame& frame, uint32_t slot, uint32_t mask) {
    const Value ref = Value::makeLocalRef(uint32_t(frames_.size() - 1), slot);
    frame.stack.push_back(Value::makeNumber(int32_t(uint32_t(intValue(ref)) & mask)));
}

void Machine::pushFieldInt(Frame& frame, int32_t uid, uint32_t slot, uint32_t mask) {
    frame.stack.push_back(Value::makeNumber(int32_t(uint32_t(intValue(Value::makeFieldRef(uid, slot))) & mask)));
}

bool Machine::pushFrame(Instance& instance, const Function& function, const Value* args, size_t count) {
    if (frames_.size() >= kMaxFrames || !instance.program) return false;
    for (size_t i = function.paramCount; i < count; ++i)
        if (4 * i >= kMaxLocals) return false;
    Frame& f = frames_.emplace_back();
    f.instance = &instance;
    f.function = &function;
    f.locals.resize(std::max<size_t>(1, function.localCount));
    if (function.paramCount == 0) f.locals[0] = Value::makeObject(instance.uid);
    for (const Member& m : function.locals) {
        growTo(f.locals, size_t(m.slot) + 1);
        initLocal(m, instance.program->className(m.typeId), f.locals[m.slot]);
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t slot = i < function.paramCount ? function.params[i] : 4 * i;
        growTo(f.locals, slot + 1);
        f.locals[slot] = args[i];
    }
    return true;
}

bool Machine::start(Instance& instance, int handler, const Value* args, size_t count) {
    if (!instance.program) return false;
    const Program& program = *instance.program;
    const Function* f = handler == kClassBody      ? classBody(program, instance.classId)
                        : handler == kStartHandler ? program.findStartHandler(instance.classId)
                                                   : program.findHandler(instance.classId, handler);
    if (!f) return true;
    frames_.clear();
    steps_ = 0;
    wait_ = 0.0f;
    error_.clear();
    if (!pushFrame(instance, *f, args, count)) return false;
    return run() != kFaulted;
}

int Machine::run() {
    while (!frames_.empty()) {
        const int r = execute();
        if (r == 3) {
            if (error_.empty()) error_ = "budget/stack";
            frames_.clear();
            return kFaulted;
        }
        if (r == 2) return kSuspended;
        if (r == 1) {
            frames_.pop_back();
            if (frames_.empty()) return kFinished;
            ++frames_.back().pc;
        }
    }
    return kFinished;
}

int Machine::call(Instance& self, const Function& function, Frame& caller, Value target) {
    const size_t n = function.paramCount;
    std::vector<Value>& stack = caller.stack;
    if (stack.size() < n) return 0;
    const bool nullNative = function.native && target.isNull();
    const auto follow = [this](Value v) {
        for (int hop = 0; hop < kMaxRefHops && v.kind == ValueKind::LocalRef; ++hop) v = resolve(v);
        return v;
    };
    target = follow(target);
    std::vector<Value> args(stack.end() - std::ptrdiff_t(n), stack.end());
    if (function.native)
        for (Value& a : args) a = follow(a);

    std::optional<Value> destination;
    if (function.resultType != 0 && stack.size() > n) {
        const Value& below = stack[stack.size() - n - 1];
        if (below.isRef() || below.isNull()) destination = below;
    }
    const size_t consumed = n + (destination ? 1 : 0);
    const auto finish = [&](const Value& result) {
        stack.resize(stack.size() - consumed);
        if (!destination) return 1;
        return store(*destination, result) ? 1 : 0;
    };

    if (nullNative) return finish(Value{});
    if (function.native) {
        std::shared_ptr<Instance> holder = targetInstance(target.kind, target.object);
        std::optional<FunctionLocation> at = self.program ? self.program->locate(function) : std::nullopt;
        const Program* owner = self.program.get();
        if (!at && holder && holder->program) {
            at = holder->program->locate(function);
            owner = holder->program.get();
        }
        NativeContext context;
        context.classId = at ? int32_t(at->classId) : 0;
        context.method = at ? uint32_t(at->position) : 0;
        context.self = target;
        context.args = args.data();
        context.argCount = n;
        context.className = at ? owner->className(at->classId) : "";
        if (!natives_(context)) {
            error_ = std::string("native ") + context.className + " fn " + std::to_string(context.method);
            return 0;
        }
        if (context.block) return 3;
        return finish(context.result);
    }

    stack.resize(stack.size() - consumed);
    const std::shared_ptr<Instance> instance = targetInstance(target.kind, target.object);
    if (!instance) return !destination || store(*destination, Value{}) ? 1 : 0;
    if (callHook_ && callHook_(*instance, function.number)) return 1;
    if (!pushFrame(*instance, function, args.data(), n)) return 0;
    if (destination && (function.paramCount == 0 || function.params[0] > 3)) frames_.back().locals[0] = *destination;
    return 2;
}

int Machine::invoke(bool popTarget, bool dispatch) {
    Frame& frame = frames_.back();
    const Instruction& ins = frame.function->code[frame.pc];
    if (ins.pointers.empty()) return 0;
    const Function* function = frame.instance->program->findFunction(ins.pointers.back());
    if (!function) return 0;
    const Value target = popTarget ? frame.pop() : Value::makeObject(frame.instance->uid);
    if (dispatch && function->number >= 0 && target.namesInstance()) {
        const std::shared_ptr<Instance> inst = instanceOf_(target.object);
        if (inst && inst->program)
            if (const Function* virt = inst->program->findHandler(inst->classId, function->number)) function = virt;
    }
    switch (call(*frame.instance, *function, frame, target)) {
    case 0: return 0;
    case 3:
        if (popTarget) frame.stack.push_back(target);
        wait_ = 0.0f;
        return 2;
    case 1: ++frame.pc; return 1;
    default: return 1;
    }
}

} // namespace qz::script::vm
