// The instruction set: what each opcode does with the newest frame.
#include "script/vm/Machine.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qz::script::vm {
namespace {

/// How one instruction ends.
enum class Outcome {
    Next,          ///< pc + 1, go on
    Jumped,        ///< pc was set, go on
    FramesChanged, ///< execute returns 0
    Return,        ///< the newest frame returns
    Suspend,       ///< the machine suspends
    Fault,         ///< the instruction faults
};

float asFloat(int32_t n) { return std::bit_cast<float>(n); }
int32_t fromFloat(float f) { return std::bit_cast<int32_t>(f); }
int32_t wrap(int64_t n) { return int32_t(uint32_t(uint64_t(n))); }
bool lowByteSet(int32_t n) { return (n & 0xFF) != 0; }

int32_t intDivide(int32_t a, int32_t b) {
    if (b == 0) return a < 0 ? INT_MIN : a > 0 ? INT_MAX : 0;
    if (a == INT_MIN && b == -1) return INT_MIN;
    return a / b;
}

int32_t intRemainder(int32_t a, int32_t b) {
    if (b == 0 || (a == INT_MIN && b == -1)) return 0;
    return a % b;
}

float divideFloat(float a, float b) {
    if (b == 0.0f) return a > 0.0f ? FLT_MAX : a < 0.0f ? -FLT_MAX : 0.0f;
    return a / b;
}

int32_t floatToInt(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT_MIN;
    return int32_t(f);
}

/// Record sizes of the record-copy instruction, by class name; 0 for none.
uint32_t recordSize(const char* name) {
    static constexpr std::pair<const char*, uint32_t> kSizes[] = {
        {"cameraspline", 8}, {"cameraanchor", 8}, {"messagechannel", 20}, {"sound", 4},
        {"instanceref", 4},  {"playersensor", 4}, {"clock", 4},           {"inputaction", 4},
    };
    for (const auto& [n, size] : kSizes)
        if (std::strcmp(name, n) == 0) return size;
    return 0;
}

} // namespace

/// Executes the instructions of the newest frame for one execute() call.
class Interpreter {
public:
    explicit Interpreter(Machine& m) : m_(m) {}

    int execute() {
        if (m_.frames_.empty()) return 1;
        Frame& f = m_.frames_.back();
        const std::vector<Instruction>& code = f.function->code;
        while (f.pc < code.size()) {
            if (++m_.steps_ > Machine::kBudget) {
                m_.error_ = "budget";
                return 3;
            }
            const Instruction& ins = code[f.pc];
            switch (step(f, ins)) {
            case Outcome::Next: ++f.pc; break;
            case Outcome::Jumped: break;
            case Outcome::FramesChanged: return 0;
            case Outcome::Return: return 1;
            case Outcome::Suspend: return 2;
            case Outcome::Fault:
                if (m_.error_.empty()) {
                    char text[8];
                    std::snprintf(text, sizeof text, "op 0x%02X", ins.op);
                    m_.error_ = text;
                }
                return 3;
            }
        }
        return 1;
    }

private:

    Outcome step(Frame& f, const Instruction& ins) {
        if (ins.op <= 0x15) return push(f, ins);
        if (ins.op >= 0x1D && ins.op <= 0x22) return arrays(f, ins);
        if (ins.op >= 0x2E && ins.op <= 0x34) return stores(f, ins);
        if (ins.op >= 0x3D && ins.op <= 0x46) return integers(f, ins);
        if (ins.op >= 0x54 && ins.op <= 0x59) return integers(f, ins);
        if (ins.op >= 0x47 && ins.op <= 0x4E) return floats(f, ins);
        if (ins.op >= 0x4F && ins.op <= 0x53) return logic(f, ins);
        if (ins.op >= 0x5A && ins.op <= 0x62) return conversions(f, ins);
        if (ins.op >= 0x63 && ins.op <= 0x80) return control(f, ins);
        return Outcome::Fault;
    }

    static bool needs(const Frame& f, size_t k) { return f.stack.size() >= k; }
    uint32_t newest() const { return uint32_t(m_.frames_.size() - 1); }
    Value localRef(const Instruction& ins) const { return Value::makeLocalRef(newest(), uint32_t(ins.operand)); }
    static Value fieldRef(const Frame& f, const Instruction& ins) {
        return Value::makeFieldRef(f.instance->uid, uint32_t(ins.operand));
    }

