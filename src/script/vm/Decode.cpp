// Decoding a function's instructions into ops, once, when its program is made.
#include "script/vm/Decode.h"

#include "script/vm/Program.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qz::script::vm {
namespace {

/// Record sizes of the record-copy instruction, by class name.
constexpr std::pair<const char*, uint32_t> kRecordSizes[] = {
    {"cameraspline", 8}, {"cameraanchor", 8}, {"messagechannel", 20}, {"sound", 4},
    {"instanceref", 4},  {"playersensor", 4}, {"clock", 4},           {"inputaction", 4},
};

int64_t jumpTarget(const Instruction& ins) { return int64_t(ins.position) + ins.operand + 1; }

/// The first instruction that starts at code word `word` or later.
std::vector<Instruction>::const_iterator firstFrom(const std::vector<Instruction>& code, uint32_t word) {
    return std::lower_bound(code.begin(), code.end(), word, [](const Instruction& i, uint32_t p) { return i.position < p; });
}

/// The index of the instruction that starts at code word `target`; -1 when none does.
int32_t jumpIndex(const std::vector<Instruction>& code, int64_t target) {
    if (target < 0 || target > UINT32_MAX) return -1;
    const auto it = firstFrom(code, uint32_t(target));
    return it == code.end() || it->position != uint32_t(target) ? -1 : int32_t(it - code.begin());
}

/// The instruction a restart goes on from: the first at or after its target
/// word (the target is taken modulo 2^32); the code's length when none.
int32_t restartIndex(const std::vector<Instruction>& code, const Instruction& ins) {
    return int32_t(firstFrom(code, uint32_t(jumpTarget(ins))) - code.begin());
}

/// The ops without operands, by opcode.
OpCode plainCode(uint8_t op) {
    switch (op) {
    case 0x00: case 0x78: case 0x79: case 0x7A: return OpCode::Nop;
    case 0x01: return OpCode::Pop;
    case 0x08: return OpCode::PushLocalValue;
    case 0x09: return OpCode::PushLocalRef;
    case 0x0A: return OpCode::PushLocalCopy;
    case 0x0E: return OpCode::PushFieldValue;
    case 0x0F: return OpCode::PushFieldRef;
    case 0x10: return OpCode::PushFieldObject;
    case 0x1D: return OpCode::IndexInt;
    case 0x20: return OpCode::ArrayClear;
    case 0x22: return OpCode::ArrayCheck;
    case 0x2E: return OpCode::StoreByte;
    case 0x2F: case 0x30: case 0x31: return OpCode::Store;
    case 0x3D: return OpCode::Negate;
    case 0x3E: return OpCode::Add;
    case 0x3F: return OpCode::Subtract;
    case 0x40: return OpCode::Multiply;
    case 0x41: return OpCode::Divide;
    case 0x42: return OpCode::Remainder;
    case 0x43: return OpCode::Less;
    case 0x44: return OpCode::LessEqual;
    case 0x45: return OpCode::Equal;
    case 0x46: return OpCode::EqualByte;
    case 0x47: return OpCode::FloatNegate;
    case 0x48: return OpCode::FloatAdd;
    case 0x49: return OpCode::FloatSubtract;
    case 0x4A: return OpCode::FloatMultiply;
    case 0x4B: return OpCode::FloatDivide;
    case 0x4C: return OpCode::FloatLess;
    case 0x4D: return OpCode::FloatLessEqual;
    case 0x4E: return OpCode::FloatEqual;
    case 0x4F: return OpCode::TextEqual;
    case 0x50: return OpCode::LogicNot;
    case 0x51: return OpCode::LogicAnd;
    case 0x52: return OpCode::LogicOr;
    case 0x53: return OpCode::LogicXor;
    case 0x54: return OpCode::BitAnd;
    case 0x55: return OpCode::BitOr;
    case 0x56: return OpCode::BitXor;
    case 0x57: return OpCode::ShiftLeft;
    case 0x58: return OpCode::ShiftRight;
    case 0x59: return OpCode::BitNot;
    case 0x5A: return OpCode::FloatToInt;
    case 0x5B: return OpCode::FloatToBool;
    case 0x5C: return OpCode::IntToFloat;
    case 0x5D: return OpCode::IntToBool;
    case 0x5E: return OpCode::LowByte;
    case 0x5F: return OpCode::ByteToFloat;
    case 0x60: return OpCode::ParseInt;
    case 0x61: return OpCode::ParseFloat;
    case 0x62: return OpCode::ValueToBool;
    case 0x7B: return OpCode::Return;
    case 0x7C: return OpCode::Yield;
    case 0x7D: return OpCode::StateChange;
    case 0x80: return OpCode::Wait;
    default: return OpCode::Fault;
    }
}

/// A call instruction: Fault without a pointer.
Op call(const Program& program, const Instruction& ins, OpCode code, uint32_t flags) {
    Op op{.code = code, .raw = ins.op, .a = 0, .b = flags, .p = nullptr};
    if (ins.pointers.empty()) op.code = OpCode::Fault;
    else op.p = calleeIn(program, ins, code == OpCode::Invoke);
    return op;
}

Op decode(const Program& program, const Function& function, const Instruction& ins) {
    const auto with = [&ins](OpCode code, int32_t a = 0, uint32_t b = 0) {
        return Op{.code = code, .raw = ins.op, .a = a, .b = b, .p = nullptr};
    };
    const int32_t operand24 = int32_t(uint32_t(ins.operand) & 0xFFFFFF);
    switch (ins.op) {
    case 0x02: return with(OpCode::PushNumber, ins.immediate);
    case 0x03: return with(OpCode::PushNumber, ins.operand);
    case 0x04: return with(OpCode::PushNumber, ins.operand & 0xFF);
    case 0x05: {
        if (ins.pointers.empty()) return with(OpCode::Fault);
        Op op = with(OpCode::PushText, int32_t(ins.pointers.front().section), ins.pointers.front().offset);
        op.p = &ins.text;
        return op;
    }
    case 0x06: return with(OpCode::PushLocalInt, ins.operand, 0xFF);
    case 0x07: return with(OpCode::PushLocalInt, ins.operand, 0xFFFF);
    case 0x0B: return with(OpCode::PushFieldInt, ins.operand, 0xFFFFFFFFu);
    case 0x0C: return with(OpCode::PushFieldInt, ins.operand, 0xFF);
    case 0x0D: return with(OpCode::PushFieldInt, ins.operand, 0xFFFF);
    case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: return with(OpCode::TargetField, ins.operand);
    case 0x1E: return with(OpCode::IndexRef, operand24);
    case 0x21: return with(OpCode::ArrayBound, operand24);
    case 0x34: return with(OpCode::RecordCopy, int32_t(ins.resourceId), recordSizeIn(program, ins.resourceId));
    case 0x63: {
        const int32_t to = jumpIndex(function.code, jumpTarget(ins));
        return to < 0 ? with(OpCode::Fault) : with(OpCode::Jump, to);
    }
    case 0x64: return with(OpCode::JumpIfFalse, jumpIndex(function.code, jumpTarget(ins)));
    case 0x65: return call(program, ins, OpCode::CallPopped, kPopTarget);
    case 0x6B: return call(program, ins, OpCode::CallPopped, kPopTarget | kTail);
    case 0x6C: return call(program, ins, OpCode::CallPopped, kTail);
    case 0x66: case 0x67: return call(program, ins, OpCode::Invoke, 0);
    case 0x68: return call(program, ins, OpCode::Invoke, kDispatch);
    case 0x69: return call(program, ins, OpCode::Invoke, kPopTarget);
    case 0x6A: return call(program, ins, OpCode::Invoke, kPopTarget | kDispatch);
    case 0x77:
        return ins.pointers.empty() ? with(OpCode::Restart, restartIndex(function.code, ins))
                                    : call(program, ins, OpCode::Invoke, 0);
    case 0x7E: return with(OpCode::TypeTest, int32_t(ins.resourceId));
    default: return with(plainCode(ins.op), ins.operand);
    }
}

} // namespace

