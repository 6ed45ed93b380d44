#pragma once

#include <cstdint>
#include <string>

namespace qz::render::sm3 {

// The vocabulary of Direct3D 9 operands beyond their register tokens: source
// and result modifiers, comparisons, swizzle and write-mask components. The
// GLSL translation and the disassembler both spell operands from these.

/// Source modifiers (the 4-bit field of a source register token).
inline constexpr uint8_t kModNone = 0;
inline constexpr uint8_t kModNegate = 1;
inline constexpr uint8_t kModBias = 2;           ///< x - 0.5
inline constexpr uint8_t kModBiasNegate = 3;     ///< -(x - 0.5)
inline constexpr uint8_t kModSign = 4;           ///< 2x - 1 ("bx2")
inline constexpr uint8_t kModSignNegate = 5;     ///< -(2x - 1)
inline constexpr uint8_t kModComplement = 6;     ///< 1 - x
inline constexpr uint8_t kModTimesTwo = 7;       ///< 2x
inline constexpr uint8_t kModTimesTwoNegate = 8; ///< -2x
inline constexpr uint8_t kModDivideZ = 9;        ///< x / z ("dz")
inline constexpr uint8_t kModDivideW = 10;       ///< x / w ("dw")
inline constexpr uint8_t kModAbs = 11;
inline constexpr uint8_t kModAbsNegate = 12;
inline constexpr uint8_t kModNot = 13;           ///< predicate negation

/// Result modifier bits of a destination.
inline constexpr uint8_t kResultSaturate = 1;
inline constexpr uint8_t kResultPartialPrecision = 2;
inline constexpr uint8_t kResultCentroid = 4;

/// The write mask that writes all four components.
inline constexpr uint8_t kMaskAll = 0xF;

/// Comparisons of `ifc`, `breakc` and `setp` (the low three bits of the
/// instruction's control byte); 0 and 7 name no comparison.
inline constexpr uint8_t kCmpGt = 1;
inline constexpr uint8_t kCmpEq = 2;
inline constexpr uint8_t kCmpGe = 3;
inline constexpr uint8_t kCmpLt = 4;
inline constexpr uint8_t kCmpNe = 5;
inline constexpr uint8_t kCmpLe = 6;

/// The comparison code (0-7) held in an instruction's control byte.
constexpr uint8_t comparisonOf(uint8_t control) { return uint8_t(control & 7); }

/// `texld` variants (the whole control byte).
inline constexpr uint8_t kTexldProjected = 1;
inline constexpr uint8_t kTexldBiased = 2;

/// The letter of component 0-3: x, y, z, w (only the low two bits are used).
constexpr char componentLetter(unsigned component) { return "xyzw"[component & 3]; }

/// The component (0-3) that swizzle position `position` (0-3) selects; two
/// bits a position, position 0 in bits 0-1.
constexpr unsigned swizzleComponent(uint8_t swizzle, unsigned position) {
    return (swizzle >> (2 * (position & 3))) & 3u;
}

/// The swizzle suffix: "." and always four component letters (".xxxx",
/// ".wzyx", ".xyzw" for the identity 0xE4).
std::string swizzleText(uint8_t swizzle);

/// The write-mask suffix: "." and the letters x, y, z, w of the set bits 1,
/// 2, 4, 8 in that order (".xyzw" for a full mask, "." for an empty one).
std::string maskText(uint8_t writeMask);

} // namespace qz::render::sm3
