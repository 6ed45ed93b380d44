// The instruction set: what each decoded op does with the newest frame, and
// what the value kinds mean to it (intValue, resolve, store).
#include "script/vm/Decode.h"
#include "script/vm/Machine.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

namespace qz::script::vm {
namespace {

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

std::string_view textOf(const Value& v) {
    return v.kind == ValueKind::String && v.text ? std::string_view(*v.text) : std::string_view();
}

void growTo(ValueStack& locals, size_t size) {
    if (locals.size() < size) locals.resize(size);
}

} // namespace

// What the value kinds mean: defined beside the instruction set, which
// uses them on every step.

Instance* Machine::targetInstance(ValueKind kind, int32_t object) {
    if (kind != ValueKind::Object && kind != ValueKind::FieldRef) return nullptr;
    return lookup(object);
}

int32_t Machine::intValue(const Value& v) {
    switch (v.kind) {
    case ValueKind::Number: return v.number;
    case ValueKind::Object: return v.object;
    case ValueKind::String: return int32_t(v.offset);
    case ValueKind::LocalRef:
        if (v.frame < frames_.size() && v.slot < frames_[v.frame].locals.size())
            return frames_[v.frame].locals[v.slot].number;
        return 0;
    case ValueKind::FieldRef: {
        const Instance* inst = lookup(v.object);
        if (!inst) return 0;
        const auto it = inst->fields.find(v.slot, fieldHint(v.slot));
        return it == inst->fields.end() ? 0 : int32_t(it->second);
    }
    }
    return 0;
}

Value Machine::resolve(const Value& v) {
    switch (v.kind) {
    case ValueKind::Number: return Value::makeNumber(v.number);
    case ValueKind::LocalRef:
        if (v.frame < frames_.size() && v.slot < frames_[v.frame].locals.size()) return frames_[v.frame].locals[v.slot];
        break;
    case ValueKind::FieldRef: {
        Instance* inst = lookup(v.object);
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
    // A Number is stored as its number alone, without the copy resolve() makes.
    if (value.kind == ValueKind::Number && storeNumber(destination, value.number)) return true;
    const Value w = resolve(value);
    if (destination.kind == ValueKind::LocalRef && destination.frame < frames_.size()) {
        if (destination.slot >= kMaxLocals) return false;
        ValueStack& locals = frames_[destination.frame].locals;
        growTo(locals, size_t(destination.slot) + 1);
        locals[destination.slot] = w;
        return true;
    }
    if (destination.kind == ValueKind::FieldRef) {
        if (Instance* inst = lookup(destination.object)) {
            if (w.kind == ValueKind::String && w.text) {
                const std::string text = *w.text; // w.text may be this very entry
                inst->strings[destination.slot] = text;
                inst->fields[destination.slot] = text.empty() ? 0 : 1;
            } else {
                const uint32_t word = uint32_t(intValue(w));
                inst->fields.word(destination.slot, fieldHint(destination.slot)) = word;
            }
        }
        return true;
    }
    return destination.isNull();
}

/// Runs the ops of the newest frame for one execute() call.
class Interpreter {
public:
    explicit Interpreter(Machine& m) : m_(m) {}

    // On a cache line of its own, so that where the linker puts it moves
    // none of its jumps across a line.
    [[gnu::flatten, gnu::aligned(64)]] int execute() {
        if (m_.frames_.empty()) return 1;
        Frame& f = m_.frames_.back();
        const Op* const ops = f.function->ops.data();
        const size_t count = f.function->ops.size();
        ValueStack& s = f.stack;
        // The top of the operand stack lives in a register too (`sp`, one
        // past the top value); the stack is told where it ends before
        // anything else can read it, and `sp` is read back after.
        Value* sp = s.end();
        const uint32_t newest = uint32_t(m_.frames_.size() - 1);
        const Op* op = nullptr;
        // The pc and the step count live in registers while the frame runs;
        // f.pc and the machine's count are brought up to date before anything
        // else can read them (a call's helper, the caller).
        size_t pc = f.pc;
        uint64_t steps = m_.steps_;
#define QZ_SYNC()                                                                                                      \
    do {                                                                                                               \
        f.pc = pc;                                                                                                     \
        m_.steps_ = steps;                                                                                             \
        s.setEnd(sp);                                                                                                  \
    } while (false)
        // Around a helper that uses the frame's stack.
#define QZ_SPILL() s.setEnd(sp)
#define QZ_FILL() sp = s.end()
        // The number of values on the stack.
#define QZ_DEPTH() size_t(sp - s.data())
#define QZ_PUSH(value)                                                                                                 \
    do {                                                                                                               \
        if (sp == s.limit()) {                                                                                         \
            const Value pushed = (value);                                                                              \
            s.setEnd(sp);                                                                                              \
            s.grow(s.size() + 1);                                                                                      \
            sp = s.end();                                                                                              \
            *sp++ = pushed;                                                                                            \
        } else {                                                                                                       \
            *sp++ = (value);                                                                                           \
        }                                                                                                              \
    } while (false)
#define QZ_RETURN(result)                                                                                              \
    do {                                                                                                               \
        QZ_SYNC();                                                                                                     \
        return (result);                                                                                               \
    } while (false)

        // QZ_OP(code) starts the code of an op, QZ_NEXT() goes on at the next
        // instruction, QZ_GOTO() at the pc as it stands. With GCC and Clang
        // every op jumps straight to the code of the next (one indirect jump
        // per op, which the processor predicts op by op); other compilers go
        // round a switch.
#if defined(__GNUC__)
        static constexpr const void* kCode[] = {
            &&op_Fault, &&op_Nop, &&op_Pop, &&op_PushNumber, &&op_PushText, &&op_PushLocalInt, &&op_PushLocalValue,
            &&op_PushLocalRef, &&op_PushLocalCopy, &&op_PushFieldInt, &&op_PushFieldValue, &&op_PushFieldRef,
            &&op_PushFieldObject, &&op_TargetField, &&op_IndexInt, &&op_IndexRef, &&op_ArrayClear, &&op_ArrayBound,
            &&op_ArrayCheck, &&op_Store, &&op_StoreByte, &&op_RecordCopy, &&op_Negate, &&op_Add, &&op_Subtract,
            &&op_Multiply, &&op_Divide, &&op_Remainder, &&op_Less, &&op_LessEqual, &&op_Equal, &&op_EqualByte,
            &&op_BitAnd, &&op_BitOr, &&op_BitXor, &&op_ShiftLeft, &&op_ShiftRight, &&op_BitNot, &&op_FloatNegate,
            &&op_FloatAdd, &&op_FloatSubtract, &&op_FloatMultiply, &&op_FloatDivide, &&op_FloatLess,
            &&op_FloatLessEqual, &&op_FloatEqual, &&op_TextEqual, &&op_LogicNot, &&op_LogicAnd, &&op_LogicOr,
            &&op_LogicXor, &&op_FloatToInt, &&op_FloatToBool, &&op_IntToFloat, &&op_IntToBool, &&op_LowByte,
            &&op_ByteToFloat, &&op_ParseInt, &&op_ParseFloat, &&op_ValueToBool, &&op_Jump, &&op_JumpIfFalse,
            &&op_CallPopped, &&op_Invoke, &&op_Restart, &&op_Return, &&op_Yield, &&op_StateChange, &&op_TypeTest,
            &&op_Wait,
        };
        static_assert(std::size(kCode) == kOpCodes, "one entry per op code, in order");
#define QZ_OP(code) op_##code:
#define QZ_GOTO()                                                                                                      \
    do {                                                                                                               \
        if (pc >= count) QZ_RETURN(1);                                                                                 \
        if (++steps > Machine::kBudget) QZ_RETURN(budget());                                                       \
        op = &ops[pc];                                                                                                 \
        goto* kCode[size_t(op->code)];                                                                                 \
    } while (false)
        QZ_GOTO();
#else
#define QZ_OP(code) case OpCode::code:
#define QZ_GOTO() goto dispatch
    dispatch:
        if (pc >= count) QZ_RETURN(1);
        if (++steps > Machine::kBudget) QZ_RETURN(budget());
        op = &ops[pc];
        switch (op->code) {
#endif
#define QZ_NEXT()                                                                                                      \
    do {                                                                                                               \
        ++pc;                                                                                                          \
        QZ_GOTO();                                                                                                     \
    } while (false)
        // Pops two numbers and writes `expr` of them (a, b) into the new top.
#define QZ_BINARY(expr)                                                                                                \
    do {                                                                                                               \
        if (QZ_DEPTH() < 2) QZ_RETURN(fault(*op));                                                                     \
        const int32_t b = (--sp)->number;                                                                              \
        int32_t* out = &sp[-1].number;                                                                                 \
        const int32_t a = *out;                                                                                        \
        *out = (expr);                                                                                                 \
        QZ_NEXT();                                                                                                     \
    } while (false)
        // The same with the numbers read as floats.
#define QZ_FLOATS(expr)                                                                                                \
    do {                                                                                                               \
        if (QZ_DEPTH() < 2) QZ_RETURN(fault(*op));                                                                     \
        const float b = asFloat((--sp)->number);                                                                       \
        int32_t* out = &sp[-1].number;                                                                                 \
        const float a = asFloat(*out);                                                                                 \
        *out = (expr);                                                                                                 \
        QZ_NEXT();                                                                                                     \
    } while (false)

        QZ_OP(Fault) QZ_RETURN(fault(*op));
        QZ_OP(Nop) QZ_NEXT();
        QZ_OP(Pop) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            --sp;
            QZ_NEXT();
        }
        QZ_OP(PushNumber) {
            QZ_PUSH(Value::makeNumber(op->a));
            QZ_NEXT();
        }
        QZ_OP(PushText) {
            Value v;
            v.kind = ValueKind::String;
            v.section = uint32_t(op->a);
            v.offset = op->b;
            v.text = static_cast<const std::string*>(op->p);
            QZ_PUSH(v);
            QZ_NEXT();
        }
        QZ_OP(PushLocalInt) {
            const uint32_t slot = uint32_t(op->a);
            const int32_t n = slot < f.locals.size() ? f.locals[slot].number : 0;
            QZ_PUSH(Value::makeNumber(int32_t(uint32_t(n) & op->b)));
            QZ_NEXT();
        }
        QZ_OP(PushLocalValue) {
            const uint32_t slot = uint32_t(op->a);
            if (slot >= f.locals.size()) {
                QZ_PUSH(Value::makeNumber(0));
                QZ_NEXT();
            }
            const Value v = f.locals[slot];
            QZ_PUSH(v.isRef() || v.kind == ValueKind::String ? v : Value::makeNumber(v.number));
            QZ_NEXT();
        }
        QZ_OP(PushLocalRef) {
            QZ_PUSH(Value::makeLocalRef(newest, uint32_t(op->a)));
            QZ_NEXT();
        }
        QZ_OP(PushLocalCopy) {
            const uint32_t slot = uint32_t(op->a);
            QZ_PUSH(slot < f.locals.size() ? f.locals[slot] : Value{});
            QZ_NEXT();
        }
        QZ_OP(PushFieldInt) {
            const int32_t n = ownField(f, *op);
            QZ_PUSH(Value::makeNumber(int32_t(uint32_t(n) & op->b)));
            QZ_NEXT();
        }
        QZ_OP(PushFieldValue) {
            const Value v = m_.resolve(Value::makeFieldRef(f.instance->uid, uint32_t(op->a)));
            QZ_PUSH(v);
            QZ_NEXT();
        }
        QZ_OP(PushFieldRef) {
            QZ_PUSH(Value::makeFieldRef(f.instance->uid, uint32_t(op->a)));
            QZ_NEXT();
        }
        QZ_OP(PushFieldObject) {
            const int32_t v = ownField(f, *op);
            QZ_PUSH(v != 0 ? Value::makeObject(v) : Value{});
            QZ_NEXT();
        }
        QZ_OP(TargetField) {
            QZ_SPILL();
            targetField(f, *op);
            QZ_FILL();
            QZ_NEXT();
        }
        QZ_OP(IndexInt)
        QZ_OP(IndexRef) {
            if (QZ_DEPTH() < 2) QZ_RETURN(fault(*op));
            const int32_t i = (--sp)->number;
            Value& top = sp[-1];
            if (top.isRef()) {
                const bool ints = op->code == OpCode::IndexInt;
                top.slot += uint32_t(i) * (ints ? 4u : uint32_t(op->a));
                if (ints) top = Value::makeNumber(m_.intValue(top));
            }
            QZ_NEXT();
        }
        QZ_OP(ArrayClear) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            sp[-1] = Value{};
            QZ_PUSH(Value{});
            QZ_NEXT();
        }
        QZ_OP(ArrayBound) {
            if (QZ_DEPTH() < 2) QZ_RETURN(fault(*op));
            if (uint32_t(sp[-1].number) >= uint32_t(op->a)) sp[-2] = Value{};
            QZ_NEXT();
        }
        QZ_OP(ArrayCheck) {
            if (QZ_DEPTH() < 3) QZ_RETURN(fault(*op));
            const int32_t x = (--sp)->number;
            if (uint32_t(x) < uint32_t(sp[-1].number)) {
                sp[-1] = Value::makeNumber(x);
            } else {
                sp[-1] = Value{};
                sp[-2] = Value{};
            }
            QZ_NEXT();
        }
        QZ_OP(Store)
        QZ_OP(StoreByte) {
            if (QZ_DEPTH() < 2) QZ_RETURN(fault(*op));
            // A number stored through a reference, the common case, is read
            // where it lies: the two values were pushed just before, and a
            // whole-value copy would wait for every one of their stores.
            if (sp[-1].kind == ValueKind::Number) {
                const int32_t n = op->code == OpCode::StoreByte ? sp[-1].number & 0xFF : sp[-1].number;
                if (m_.storeNumber(sp[-2], n)) {
                    sp -= 2;
                    QZ_NEXT();
                }
            }
            Value value = sp[-1];
            const Value destination = sp[-2];
            sp -= 2;
            if (op->code == OpCode::StoreByte) value = Value::makeNumber(m_.intValue(value) & 0xFF);
            if (!m_.store(destination, value)) QZ_RETURN(fault(*op));
            QZ_NEXT();
        }
        QZ_OP(RecordCopy) {
            QZ_SPILL();
            const bool copied = recordCopy(f, *op);
            QZ_FILL();
            if (!copied) QZ_RETURN(fault(*op));
            QZ_NEXT();
        }
        QZ_OP(Negate) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            sp[-1].number = wrap(-int64_t(sp[-1].number));
            QZ_NEXT();
        }
        QZ_OP(BitNot) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            sp[-1].number = ~sp[-1].number;
            QZ_NEXT();
        }
        QZ_OP(Add) QZ_BINARY(wrap(int64_t(a) + b));
        QZ_OP(Subtract) QZ_BINARY(wrap(int64_t(a) - b));
        QZ_OP(Multiply) QZ_BINARY(wrap(int64_t(a) * b));
        QZ_OP(Divide) QZ_BINARY(intDivide(a, b));
        QZ_OP(Remainder) QZ_BINARY(intRemainder(a, b));
        QZ_OP(Less) QZ_BINARY(a < b);
        QZ_OP(LessEqual) QZ_BINARY(a <= b);
        QZ_OP(Equal) QZ_BINARY(a == b);
        QZ_OP(EqualByte) QZ_BINARY((a & 0xFF) == (b & 0xFF));
        QZ_OP(BitAnd) QZ_BINARY(a & b);
        QZ_OP(BitOr) QZ_BINARY(a | b);
        QZ_OP(BitXor) QZ_BINARY(a ^ b);
        QZ_OP(ShiftLeft) QZ_BINARY(int32_t(uint32_t(a) << (b & 31)));
        QZ_OP(ShiftRight) QZ_BINARY(a >> (b & 31));
        QZ_OP(FloatNegate) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            sp[-1].number = int32_t(uint32_t(sp[-1].number) ^ 0x80000000u);
            QZ_NEXT();
        }
        QZ_OP(FloatAdd) QZ_FLOATS(fromFloat(a + b));
        QZ_OP(FloatSubtract) QZ_FLOATS(fromFloat(a - b));
        QZ_OP(FloatMultiply) QZ_FLOATS(fromFloat(a * b));
        QZ_OP(FloatDivide) QZ_FLOATS(fromFloat(divideFloat(a, b)));
        QZ_OP(FloatLess) QZ_FLOATS(a < b);
        QZ_OP(FloatLessEqual) QZ_FLOATS(a <= b);
        QZ_OP(FloatEqual) QZ_FLOATS(a == b);
        QZ_OP(TextEqual) {
            if (QZ_DEPTH() < 2) QZ_RETURN(fault(*op));
            const Value b = m_.resolve(sp[-1]);
            const Value a = m_.resolve(sp[-2]);
            sp -= 2;
            QZ_PUSH(Value::makeNumber(textOf(a) == textOf(b)));
            QZ_NEXT();
        }
        QZ_OP(LogicNot) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            sp[-1].number = !lowByteSet(m_.intValue(sp[-1]));
            QZ_NEXT();
        }
        QZ_OP(LogicAnd) QZ_BINARY(lowByteSet(a) && lowByteSet(b));
        QZ_OP(LogicOr) QZ_BINARY(lowByteSet(a | b));
        QZ_OP(LogicXor) QZ_BINARY(!lowByteSet(a) != !lowByteSet(b));
        QZ_OP(FloatToInt)
        QZ_OP(FloatToBool)
        QZ_OP(IntToFloat)
        QZ_OP(IntToBool)
        QZ_OP(LowByte)
        QZ_OP(ByteToFloat)
        QZ_OP(ParseInt)
        QZ_OP(ParseFloat)
        QZ_OP(ValueToBool) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            convert(op->code, sp[-1]);
            QZ_NEXT();
        }
        QZ_OP(Jump) {
            pc = size_t(op->a);
            QZ_GOTO();
        }
        QZ_OP(JumpIfFalse) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            const Value& top = sp[-1];
            const int32_t c = top.kind == ValueKind::Number ? top.number : m_.intValue(Value(top));
            --sp;
            if (lowByteSet(c)) QZ_NEXT();
            if (op->a < 0) QZ_RETURN(fault(*op));
            pc = size_t(op->a);
            QZ_GOTO();
        }
        QZ_OP(CallPopped)
        QZ_OP(Invoke) {
            QZ_SYNC();
            const Outcome out = op->code == OpCode::Invoke ? invoke(f, *op) : callPopped(f, *op);
            steps = m_.steps_;
            if (out == Outcome::Next) {
                QZ_FILL();
                QZ_NEXT();
            }
            if (out == Outcome::GoOn) {
                QZ_FILL();
                pc = f.pc;
                QZ_GOTO();
            }
            // The frames changed or the machine stops: f.pc and the stack
            // are as the call left them.
            if (out == Outcome::Suspend) return 2;
            return out == Outcome::Fault ? fault(*op) : 0;
        }
        QZ_OP(Restart) {
            QZ_SPILL();
            const bool restarted = restart(f, *op);
            QZ_FILL();
            if (!restarted) QZ_RETURN(1);
            pc = f.pc;
            QZ_GOTO();
        }
        QZ_OP(Return) QZ_RETURN(1);
        QZ_OP(Yield) {
            m_.wait_ = 0.0f;
            ++pc;
            QZ_RETURN(2);
        }
        QZ_OP(StateChange) {
            QZ_SYNC();
            return stateChange(f) ? 0 : fault(*op);
        }
        QZ_OP(TypeTest) {
            QZ_SPILL();
            typeTest(f, *op);
            QZ_FILL();
            QZ_NEXT();
        }
        QZ_OP(Wait) {
            if (QZ_DEPTH() == 0) QZ_RETURN(fault(*op));
            const float w = asFloat(m_.intValue(*--sp));
            m_.wait_ = w > 0.0f ? w : 0.0f;
            ++pc;
            QZ_RETURN(2);
        }
