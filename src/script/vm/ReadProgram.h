#pragma once

#include "script/vm/ScriptClass.h"
#include "vrx/Drm.h"

#include <vector>

namespace qz::script::vm {

/// Decodes the compiled class of script section `section` of `drm`. Every read
/// is bounded by its section and every cross-reference goes through the
/// file's relocations. Throws vrx::FormatError ("not a script section",
/// "script type version <n>", "script section <i>: read past end at <offset>",
/// "script pointer to section <i>", "resource relocation table truncated",
/// "native script name out of section", "script array without a count",
/// "script code starts with an operand", "script string past section end",
/// "unknown script opcode <op>"). The result owns its texts and refers to
/// nothing in `drm`.
ScriptClass readProgram(const vrx::Drm& drm, unsigned section);

/// The classes of every script section of `drm`, in section order, each read
/// with readProgram; its errors propagate.
std::vector<ScriptClass> readScripts(const vrx::Drm& drm);

} // namespace qz::script::vm
