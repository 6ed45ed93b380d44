#pragma once

#include "script/vm/ScriptClass.h"

#include <cstdint>
#include <optional>

namespace qz::script::vm {

class Program;

/// Decodes `function` of `program` into its ops, and fills its frame size
/// and local starting values from `program`'s type names.
void decodeFunction(const Program& program, Function& function);

// What decoding resolves in a program. The interpreter asks these of the
// running instance's program when that is not the function's own (a
// function called on an instance of another program), so both ways give
// one answer.

/// The function a call instruction names: its first pointer (`last` false)
/// or its last one, as `program` indexes them; null when none.
const Function* calleeIn(const Program& program, const Instruction& ins, bool last);
/// The bytes the record copy of class `classId` moves in `program`; 0 when
/// the class is missing or has no record size.
uint32_t recordSizeIn(const Program& program, uint32_t classId);
/// The typed starting value of local `m` whose type class is named
/// `typeName`; empty when the type gives none.
std::optional<Value> localStart(const Member& m, const char* typeName);

} // namespace qz::script::vm
