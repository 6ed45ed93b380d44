#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit::sm3 {

// An assembler of Direct3D 9 shader byte code (shader models 2 and 3): a
// stream of little-endian 32-bit tokens written from the byte-code tables.
//
// Register and usage tokens carry bit 31 set, as every Direct3D 9 parameter
// token does; address tokens carry the replicated swizzle of their component.

/// Register types (the 5-bit Direct3D 9 numbering).
inline constexpr uint8_t kTemp = 0, kInput = 1, kConst = 2, kAddress = 3, kOutput = 6, kConstInt = 7,
                         kColorOut = 8, kDepthOut = 9, kSampler = 10, kConstBool = 14, kLoop = 15, kMisc = 17,
                         kPredicate = 19;

/// `dcl` usage codes and texture types.
inline constexpr uint8_t kUsagePosition = 0, kUsageNormal = 3, kUsageTexcoord = 5, kUsageTangent = 6,
                         kUsageBinormal = 7, kUsageColor = 10;
inline constexpr uint8_t kTexture2d = 2, kTextureCube = 3, kTextureVolume = 4;

/// Opcode numbers used by the writers and the tests.
inline constexpr uint16_t kNop = 0, kMov = 1, kAdd = 2, kMad = 4, kMul = 5, kDp3 = 8, kDp4 = 9, kM4x4 = 20,
                          kCall = 25, kLoopOp = 27, kRet = 28, kEndloop = 29, kLabel = 30, kDcl = 31, kRep = 38,
                          kEndrep = 39, kIf = 40, kIfc = 41, kElse = 42, kEndif = 43, kBreak = 44, kBreakc = 45,
                          kMova = 46, kDefb = 47, kDefi = 48, kTexkill = 65, kTexld = 66, kDef = 81, kCmp = 88,
                          kSetp = 94, kTexldl = 95, kBreakp = 96, kPhase = 0xFFFD;

/// The end token.
inline constexpr uint32_t kEndToken = 0x0000FFFF;

/// Swizzle byte from four component indices (0 x .. 3 y/z/w), x in bits 0-1.
constexpr uint8_t swizzle(unsigned x, unsigned y, unsigned z, unsigned w) {
    return uint8_t((x & 3) | (y & 3) << 2 | (z & 3) << 4 | (w & 3) << 6);
}
inline constexpr uint8_t kXyzw = 0xE4;

/// The address register of a relatively addressed operand.
struct Address {
    uint8_t type = kAddress;
    uint16_t number = 0;
    uint8_t component = 0; ///< 0-3
};

/// A destination operand.
struct Dst {
    uint8_t type = kTemp;
    uint16_t number = 0;          ///< 0-2047
    uint8_t mask = 0xF;           ///< write mask, 4 bits
    uint8_t resultModifier = 0;   ///< 1 saturate, 2 partial precision, 4 centroid
    int8_t shift = 0;             ///< -8..7
    std::optional<Address> relative{};
};

/// A source operand (also the predicate of a predicated instruction).
struct Src {
    uint8_t type = kTemp;
    uint16_t number = 0;
    uint8_t swizzle = kXyzw;
    uint8_t modifier = 0;         ///< 4 bits
    std::optional<Address> relative{};
};

/// Token forms.
uint32_t versionToken(bool pixel, uint8_t major, uint8_t minor);
uint32_t instructionToken(uint16_t opcode, unsigned length, uint8_t control = 0, bool predicated = false);
uint32_t commentToken(unsigned length);
uint32_t usageToken(uint8_t usage, uint8_t usageIndex = 0, uint8_t textureType = 0);
/// The register token, followed by its address token when relative.
std::vector<uint32_t> dstTokens(const Dst& d);
std::vector<uint32_t> srcTokens(const Src& s);

/// One constant record of a D3DX constant table.
struct CtabConstant {
    std::string name{};
    uint16_t registerSet = 2; ///< 0 bool, 1 int4, 2 float4, 3 sampler
    uint16_t registerIndex = 0;
    uint16_t registerCount = 1;
};

/// A D3DX constant table. Laid out as: the 28-byte header, the 20-byte
/// records from byte 28, then the NUL-terminated names, creator and target,
/// padded to a whole token.
struct Ctab {
    std::string creator = "qz test kit";
    std::string target = "vs_3_0";
    uint32_t version = 0xFFFE0300;
    std::vector<CtabConstant> constants{};
    std::optional<uint32_t> count{};      ///< written instead of constants.size()
    std::optional<uint32_t> infoOffset{}; ///< written instead of 28
};

/// The table's bytes as they follow the "CTAB" FourCC (offsets count from
/// the first of them).
std::vector<uint8_t> ctabData(const Ctab& table);

/// One instruction for Stream::op.
struct Op {
    uint16_t opcode = kNop;
    std::optional<Dst> dst{};
    std::optional<Src> predicate{};  ///< sets the predicated bit and precedes the sources
    std::vector<Src> sources{};
    uint8_t control = 0;
    std::optional<unsigned> length{}; ///< written instead of the real token count
};

/// A token stream under construction, from the version token on.
class Stream {
public:
    Stream(bool pixel, uint8_t major = 3, uint8_t minor = 0) { words_.push_back(versionToken(pixel, major, minor)); }

    Stream& op(const Op& op);
    /// dcl: usage token, then the destination.
    Stream& dcl(uint8_t usage, uint8_t usageIndex, const Dst& d, uint8_t textureType = 0);
    /// dcl of a sampler register of the given texture type.
    Stream& dclSampler(uint16_t number, uint8_t textureType);
    Stream& def(const Dst& d, std::array<float, 4> values);
    Stream& defi(const Dst& d, std::array<int32_t, 4> values);
    Stream& defb(const Dst& d, bool value);
    /// A comment holding `body` (its length is body.size() unless given).
    Stream& comment(const std::vector<uint32_t>& body, std::optional<unsigned> length = {});
    /// A "CTAB" comment holding the table.
    Stream& ctab(const Ctab& table);
    Stream& word(uint32_t w) { words_.push_back(w); return *this; }
    Stream& end() { return word(kEndToken); }

    const std::vector<uint32_t>& words() const { return words_; }
    /// The stream as little-endian bytes.
    std::vector<uint8_t> bytes() const;

private:
    std::vector<uint32_t> words_;
};

/// Little-endian bytes of a token list.
std::vector<uint8_t> toBytes(const std::vector<uint32_t>& words);

} // namespace qz::testkit::sm3