    // 0x00 - 0x15: pushes.
    Outcome push(Frame& f, const Instruction& ins) {
        std::vector<Value>& s = f.stack;
        switch (ins.op) {
        case 0x00: return Outcome::Next;
        case 0x01:
            if (!needs(f, 1)) return Outcome::Fault;
            s.pop_back();
            return Outcome::Next;
        case 0x02: s.push_back(Value::makeNumber(ins.immediate)); return Outcome::Next;
        case 0x03: s.push_back(Value::makeNumber(ins.operand)); return Outcome::Next;
        case 0x04: s.push_back(Value::makeNumber(ins.operand & 0xFF)); return Outcome::Next;
        case 0x05: {
            if (ins.pointers.empty()) return Outcome::Fault;
            Value v;
            v.kind = ValueKind::String;
            v.section = ins.pointers.front().section;
            v.offset = ins.pointers.front().offset;
            v.text = &ins.text;
            s.push_back(v);
            return Outcome::Next;
        }
        case 0x06: m_.pushLocalInt(f, uint32_t(ins.operand), 0xFF); return Outcome::Next;
        case 0x07: m_.pushLocalInt(f, uint32_t(ins.operand), 0xFFFF); return Outcome::Next;
        case 0x08: {
            const Value r = m_.resolve(localRef(ins));
            s.push_back(r.isRef() || r.kind == ValueKind::String ? r : Value::makeNumber(m_.intValue(localRef(ins))));
            return Outcome::Next;
        }
        case 0x09: s.push_back(localRef(ins)); return Outcome::Next;
        case 0x0A: {
            const uint32_t slot = uint32_t(ins.operand);
            s.push_back(slot < f.locals.size() ? f.locals[slot] : Value{});
            return Outcome::Next;
        }
        case 0x0B: m_.pushFieldInt(f, f.instance->uid, uint32_t(ins.operand), 0xFFFFFFFFu); return Outcome::Next;
        case 0x0C: m_.pushFieldInt(f, f.instance->uid, uint32_t(ins.operand), 0xFF); return Outcome::Next;
        case 0x0D: m_.pushFieldInt(f, f.instance->uid, uint32_t(ins.operand), 0xFFFF); return Outcome::Next;
        case 0x0E: s.push_back(m_.resolve(fieldRef(f, ins))); return Outcome::Next;
        case 0x0F: s.push_back(fieldRef(f, ins)); return Outcome::Next;
        case 0x10: {
            const int32_t v = m_.intValue(fieldRef(f, ins));
            s.push_back(v != 0 ? Value::makeObject(v) : Value{});
            return Outcome::Next;
        }
        default: return fieldOfTarget(f, ins);
        }
    }

    // 0x11 - 0x15: a field of the instance a popped value names.
    Outcome fieldOfTarget(Frame& f, const Instruction& ins) {
        const Value t = f.pop();
        const std::shared_ptr<Instance> inst = m_.targetInstance(t.kind, t.object);
        Value out;
        if (inst) {
            const uint32_t slot = uint32_t(ins.operand);
            const auto field = inst->fields.find(slot);
            const bool present = field != inst->fields.end();
            switch (ins.op) {
            case 0x11: if (present) out = Value::makeNumber(int32_t(field->second & 0xFF)); break;
            case 0x12: if (present) out = Value::makeNumber(int32_t(field->second & 0xFFFF)); break;
            case 0x15: if (present) out = Value::makeObject(int32_t(field->second)); break;
            case 0x13: out = m_.resolve(Value::makeFieldRef(inst->uid, slot)); break;
            case 0x14: out = Value::makeFieldRef(inst->uid, slot); break;
            default: break;
            }
        }
        f.stack.push_back(out);
        return Outcome::Next;
    }

