#pragma once

#include "script/vm/Member.h"
#include "script/vm/Op.h"
#include "script/vm/Value.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qz::script::vm {

class Program;

/// One decoded instruction: an opcode word with the operand words after it.
struct Instruction {
    uint8_t op = 0;          ///< the opcode, at most 0x85
    int32_t operand = 0;     ///< the signed 24-bit operand
    uint32_t position = 0;   ///< index of the instruction's first word in the function's code words
    std::vector<vrx::Pointer> pointers; ///< the relocated words that follow, in order
    uint32_t resourceId = 0; ///< the last id-reference word that follows, else 0
    int32_t immediate = 0;   ///< the extra word of opcode 2, else 0
    std::string text;        ///< opcode 5: the text its (last) pointer names
};

/// One function (handler, method or native) of a compiled class.
struct Function {
    vrx::Pointer key;        ///< where the function's entry lies: array section, entry offset
    int16_t number = -1;     ///< the handler number, -1 without a descriptor (the class body)
    vrx::Pointer descriptor; ///< the descriptor record, {0, 0} when there is none
    uint16_t paramCount = 0;
    std::vector<uint16_t> params; ///< the parameters' slots, in order
    uint16_t localCount = 0;
    std::vector<Member> locals;
    uint8_t resultType = 0;  ///< 0 when the function returns nothing
    bool native = false;     ///< implemented by the host
    uint32_t wordCount = 0;  ///< number of code words
    std::vector<Instruction> code;

    /// A local's starting value.
    struct LocalInit {
        uint16_t slot = 0;
        Value value;
    };

    // Filled by the program that holds the function when it is made, and
    // constant afterwards: where the function lies, its code decoded for the
    // interpreter and the frame a call starts with.
    const Program* program = nullptr; ///< the program that holds the function
    uint32_t classId = 0;             ///< Program::locate's class id of the function
    uint32_t position = 0;            ///< and its position in that class
    const char* className = "";       ///< the name of the class with that id
    std::vector<Op> ops;              ///< one per instruction of `code`
    uint32_t frameSize = 1;           ///< locals of a new frame: max(1, localCount, every local's slot + 1)
    /// The typed starting values of the locals, in member order, with the
    /// type names of `program` (a frame on an instance of another program
    /// takes them from that program).
    std::vector<LocalInit> localInits;
};

/// One compiled script class: the content of one script section.
struct ScriptClass {
    uint32_t id = 0;       ///< the script section's id
    uint32_t baseId = 0;   ///< the base class id, 0 for none
    std::string name;      ///< the name the native dispatcher recognises the class by
    std::vector<Member> fields;      ///< member definitions, file order
    std::vector<Function> functions; ///< file order; the position is the method number
    std::vector<vrx::Pointer> states; ///< one pointer (or {0, 0}) per state number
    std::vector<int16_t> events;      ///< handler number per event number, negative for none
};

/// Orders pointers by section, then offset (the function index's key order).
struct PointerLess {
    bool operator()(const vrx::Pointer& a, const vrx::Pointer& b) const {
        return a.section != b.section ? a.section < b.section : a.offset < b.offset;
    }
};

} // namespace qz::script::vm
