#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::render::sm3 {

/// Direct3D 9 register types (the 5-bit type of a register token).
inline constexpr uint8_t kRegTemp = 0;         ///< r
inline constexpr uint8_t kRegInput = 1;        ///< v
inline constexpr uint8_t kRegConst = 2;        ///< c (float constant)
inline constexpr uint8_t kRegAddress = 3;      ///< a0 (vertex) or texture t (pixel)
inline constexpr uint8_t kRegOutput = 6;       ///< o
inline constexpr uint8_t kRegConstInt = 7;     ///< i
inline constexpr uint8_t kRegColorOut = 8;     ///< oC
inline constexpr uint8_t kRegDepthOut = 9;     ///< oDepth
inline constexpr uint8_t kRegSampler = 10;     ///< s
inline constexpr uint8_t kRegConstBool = 14;   ///< b
inline constexpr uint8_t kRegLoop = 15;        ///< aL
inline constexpr uint8_t kRegMisc = 17;        ///< vPos (0), vFace (1)
inline constexpr uint8_t kRegPredicate = 19;   ///< p0

/// `dcl` usage codes the scene code looks for.
inline constexpr uint8_t kUsageColor = 10;

/// The identity swizzle xyzw (two bits a component, x in bits 0-1).
inline constexpr uint8_t kSwizzleIdentity = 0xE4;

/// A destination operand as decoded from its register token.
struct DestOperand {
    uint8_t type = 0;           ///< register type, 0-31
    uint16_t number = 0;        ///< register number, 0-2047
    uint8_t writeMask = 15;     ///< 4 bits: 1 x, 2 y, 4 z, 8 w
    uint8_t resultModifier = 0; ///< 4 bits: 1 saturate, 2 partial precision, 4 centroid
    int8_t shift = 0;           ///< result shift, -8..7 (sign-extended 4-bit field)
};

/// A source operand (also the predicate register of a predicated instruction).
struct SourceOperand {
    uint8_t type = 0;                     ///< register type, 0-31
    uint16_t number = 0;                  ///< register number, 0-2047
    uint8_t swizzle = kSwizzleIdentity;   ///< two bits a component, x in bits 0-1
    uint8_t modifier = 0;                 ///< 4 bits, the Direct3D 9 source modifier number
    bool relative = false;                ///< an address token followed the register token
    uint8_t relativeType = kRegAddress;   ///< address register type (meaningful when relative)
    uint16_t relativeNumber = 0;          ///< address register number (meaningful when relative)
    uint8_t relativeComponent = 0;        ///< 0-3: the address register component used
};

/// One instruction of the stream: declarations and definitions included.
struct Instruction {
    uint16_t opcode = 0;       ///< low 16 bits of the instruction token (0xFFFD: phase)
    uint8_t control = 0;       ///< bits 16-23 (comparison of ifc/breakc/setp, texld variant)
    bool predicated = false;   ///< bit 28 of the instruction token
    SourceOperand predicate;   ///< predicate register; meaningful only when `predicated`
    bool hasDest = false;      ///< true when `dest` holds a destination
    DestOperand dest;          ///< destination; write mask 15 when there is none
    std::vector<SourceOperand> sources; ///< source operands in stream order
    uint8_t usage = 0;         ///< dcl only: usage code (bits 0-4 of the usage token)
    uint8_t usageIndex = 0;    ///< dcl only: usage index (bits 16-19)
    uint8_t textureType = 0;   ///< dcl only: 2 2D, 3 cube, 4 volume (bits 27-30)
    /// def: four float bit patterns; defi: four signed integers; defb: the
    /// first word only. Zero for every other instruction.
    std::array<uint32_t, 4> values{};
};

/// One constant record of a D3DX constant table ("CTAB" comment).
struct ConstantInfo {
    std::string name;
    uint16_t registerSet = 0;   ///< 0 bool, 1 integer vector, 2 float vector, 3 sampler
    uint16_t registerIndex = 0; ///< first register
    uint16_t registerCount = 0; ///< registers used
};

/// A parsed Direct3D 9 shader (models 2 and 3); owns everything it holds.
struct Shader {
    bool pixel = false;    ///< true for a pixel shader, false for a vertex shader
    uint8_t major = 0;     ///< shader model, from the version token
    uint8_t minor = 0;
    std::vector<Instruction> instructions; ///< stream order; comments and end excluded
    std::vector<ConstantInfo> constants;   ///< every constant-table record, in table order
    std::string creator;   ///< creator text of the (last) constant table; empty without one
    uint64_t tokenCount = 0; ///< tokens read, version and end tokens included
};

/// Reads one shader from its byte code: `size` bytes at `data`, a stream of
/// little-endian 32-bit tokens from the version token to the end token
/// (tokens after the end token are ignored). Checks the stream's structure
/// only. Throws qz::vrx::FormatError on any structural fault; nothing partial
/// is ever returned. `data` may be null when `size` is 0.
Shader parseShader(const uint8_t* data, size_t size);

} // namespace qz::render::sm3