    // 0x1D - 0x22: references and arrays.
    Outcome arrays(Frame& f, const Instruction& ins) {
        std::vector<Value>& s = f.stack;
        const uint32_t operand24 = uint32_t(ins.operand) & 0xFFFFFF;
        switch (ins.op) {
        case 0x1D:
        case 0x1E: {
            if (!needs(f, 2)) return Outcome::Fault;
            const Value i = f.pop();
            Value& top = s.back();
            if (!top.isRef()) return Outcome::Next;
            const uint32_t scale = ins.op == 0x1D ? 4u : operand24;
            top.slot += uint32_t(i.number) * scale;
            if (ins.op == 0x1D) top = Value::makeNumber(m_.intValue(top));
            return Outcome::Next;
        }
        case 0x20:
            if (!needs(f, 1)) return Outcome::Fault;
            s.back() = Value{};
            s.emplace_back();
            return Outcome::Next;
        case 0x21:
            if (!needs(f, 2)) return Outcome::Fault;
            if (uint32_t(s.back().number) >= operand24) s[s.size() - 2] = Value{};
            return Outcome::Next;
        case 0x22: {
            if (!needs(f, 3)) return Outcome::Fault;
            const Value x = f.pop();
            if (uint32_t(x.number) < uint32_t(s.back().number)) {
                s.back() = Value::makeNumber(x.number);
            } else {
                s.back() = Value{};
                s[s.size() - 2] = Value{};
            }
            return Outcome::Next;
        }
        default: return Outcome::Fault;
        }
    }

    // 0x2E - 0x34: stores.
    Outcome stores(Frame& f, const Instruction& ins) {
        if (ins.op == 0x34) return recordCopy(f, ins);
        if (ins.op == 0x32 || ins.op == 0x33) return Outcome::Fault;
        if (!needs(f, 2)) return Outcome::Fault;
        Value value = f.pop();
        const Value destination = f.pop();
        if (ins.op == 0x2E) value = Value::makeNumber(m_.intValue(value) & 0xFF);
        return m_.store(destination, value) ? Outcome::Next : Outcome::Fault;
    }

    Outcome recordCopy(Frame& f, const Instruction& ins) {
        const Program& program = *f.instance->program;
        if (!program.findClass(ins.resourceId)) return Outcome::Fault;
        const uint32_t size = recordSize(program.className(ins.resourceId));
        if (size == 0 || !needs(f, 2)) return Outcome::Fault;
        Value source = f.pop();
        Value destination = f.pop();
        if (!source.isRef() || !destination.isRef()) return Outcome::Fault;
        const uint32_t from = source.slot, to = destination.slot;
        for (uint32_t k = 0; k < size; k += 4) {
            source.slot = from + k;
            destination.slot = to + k;
            if (!m_.store(destination, source)) return Outcome::Fault;
        }
        return Outcome::Next;
    }

    // 0x3D - 0x46 and 0x54 - 0x59: integer arithmetic on `number`.
    Outcome integers(Frame& f, const Instruction& ins) {
        std::vector<Value>& s = f.stack;
        if (ins.op == 0x3D || ins.op == 0x59) {
            if (!needs(f, 1)) return Outcome::Fault;
            int32_t& n = s.back().number;
            n = ins.op == 0x3D ? wrap(-int64_t(n)) : ~n;
            return Outcome::Next;
        }
        if (!needs(f, 2)) return Outcome::Fault;
        const int32_t b = f.pop().number;
        int32_t& a = s.back().number;
        switch (ins.op) {
        case 0x3E: a = wrap(int64_t(a) + b); break;
        case 0x3F: a = wrap(int64_t(a) - b); break;
        case 0x40: a = wrap(int64_t(a) * b); break;
        case 0x41: a = intDivide(a, b); break;
        case 0x42: a = intRemainder(a, b); break;
        case 0x43: a = a < b; break;
        case 0x44: a = a <= b; break;
        case 0x45: a = a == b; break;
        case 0x46: a = (a & 0xFF) == (b & 0xFF); break;
        case 0x54: a &= b; break;
        case 0x55: a |= b; break;
        case 0x56: a ^= b; break;
        case 0x57: a = int32_t(uint32_t(a) << (b & 31)); break;
        case 0x58: a >>= (b & 31); break;
        default: return Outcome::Fault;
        }
        return Outcome::Next;
    }

    // 0x47 - 0x4E: float arithmetic on `number` read as a 32-bit float.
    Outcome floats(Frame& f, const Instruction& ins) {
        std::vector<Value>& s = f.stack;
        if (ins.op == 0x47) {
            if (!needs(f, 1)) return Outcome::Fault;
            s.back().number = int32_t(uint32_t(s.back().number) ^ 0x80000000u);
            return Outcome::Next;
        }
        if (!needs(f, 2)) return Outcome::Fault;
        const float b = asFloat(f.pop().number);
        int32_t& out = s.back().number;
        const float a = asFloat(out);
        switch (ins.op) {
        case 0x48: out = fromFloat(a + b); break;
        case 0x49: out = fromFloat(a - b); break;
        case 0x4A: out = fromFloat(a * b); break;
        case 0x4B: out = fromFloat(divideFloat(a, b)); break;
        case 0x4C: out = a < b; break;
        case 0x4D: out = a <= b; break;
        case 0x4E: out = a == b; break;
        default: return Outcome::Fault;
        }
        return Outcome::Next;
    }