const Function* calleeIn(const Program& program, const Instruction& ins, bool last) {
    if (ins.pointers.empty()) return nullptr;
    return program.findFunction(last ? ins.pointers.back() : ins.pointers.front());
}

uint32_t recordSizeIn(const Program& program, uint32_t classId) {
    if (!program.findClass(classId)) return 0;
    const char* name = program.className(classId);
    for (const auto& [n, size] : kRecordSizes)
        if (std::strcmp(name, n) == 0) return size;
    return 0;
}

std::optional<Value> localStart(const Member& m, const char* typeName) {
    const auto is = [typeName](const char* name) { return std::strcmp(typeName, name) == 0; };
    if ((is("symbol") || is("damagetype")) && m.hasValue) return Value::makeNumber(int32_t(m.value));
    if (is("marker") && m.hasValue) return Value::makeObject(int32_t(m.value));
    if ((is("uberobjectevent") || is("uberobjectcommand") || is("uberobjectquery")) && m.hasExtra)
        return Value::makeNumber(int32_t(m.extra));
    if (is("music") && m.target) {
        Value v = Value::makeNumber(m.hasExtra ? int32_t(m.extra) : 0);
        v.text = &m.name;
        return v;
    }
    return std::nullopt;
}

void decodeFunction(const Program& program, Function& function) {
    function.ops.clear();
    function.ops.reserve(function.code.size());
    for (const Instruction& ins : function.code) function.ops.push_back(decode(program, function, ins));
    function.frameSize = std::max<uint32_t>(1, function.localCount);
    function.localInits.clear();
    for (const Member& m : function.locals) {
        function.frameSize = std::max<uint32_t>(function.frameSize, uint32_t(m.slot) + 1);
        if (const std::optional<Value> v = localStart(m, program.className(m.typeId)))
            function.localInits.push_back({m.slot, *v});
    }
}

} // namespace qz::script::vm
