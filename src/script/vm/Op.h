#pragma once

#include <cstddef>
#include <cstdint>

namespace qz::script::vm {

struct Function;

/// What a decoded instruction does; one code per behaviour of the
/// instruction set, so that the interpreter's dispatch is one jump.
enum class OpCode : uint8_t {
    Fault,            ///< faults when it runs (undefined opcodes, and instructions that can never succeed)
    Nop,
    Pop,              ///< 0x01
    PushNumber,       ///< 0x02 - 0x04: the Number `a`
    PushText,         ///< 0x05: the String of `text` at section `a`, offset `b`
    PushLocalInt,     ///< 0x06, 0x07: local `a`'s number & `b`
    PushLocalValue,   ///< 0x08
    PushLocalRef,     ///< 0x09
    PushLocalCopy,    ///< 0x0A
    PushFieldInt,     ///< 0x0B - 0x0D: field `a`'s word & `b`
    PushFieldValue,   ///< 0x0E
    PushFieldRef,     ///< 0x0F
    PushFieldObject,  ///< 0x10
    TargetField,      ///< 0x11 - 0x15: field `a` of the instance a popped value names
    IndexInt,         ///< 0x1D
    IndexRef,         ///< 0x1E: element size `a`
    ArrayClear,       ///< 0x20
    ArrayBound,       ///< 0x21: bound `a`
    ArrayCheck,       ///< 0x22
    Store,            ///< 0x2F - 0x31
    StoreByte,        ///< 0x2E
    RecordCopy,       ///< 0x34: record size `b` in the function's program (0: none), class id `a`
    Negate, Add, Subtract, Multiply, Divide, Remainder, Less, LessEqual, Equal, EqualByte,
    BitAnd, BitOr, BitXor, ShiftLeft, ShiftRight, BitNot,
    FloatNegate, FloatAdd, FloatSubtract, FloatMultiply, FloatDivide, FloatLess, FloatLessEqual, FloatEqual,
    TextEqual,        ///< 0x4F
    LogicNot, LogicAnd, LogicOr, LogicXor,
    FloatToInt, FloatToBool, IntToFloat, IntToBool, LowByte, ByteToFloat, ParseInt, ParseFloat, ValueToBool,
    Jump,             ///< 0x63: to instruction `a`
    JumpIfFalse,      ///< 0x64: to instruction `a` when the popped value's low byte is 0
    CallPopped,       ///< 0x65, 0x6B, 0x6C: the function of the first pointer; `b` holds kPopTarget, kTail
    Invoke,           ///< 0x66 - 0x6A, 0x77 with pointers: the function of the last pointer; `b` holds kPopTarget, kDispatch
    Restart,          ///< 0x77 without pointers: from instruction `a` (the function's end: return)
    Return,           ///< 0x7B
    Yield,            ///< 0x7C
    StateChange,      ///< 0x7D
    TypeTest,         ///< 0x7E: class id `a`
    Wait,             ///< 0x80
};

/// The number of op codes.
inline constexpr size_t kOpCodes = size_t(OpCode::Wait) + 1;

/// Flags of the call instructions (in Op::b).
inline constexpr uint32_t kPopTarget = 1; ///< the target is popped (else the frame's own object)
inline constexpr uint32_t kTail = 2;      ///< the caller's frame is dropped once the callee's is pushed
inline constexpr uint32_t kDispatch = 4;  ///< a handler is looked up again on the target's class

/// One instruction in the form the interpreter runs: decoded once when its
/// program is made, with operands and masks in place, jump targets as
/// instruction indices and call targets resolved in the function's own
/// program. A function's ops parallel its instructions (ops[i] runs
/// code[i]).
struct Op {
    OpCode code = OpCode::Fault;
    uint8_t raw = 0;   ///< the opcode as read, for the fault text
    int32_t a = 0;     ///< the operand, slot, jump target or class id (see OpCode)
    uint32_t b = 0;    ///< the mask, record size or call flags (see OpCode)
    /// The text of PushText, or the called function of CallPopped and
    /// Invoke as the function's own program resolves it (null: none).
    const void* p = nullptr;
};

} // namespace qz::script::vm