    // 0x4F - 0x53: texts and logic.
    Outcome logic(Frame& f, const Instruction& ins) {
        std::vector<Value>& s = f.stack;
        if (ins.op == 0x50) {
            if (!needs(f, 1)) return Outcome::Fault;
            s.back().number = !lowByteSet(m_.intValue(s.back()));
            return Outcome::Next;
        }
        if (!needs(f, 2)) return Outcome::Fault;
        if (ins.op == 0x4F) {
            const Value b = m_.resolve(f.pop());
            const Value a = m_.resolve(f.pop());
            s.push_back(Value::makeNumber(textOf(a) == textOf(b)));
            return Outcome::Next;
        }
        const int32_t b = f.pop().number;
        int32_t& a = s.back().number;
        switch (ins.op) {
        case 0x51: a = lowByteSet(a) && lowByteSet(b); break;
        case 0x52: a = lowByteSet(a | b); break;
        case 0x53: a = !lowByteSet(a) != !lowByteSet(b); break;
        default: return Outcome::Fault;
        }
        return Outcome::Next;
    }

    static std::string_view textOf(const Value& v) {
        return v.kind == ValueKind::String && v.text ? std::string_view(*v.text) : std::string_view();
    }

    // 0x5A - 0x62: conversions.
    Outcome conversions(Frame& f, const Instruction& ins) {
        if (!needs(f, 1)) return Outcome::Fault;
        Value& top = f.stack.back();
        int32_t& n = top.number;
        switch (ins.op) {
        case 0x5A: n = floatToInt(asFloat(n)); break;
        case 0x5B: n = asFloat(n) != 0.0f; break;
        case 0x5C: n = fromFloat(float(n)); break;
        case 0x5D: n = n != 0; break;
        case 0x5E: n &= 0xFF; break;
        case 0x5F: n = fromFloat(float(n & 0xFF)); break;
        case 0x60:
        case 0x61: {
            const std::string text(textOf(m_.resolve(top)));
            const int32_t parsed = ins.op == 0x60 ? int32_t(uint32_t(uint64_t(std::strtol(text.c_str(), nullptr, 10))))
                                                  : fromFloat(float(std::strtod(text.c_str(), nullptr)));
            top = Value::makeNumber(parsed);
            break;
        }
        case 0x62: n = m_.intValue(top) != 0; break;
        default: return Outcome::Fault;
        }
        return Outcome::Next;
    }

    /// pc = the instruction that starts at code word `target`; false when none.
    static bool jumpTo(Frame& f, int64_t target) {
        if (target < 0 || target > UINT32_MAX) return false;
        const std::vector<Instruction>& code = f.function->code;
        const auto it = std::lower_bound(code.begin(), code.end(), uint32_t(target),
                                         [](const Instruction& i, uint32_t p) { return i.position < p; });
        if (it == code.end() || it->position != uint32_t(target)) return false;
        f.pc = size_t(it - code.begin());
        return true;
    }

    static int64_t jumpTarget(const Instruction& ins) { return int64_t(ins.position) + ins.operand + 1; }