#if !defined(__GNUC__)
        }
        QZ_RETURN(fault(*op));
#endif
#undef QZ_RETURN
#undef QZ_PUSH
#undef QZ_DEPTH
#undef QZ_FILL
#undef QZ_SPILL
#undef QZ_SYNC
#undef QZ_FLOATS
#undef QZ_BINARY
#undef QZ_NEXT
#undef QZ_GOTO
#undef QZ_OP
    }

private:
    /// How a call instruction ends.
    enum class Outcome {
        Next,          ///< go on at the next instruction
        GoOn,          ///< go on at the pc as it is
        FramesChanged, ///< execute returns 0
        Suspend,       ///< the machine suspends
        Fault,         ///< the instruction faults
    };

    /// The budget ran out before the instruction at the pc.
    int budget() {
        m_.error_ = "budget";
        return 3;
    }

    /// Faults with the opcode's text unless a fault text was set already.
    int fault(const Op& op) {
        if (m_.error_.empty()) {
            char text[8];
            std::snprintf(text, sizeof text, "op 0x%02X", op.raw);
            m_.error_ = text;
        }
        return 3;
    }

    void convert(OpCode code, Value& top) {
        int32_t& n = top.number;
        switch (code) {
        case OpCode::FloatToInt: n = floatToInt(asFloat(n)); break;
        case OpCode::FloatToBool: n = asFloat(n) != 0.0f; break;
        case OpCode::IntToFloat: n = fromFloat(float(n)); break;
        case OpCode::IntToBool: n = n != 0; break;
        case OpCode::LowByte: n &= 0xFF; break;
        case OpCode::ByteToFloat: n = fromFloat(float(n & 0xFF)); break;
        case OpCode::ParseInt:
        case OpCode::ParseFloat: {
            const std::string text(textOf(m_.resolve(top)));
            top = Value::makeNumber(code == OpCode::ParseInt ? int32_t(uint32_t(uint64_t(std::strtol(text.c_str(), nullptr, 10))))
                                                             : fromFloat(float(std::strtod(text.c_str(), nullptr))));
            break;
        }
        default: n = m_.intValue(top) != 0; break;
        }
    }

    /// The word of the frame's own field `op.a`, through the look-up (0 when
    /// the look-up has no instance or the field is absent).
    int32_t ownField(const Frame& f, const Op& op) {
        const Instance* inst = m_.lookup(f.instance->uid);
        if (!inst) return 0;
        const auto it = inst->fields.find(uint32_t(op.a), m_.fieldHint(uint32_t(op.a)));
        return it == inst->fields.end() ? 0 : int32_t(it->second);
    }

    // 0x11 - 0x15: a field of the instance a popped value names.
    void targetField(Frame& f, const Op& op) {
        const Value t = f.pop();
        Value out;
        if (Instance* inst = m_.targetInstance(t.kind, t.object)) {
            const uint32_t slot = uint32_t(op.a);
            const int32_t uid = inst->uid;
            const auto field = std::as_const(inst->fields).find(slot, m_.fieldHint(slot));
            const bool present = field != inst->fields.end();
            switch (op.raw) {
            case 0x11: if (present) out = Value::makeNumber(int32_t(field->second & 0xFF)); break;
            case 0x12: if (present) out = Value::makeNumber(int32_t(field->second & 0xFFFF)); break;
            case 0x15: if (present) out = Value::makeObject(int32_t(field->second)); break;
            case 0x13: out = m_.resolve(Value::makeFieldRef(uid, slot)); break;
            default: out = Value::makeFieldRef(uid, slot); break;
            }
        }
        f.stack.push_back(out);
    }

    /// 0x34: copies a record field by field between two references; false
    /// makes the instruction fault.
    bool recordCopy(Frame& f, const Op& op) {
        const Program& program = *f.instance->program;
        const uint32_t size = &program == f.function->program ? op.b : recordSizeIn(program, uint32_t(op.a));
        if (size == 0 || f.stack.size() < 2) return false;
        Value source = f.pop();
        Value destination = f.pop();
        if (!source.isRef() || !destination.isRef()) return false;
        const uint32_t from = source.slot, to = destination.slot;
        for (uint32_t k = 0; k < size; k += 4) {
            source.slot = from + k;
            destination.slot = to + k;
            if (!m_.store(destination, source)) return false;
        }
        return true;
    }

    /// The function a call op names, resolved in the running instance's
    /// program (decoding resolved it in the function's own).
    const Function* callee(const Frame& f, const Op& op, bool last) const {
        const Program& program = *f.instance->program;
        if (&program == f.function->program) return static_cast<const Function*>(op.p);
        return calleeIn(program, f.function->code[f.pc], last);
    }

    /// 0x66 - 0x6A and 0x77 with pointers: the function of the last pointer,
    /// with the self or a popped target, looked up again on the target's
    /// class when dispatching.
    Outcome invoke(Frame& f, const Op& op) {
        const Function* function = callee(f, op, true);
        if (!function) return Outcome::Fault;
        const bool popTarget = op.b & kPopTarget;
        Value popped;
        if (popTarget) popped = f.pop();
        const Value& target = popTarget ? popped : f.self();
        if ((op.b & kDispatch) && function->number >= 0 && target.namesInstance()) {
            const Instance* inst = m_.lookup(target.object);
            if (inst && inst->program)
                if (const Function* virt = inst->program->findHandler(inst->classId, function->number)) function = virt;
        }
        switch (m_.call(*f.instance, *function, f, target)) {
        case 0: return Outcome::Fault;
        case 3:
            if (popTarget) f.stack.push_back(target);
            m_.wait_ = 0.0f;
            return Outcome::Suspend;
        case 1: ++f.pc; return Outcome::GoOn;
        default: return Outcome::FramesChanged;
        }
    }

    /// 0x65 (a popped target), 0x6B (a popped target, tail call) and 0x6C
    /// (self, tail call): the function named by the first pointer.
    Outcome callPopped(Frame& f, const Op& op) {
        const bool popTarget = op.b & kPopTarget, tail = op.b & kTail;
        if (popTarget && !tail && f.stack.empty()) return Outcome::Fault;
        Value popped;
        if (popTarget) popped = f.pop();
        const Value& target = popTarget ? popped : f.self();
        const Function* function = callee(f, op, false);
        if (!function) return Outcome::Fault;
        switch (m_.call(*f.instance, *function, f, target)) {
        case 0: return Outcome::Fault;
        case 1: return Outcome::Next;
        case 3:
            if (popTarget) f.stack.push_back(target);
            m_.wait_ = 0.0f;
            return Outcome::Suspend;
        default:
            if (tail) m_.frames_.erase(m_.frames_.size() - 2);
            return Outcome::FramesChanged;
        }
    }

    /// 0x77 without pointers: the frame starts over (stack empty, locals
    /// cleared) at instruction `op.a`; false when that is past the end.
    static bool restart(Frame& f, const Op& op) {
        f.stack.clear();
        f.locals.assign(std::max<size_t>(1, f.function->localCount), Value{});
        f.locals[0] = Value::makeObject(f.instance->uid);
        if (size_t(op.a) >= f.function->code.size()) return false;
        f.pc = size_t(op.a);
        return true;
    }

    /// 0x7D: drops the instance's frames and enters the popped state; false
    /// makes the instruction fault.
    bool stateChange(Frame& f) {
        if (f.stack.empty()) return false;
        const int32_t state = m_.intValue(f.pop());
        Instance& self = *f.instance;
        m_.stopOthersUid_ = self.uid;
        m_.stopOthers_ = true;
        FrameStack& frames = m_.frames_;
        const auto oldest = std::find_if(frames.begin(), frames.end(), [&](const Frame& fr) { return fr.instance == &self; });
        frames.truncate(size_t(oldest - frames.begin()));
        const Function* function = state != 0 ? self.program->stateFunction(self.classId, unsigned(state)) : nullptr;
        if (frames.empty()) return !function || m_.pushFrame(self, *function, nullptr, 0);
        if (function) m_.queuedStarts_.push_back({self.uid, function});
        ++frames.back().pc;
        return true;
    }

    /// 0x7E: the popped value if it names an instance of class `op.a` (or a
    /// class derived from it), else null.
    void typeTest(Frame& f, const Op& op) {
        const Value t = f.pop();
        Value out;
        const Instance* inst = m_.targetInstance(t.kind, t.object);
        if (inst && inst->program && op.a != 0) {
            for (const ScriptClass* c : inst->program->chain(inst->classId))
                if (c->id == uint32_t(op.a)) out = t;
        }
        f.stack.push_back(out);
    }

    Machine& m_;
};

int Machine::execute() { return Interpreter(*this).execute(); }

} // namespace qz::script::vm
