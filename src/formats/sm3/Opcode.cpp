#include "formats/sm3/Opcode.h"

#include <cstdio>
#include <iterator>

namespace qz::render::sm3 {
namespace {

/// Mnemonics of opcodes 0-48.
constexpr const char* kLowNames[] = {
    "nop",    "mov",     "add",    "sub",   "mad",  "mul",    "rcp",     "rsq",   "dp3",    "dp4",
    "min",    "max",     "slt",    "sge",   "exp",  "log",    "lit",     "dst",   "lrp",    "frc",
    "m4x4",   "m4x3",    "m3x4",   "m3x3",  "m3x2", "call",   "callnz",  "loop",  "ret",    "endloop",
    "label",  "dcl",     "pow",    "crs",   "sgn",  "abs",    "nrm",     "sincos", "rep",   "endrep",
    "if",     "ifc",     "else",   "endif", "break", "breakc", "mova",   "defb",  "defi",
};
static_assert(std::size(kLowNames) == 49);

/// Mnemonics of opcodes 64-96.
constexpr uint16_t kHighFirst = 64;
constexpr const char* kHighNames[] = {
    "texcoord",  "texkill",      "texld",     "texbem",      "texbeml",   "texreg2ar",    "texreg2gb",
    "texm3x2pad", "texm3x2tex",  "texm3x3pad", "texm3x3tex", "reserved0", "texm3x3spec",  "texm3x3vspec",
    "expp",      "logp",         "cnd",       "def",         "texreg2rgb", "texdp3tex",   "texm3x2depth",
    "texdp3",    "texm3x3",      "texdepth",  "cmp",         "bem",       "dp2add",       "dsx",
    "dsy",       "texldd",       "setp",      "texldl",      "breakp",
};
static_assert(std::size(kHighNames) == 33);
static_assert(kHighFirst + 17 == kOpDef && kHighFirst + 32 == kOpBreakp);

} // namespace

const char* opcodeName(uint16_t opcode) {
    if (opcode < std::size(kLowNames)) return kLowNames[opcode];
    if (opcode >= kHighFirst && opcode - kHighFirst < int(std::size(kHighNames))) return kHighNames[opcode - kHighFirst];
    switch (opcode) {
    case kOpPhase: return "phase";
    case kOpComment: return "comment";
    case kOpEnd: return "end";
    default: break;
    }
    thread_local char buffer[16];
    std::snprintf(buffer, sizeof buffer, "op%u", unsigned(opcode));
    return buffer;
}

} // namespace qz::render::sm3