    // 0x63 - 0x80: control flow, calls and machine control.
    Outcome control(Frame& f, const Instruction& ins) {
        switch (ins.op) {
        case 0x63: return jumpTo(f, jumpTarget(ins)) ? Outcome::Jumped : Outcome::Fault;
        case 0x64: {
            if (!needs(f, 1)) return Outcome::Fault;
            if (lowByteSet(m_.intValue(f.pop()))) return Outcome::Next;
            return jumpTo(f, jumpTarget(ins)) ? Outcome::Jumped : Outcome::Fault;
        }
        case 0x65: return callPopped(f, ins, true, false);
        case 0x66:
        case 0x67: return invoked(m_.invoke(false, false));
        case 0x68: return invoked(m_.invoke(false, true));
        case 0x69: return invoked(m_.invoke(true, false));
        case 0x6A: return invoked(m_.invoke(true, true));
        case 0x6B: return callPopped(f, ins, true, true);
        case 0x6C: return callPopped(f, ins, false, true);
        case 0x77: return ins.pointers.empty() ? restart(f, ins) : invoked(m_.invoke(false, false));
        case 0x78:
        case 0x79:
        case 0x7A: return Outcome::Next;
        case 0x7B: return Outcome::Return;
        case 0x7C:
            m_.wait_ = 0.0f;
            ++f.pc;
            return Outcome::Suspend;
        case 0x7D: return stateChange(f);
        case 0x7E: return typeTest(f, ins);
        case 0x80: {
            if (!needs(f, 1)) return Outcome::Fault;
            const float w = asFloat(m_.intValue(f.pop()));
            m_.wait_ = w > 0.0f ? w : 0.0f;
            ++f.pc;
            return Outcome::Suspend;
        }
        default: return Outcome::Fault;
        }
    }

    static Outcome invoked(int r) {
        return r == 0 ? Outcome::Fault : r == 2 ? Outcome::Suspend : Outcome::FramesChanged;
    }

    /// 0x65 (a popped target), 0x6B (a popped target, tail call) and 0x6C
    /// (self, tail call): the function named by the first pointer.
    Outcome callPopped(Frame& f, const Instruction& ins, bool popTarget, bool tail) {
        if (popTarget && !tail && !needs(f, 1)) return Outcome::Fault;
        if (ins.pointers.empty()) return Outcome::Fault;
        const Value target = popTarget ? f.pop() : Value::makeObject(f.instance->uid);
        const Function* function = f.instance->program->findFunction(ins.pointers.front());
        if (!function) return Outcome::Fault;
        switch (m_.call(*f.instance, *function, f, target)) {
        case 0: return Outcome::Fault;
        case 1: return Outcome::Next;
        case 3:
            if (popTarget) f.stack.push_back(target);
            m_.wait_ = 0.0f;
            return Outcome::Suspend;
        default:
            if (tail) m_.frames_.erase(m_.frames_.end() - 2);
            return Outcome::FramesChanged;
        }
    }

    Outcome restart(Frame& f, const Instruction& ins) {
        const uint32_t target = uint32_t(jumpTarget(ins));
        f.stack.clear();
        f.locals.assign(std::max<size_t>(1, f.function->localCount), Value{});
        f.locals[0] = Value::makeObject(f.instance->uid);
        const std::vector<Instruction>& code = f.function->code;
        const auto it = std::lower_bound(code.begin(), code.end(), target,
                                         [](const Instruction& i, uint32_t p) { return i.position < p; });
        if (it == code.end()) return Outcome::Return;
        f.pc = size_t(it - code.begin());
        return Outcome::Jumped;
    }

    Outcome stateChange(Frame& f) {
        if (!needs(f, 1)) return Outcome::Fault;
        const int32_t state = m_.intValue(f.pop());
        Instance& self = *f.instance;
        m_.stopOthersUid_ = self.uid;
        m_.stopOthers_ = true;
        std::deque<Frame>& frames = m_.frames_;
        const auto oldest = std::find_if(frames.begin(), frames.end(), [&](const Frame& fr) { return fr.instance == &self; });
        frames.erase(oldest, frames.end());
        const Function* function = state != 0 ? self.program->stateFunction(self.classId, unsigned(state)) : nullptr;
        if (frames.empty()) {
            if (function && !m_.pushFrame(self, *function, nullptr, 0)) return Outcome::Fault;
            return Outcome::FramesChanged;
        }
        if (function) m_.queuedStarts_.push_back({self.uid, function});
        ++frames.back().pc;
        return Outcome::FramesChanged;
    }

    Outcome typeTest(Frame& f, const Instruction& ins) {
        const Value t = f.pop();
        Value out;
        const std::shared_ptr<Instance> inst = m_.targetInstance(t.kind, t.object);
        if (inst && inst->program && ins.resourceId != 0) {
            for (const ScriptClass* c : inst->program->chain(inst->classId))
                if (c->id == ins.resourceId) out = t;
        }
        f.stack.push_back(out);
        return Outcome::Next;
    }

    Machine& m_;
};

int Machine::execute() { return Interpreter(*this).execute(); }

} // namespace qz::script::vm
