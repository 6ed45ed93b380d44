#pragma once

#include "formats/sm3/Shader.h"

#include <array>
#include <cstdint>
#include <string>

namespace qz::tools::asset {

// Direct3D 9 assembly text of parsed shader byte code. The mnemonics are
// qz::render::sm3::opcodeName's; the usage and register-name tables below
// serve the shader survey too.

/// Opcodes that the listing and the survey treat specially (the Direct3D 9
/// numbers; the reader's own are in formats/sm3/Opcode.h).
inline constexpr uint16_t kOpCallnz = 26;
inline constexpr uint16_t kOpLoop = 27;
inline constexpr uint16_t kOpEndloop = 29;
inline constexpr uint16_t kOpRep = 38;
inline constexpr uint16_t kOpEndrep = 39;
inline constexpr uint16_t kOpIf = 40;
inline constexpr uint16_t kOpIfc = 41;
inline constexpr uint16_t kOpElse = 42;
inline constexpr uint16_t kOpEndif = 43;
inline constexpr uint16_t kOpBreakc = 45;
inline constexpr uint16_t kOpTexld = 66;
inline constexpr uint16_t kOpSetp = 94;

/// `dcl` texture types of a sampler other than 2D.
inline constexpr uint8_t kTextureCube = 3;
inline constexpr uint8_t kTextureVolume = 4;

/// `dcl` usage names, by usage code 0-13.
inline constexpr std::array<const char*, 14> kUsageNames = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor", "positiont",   "color",  "fog",   "depth",    "sample",
};

/// Mnemonic suffixes of `ifc`, `breakc` and `setp`, by comparison code (the
/// low three bits of the control byte); codes 0 and 7 add nothing.
inline constexpr std::array<const char*, 8> kComparisonSuffixes = {
    "", "_gt", "_eq", "_ge", "_lt", "_ne", "_le", "",
};

/// The assembler name of register `number` of register type `type` (0-31):
/// "r3", "c12", "oPos", "aL", ... Type 3 is "t<n>" in a pixel shader and
/// "a<n>" in a vertex shader; types 11-13 are float constants 2048, 4096 and
/// 6144 on; types 20-31, which no shader model defines, read "unk<type>_<n>".
std::string registerName(uint8_t type, uint16_t number, bool pixel);

/// A destination: the register name and, unless all four components are
/// written, the write-mask suffix (".xz"). Shift and relative addressing are
/// not shown. `pixel` is the flag of the shader being printed.
std::string formatDestination(const render::sm3::DestOperand& dest, bool pixel);

/// A source: the register (relatively addressed as "c[a0.x + 12]"), the
/// swizzle unless it is the identity (always four letters, ".xxxx"), and the
/// source modifier around it ("-r0", "r1_bx2", "1-r2", "r3_mod14").
std::string formatSource(const render::sm3::SourceOperand& source, bool pixel);

/// The listing of `shader`: the version line ("vs_3_0"), one "// " line per
/// constant-table entry, then one line per instruction, indented two spaces
/// per level of flow control. Every line ends with a line feed. Never fails:
/// opcodes without a mnemonic print as "op<n>".
std::string disassembleShader(const render::sm3::Shader& shader);

} // namespace qz::tools::asset
