#pragma once

#include <cstdint>

namespace qz::render::sm3 {

/// Direct3D 9 opcode numbers that the byte-code reader treats specially.
inline constexpr uint16_t kOpNop = 0;
inline constexpr uint16_t kOpCall = 25;     ///< 25-30: call callnz loop ret endloop label
inline constexpr uint16_t kOpLabel = 30;
inline constexpr uint16_t kOpDcl = 31;
inline constexpr uint16_t kOpRep = 38;      ///< 38-45: rep endrep if ifc else endif break breakc
inline constexpr uint16_t kOpBreakc = 45;
inline constexpr uint16_t kOpDefb = 47;
inline constexpr uint16_t kOpDefi = 48;
inline constexpr uint16_t kOpDef = 81;
inline constexpr uint16_t kOpBreakp = 96;
inline constexpr uint16_t kOpPhase = 0xFFFD;
inline constexpr uint16_t kOpComment = 0xFFFE;
inline constexpr uint16_t kOpEnd = 0xFFFF;

/// The lower-case Direct3D 9 assembler mnemonic of `opcode` ("mov", "texld",
/// "phase", "comment", "end"); an opcode without a mnemonic is named "op"
/// followed by its decimal number ("op200"). That last form is written into a
/// per-thread buffer of 16 characters which the next call on the same thread
/// overwrites; every other result is a static string.
const char* opcodeName(uint16_t opcode);

} // namespace qz::render::sm3
