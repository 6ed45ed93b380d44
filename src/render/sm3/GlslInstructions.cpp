// One Direct3D 9 instruction as one GLSL statement: registers stay variables
// of the same names, every arithmetic result is a vec4 assigned through the
// destination's write mask, and control flow keeps its structure.

#include "formats/sm3/Opcode.h"
#include "formats/sm3/Operands.h"
#include "render/sm3/Glsl.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>

namespace qz::render::sm3::glsl {
namespace {

using std::string;
using std::to_string;

// Opcodes translated here (Direct3D 9 numbering).
enum : uint16_t {
    kMov = 1, kAdd, kSub, kMad, kMul, kRcp, kRsq, kDp3, kDp4, kMin, kMax, kSlt, kSge, kExp, kLog, kLit, kDst,
    kLrp, kFrc, kM4x4, kM4x3, kM3x4, kM3x3, kM3x2,
    kLoop = 27, kEndloop = 29,
    kPow = 32, kCrs, kSgn, kAbs, kNrm, kSincos, kRep, kEndrep, kIf, kIfc, kElse, kEndif, kBreak, kBreakc, kMova,
    kTexkill = 65, kTexld = 66,
    kExpp = 78, kLogp = 79,
    kCmp = 88, kDp2add = 90, kDsx = 91, kDsy = 92, kTexldd = 93, kSetp = 94, kTexldl = 95, kBreakp = 96,
};

/// The opcodes the translator handles, ascending: what emitInstruction
/// writes (the enum above) and what writeBody reads without a statement.
constexpr uint16_t kTranslated[] = {
    kOpNop, kMov, kAdd, kSub, kMad, kMul, kRcp, kRsq, kDp3, kDp4, kMin, kMax, kSlt, kSge, kExp, kLog, kLit, kDst,
    kLrp, kFrc, kM4x4, kM4x3, kM3x4, kM3x3, kM3x2, kLoop, kEndloop, kOpDcl, kPow, kCrs, kSgn, kAbs, kNrm, kSincos,
    kRep, kEndrep, kIf, kIfc, kElse, kEndif, kBreak, kBreakc, kMova, kOpDefb, kOpDefi, kTexkill, kTexld, kExpp,
    kLogp, kOpDef, kCmp, kDp2add, kDsx, kDsy, kTexldd, kSetp, kTexldl, kBreakp,
};
static_assert(std::is_sorted(std::begin(kTranslated), std::end(kTranslated)));

constexpr uint8_t kKind2d = 2, kKindCube = 3, kKindVolume = 4, kKindCookie = 5, kKindShadow = 6;

void requireSources(const Instruction& ins, size_t n) {
    if (ins.sources.size() < n) throw Fail(string("missing operands for ") + opcodeName(ins.opcode));
}

/// The assignment of an arithmetic result E through the destination's mask.
string assignDest(const Instruction& ins, string e) {
    if (ins.dest.shift != 0) throw Fail("result shift (SM1) not supported");
    if (ins.dest.resultModifier & kResultSaturate) e = "clamp(" + e + ", 0.0, 1.0)";
    const string mask = maskText(ins.dest.writeMask);
    return destRegisterName(ins.dest) + mask + " = (" + e + ")" + mask + ";";
}

/// A texture result: the sampler operand's swizzle applies to the fetched value.
string assignTextureDest(const Instruction& ins, string e) {
    const uint8_t swizzle = ins.sources[1].swizzle;
    if (swizzle != kSwizzleIdentity) e = "(" + e + ")" + swizzleText(swizzle);
    return assignDest(ins, std::move(e));
}

string samplerName(const SourceOperand& src) {
    if (src.type != kRegSampler) throw Fail("texture op without sampler");
    return "s" + to_string(src.number);
}

uint8_t samplerKind(const Context& ctx, uint16_t sampler) { return ctx.info.samplerTypes[sampler & 15]; }

bool isThreeDimensional(uint8_t kind) { return kind == kKindCube || kind == kKindVolume; }

/// The coordinate of a fetch from `sampler`: xyz for cube and volume maps, xy otherwise.
string textureCoord(Context& ctx, const SourceOperand& src, uint16_t sampler) {
    return "(" + sourceText(ctx, src) + ")" + (isThreeDimensional(samplerKind(ctx, sampler)) ? ".xyz" : ".xy");
}

/// m4x4 and its relatives: `rows` dot products of source 0 with the
/// consecutive registers from source 1 on, over `size` components.
string emitMatrix(Context& ctx, const Instruction& ins, int rows, int size) {
    requireSources(ins, 2);
    const string g = size == 4 ? "" : ".xyz";
    const string s0 = sourceText(ctx, ins.sources[0]);
    string components[4] = {"0.0", "0.0", "0.0", "0.0"};
    for (int i = 0; i < rows; ++i) {
        SourceOperand row = ins.sources[1];
        row.number = uint16_t(row.number + i);
        components[i] = "dot((" + s0 + ")" + g + ", (" + sourceText(ctx, row) + ")" + g + ")";
    }
    return assignDest(ins, "vec4(" + components[0] + ", " + components[1] + ", " + components[2] + ", " +
                               components[3] + ")");
}

const char* comparisonFunction(uint8_t control) {
    switch (comparisonOf(control)) {
    case kCmpGt: return "greaterThan";
    case kCmpEq: return "equal";
    case kCmpGe: return "greaterThanEqual";
    case kCmpLt: return "lessThan";
    case kCmpNe: return "notEqual";
    case kCmpLe: return "lessThanEqual";
    default: throw Fail("bad comparison");
    }
}

string texld(Context& ctx, const Instruction& ins) {
    requireSources(ins, 2);
    const SourceOperand& sampler = ins.sources[1];
    const string x = samplerName(sampler);
    const uint8_t kind = samplerKind(ctx, sampler.number);
    const bool projected = ins.control == kTexldProjected;
    if (kind == kKindShadow) throw Fail("non-compare fetch from the shadow map");
    const string s0 = sourceText(ctx, ins.sources[0]);
    if (kind == kKindCookie) {
        const string q = projected ? s0 : "vec4((" + s0 + ").xy, 0.0, 1.0)";
        return assignTextureDest(ins, "qzCookie(" + x + ", " + q + ", " + to_string(int(sampler.number) - 12) + "u)");
    }
    if (projected) {
        if (kind != kKind2d) throw Fail("projected fetch from non-2D sampler");
        return assignTextureDest(ins, "textureProj(" + x + ", " + s0 + ")");
    }
    const string c = textureCoord(ctx, ins.sources[0], sampler.number);
    if (ins.control == kTexldBiased) return assignTextureDest(ins, "texture(" + x + ", " + c + ", (" + s0 + ").w)");
    return assignTextureDest(ins, "texture(" + x + ", " + c + ")");
}

string texldl(Context& ctx, const Instruction& ins) {
    requireSources(ins, 2);
    const string x = samplerName(ins.sources[1]);
    if (samplerKind(ctx, ins.sources[1].number) == kKindShadow)
        return assignTextureDest(ins, "vec4(qzFrame.bools.z != 0u ? textureLod(" + x + ", (" +
                                          sourceText(ctx, ins.sources[0]) + ").xyz, 0.0) : 1.0)");
    return assignTextureDest(ins, "textureLod(" + x + ", " + textureCoord(ctx, ins.sources[0], ins.sources[1].number) +
                                      ", (" + sourceText(ctx, ins.sources[0]) + ").w)");
}

string texldd(Context& ctx, const Instruction& ins) {
    requireSources(ins, 4);
    const string x = samplerName(ins.sources[1]);
    const string g = isThreeDimensional(samplerKind(ctx, ins.sources[1].number)) ? ".xyz" : ".xy";
    return assignTextureDest(ins, "textureGrad(" + x + ", " + textureCoord(ctx, ins.sources[0], ins.sources[1].number) +
                                      ", (" + sourceText(ctx, ins.sources[2]) + ")" + g + ", (" +
                                      sourceText(ctx, ins.sources[3]) + ")" + g + ")");
}

/// texkill: discard when a masked component of the operand is negative.
string texkill(const Instruction& ins) {
    if (!ins.hasDest) throw Fail(string("missing operands for ") + opcodeName(ins.opcode));
    const string d = destRegisterName(ins.dest);
    const int count = std::popcount(unsigned(ins.dest.writeMask & 0xF));
    const string mask = maskText(ins.dest.writeMask);
    // A single component is a float, which lessThan does not take.
    if (count == 1) return "if ((" + d + ")" + mask + " < 0.0) discard;";
    if (count == 0) return "// texkill with an empty write mask tests nothing";
    return "if (any(lessThan((" + d + ")" + mask + ", vec" + to_string(count) + "(0.0)))) discard;";
}

/// The condition of `if`: a boolean constant or the predicate.
string ifCondition(const Context& ctx, const SourceOperand& src) {
    if (src.type == kRegConstBool) return boolText(ctx, src.number);
    return predicateText(src);
}

} // namespace

string destRegisterName(const DestOperand& dst) {
    const string n = to_string(dst.number);
    switch (dst.type) {
    case kRegTemp: return "r" + n;
    case kRegAddress: return "a0";
    case kRegOutput: return "o" + n;
    case kRegColorOut: return "oC" + n;
    case kRegDepthOut: return "oDepth";
    case kRegPredicate: return "p0";
    default: throw Fail("unsupported destination register type " + to_string(dst.type));
    }
}

string emitInstruction(Context& ctx, const Instruction& ins, int& loopCounter) {
    const auto unary = [&](auto&& build) {
        requireSources(ins, 1);
        return assignDest(ins, build(sourceText(ctx, ins.sources[0]), scalarText(ctx, ins.sources[0])));
    };
    const auto binary = [&](const char* open, const char* middle, const char* close) {
        requireSources(ins, 2);
        return assignDest(ins, open + sourceText(ctx, ins.sources[0]) + middle + sourceText(ctx, ins.sources[1]) + close);
    };
    const auto S = [&](size_t i) { return sourceText(ctx, ins.sources[i]); };
    const auto s = [&](size_t i) { return scalarText(ctx, ins.sources[i]); };

    switch (ins.opcode) {
    case kMov: return unary([](const string& a, const string&) { return a; });
    case kAdd: return binary("", " + ", "");
    case kSub: return binary("", " - ", "");
    case kMad:
        requireSources(ins, 3);
        return assignDest(ins, S(0) + " * " + S(1) + " + " + S(2));
    case kMul: return binary("", " * ", "");
    case kRcp: return unary([](const string&, const string& x) { return "vec4(1.0 / " + x + ")"; });
    case kRsq: return unary([](const string&, const string& x) { return "vec4(inversesqrt(abs(" + x + ")))"; });
    case kDp3:
        requireSources(ins, 2);
        return assignDest(ins, "vec4(dot((" + S(0) + ").xyz, (" + S(1) + ").xyz))");
    case kDp4: return binary("vec4(dot(", ", ", "))");
    case kMin: return binary("min(", ", ", ")");
    case kMax: return binary("max(", ", ", ")");
    case kSlt: return binary("vec4(lessThan(", ", ", "))");
    case kSge: return binary("vec4(greaterThanEqual(", ", ", "))");
    case kExp:
    case kExpp: return unary([](const string&, const string& x) { return "vec4(exp2(" + x + "))"; });
    case kLog:
    case kLogp: return unary([](const string&, const string& x) { return "vec4(log2(abs(" + x + ")))"; });
    case kLit:
        return unary([](const string& a, const string&) {
            return "vec4(1.0, max((" + a + ").x, 0.0), ((" + a + ").x > 0.0 && (" + a + ").y > 0.0) ? pow((" + a +
                   ").y, clamp((" + a + ").w, -127.9961, 127.9961)) : 0.0, 1.0)";
        });
    case kDst:
        requireSources(ins, 2);
        return assignDest(ins, "vec4(1.0, (" + S(0) + ").y * (" + S(1) + ").y, (" + S(0) + ").z, (" + S(1) + ").w)");
    case kLrp:
        requireSources(ins, 3);
        return assignDest(ins, "mix(" + S(2) + ", " + S(1) + ", " + S(0) + ")");
    case kFrc: return unary([](const string& a, const string&) { return "fract(" + a + ")"; });
    case kM4x4: return emitMatrix(ctx, ins, 4, 4);
    case kM4x3: return emitMatrix(ctx, ins, 3, 4);
    case kM3x4: return emitMatrix(ctx, ins, 4, 3);
    case kM3x3: return emitMatrix(ctx, ins, 3, 3);
    case kM3x2: return emitMatrix(ctx, ins, 2, 3);
    case kPow:
        requireSources(ins, 2);
        return assignDest(ins, "vec4(pow(abs(" + s(0) + "), " + s(1) + "))");
    case kCrs:
        requireSources(ins, 2);
        return assignDest(ins, "vec4(cross((" + S(0) + ").xyz, (" + S(1) + ").xyz), 0.0)");
    case kSgn: return unary([](const string& a, const string&) { return "sign(" + a + ")"; });
    case kAbs: return unary([](const string& a, const string&) { return "abs(" + a + ")"; });
    case kNrm:
        return unary([](const string& a, const string&) {
            const string len2 = "dot((" + a + ").xyz, (" + a + ").xyz)";
            return "(" + len2 + " > 0.0 ? " + a + " * inversesqrt(" + len2 + ") : vec4(0.0))";
        });
    case kSincos:
        return unary([](const string&, const string& x) { return "vec4(cos(" + x + "), sin(" + x + "), 0.0, 0.0)"; });
    case kCmp:
        requireSources(ins, 3);
        return assignDest(ins, "mix(" + S(2) + ", " + S(1) + ", greaterThanEqual(" + S(0) + ", vec4(0.0)))");
    case kDp2add:
        requireSources(ins, 3);
        return assignDest(ins, "vec4(dot((" + S(0) + ").xy, (" + S(1) + ").xy) + " + s(2) + ")");
    case kDsx: return unary([](const string& a, const string&) { return "dFdx(" + a + ")"; });
    case kDsy: return unary([](const string& a, const string&) { return "(QZ_DFDY_SIGN * dFdy(" + a + "))"; });

    case kTexld: return texld(ctx, ins);
    case kTexldl: return texldl(ctx, ins);
    case kTexldd: return texldd(ctx, ins);
    case kTexkill: return texkill(ins);

    case kMova: {
        requireSources(ins, 1);
        const string mask = maskText(ins.dest.writeMask);
        return "a0" + mask + " = ivec4(floor(" + S(0) + " + 0.5))" + mask + ";";
    }
    case kSetp: {
        requireSources(ins, 2);
        const string e = string(comparisonFunction(ins.control)) + "(" + S(0) + ", " + S(1) + ")";
        const string mask = maskText(ins.dest.writeMask);
        return "p0" + mask + " = " + e + mask + ";";
    }

    case kLoop: {
        requireSources(ins, 2);
        const string n = to_string(loopCounter++);
        const string i = registerText(ctx, ins.sources[1]);
        return "aL = int(" + i + ".y); for (int qzLoop" + n + " = 0; qzLoop" + n + " < int(" + i + ".x); ++qzLoop" +
               n + ", aL += int(" + i + ".z)) {";
    }
    case kRep: {
        requireSources(ins, 1);
        const string n = to_string(loopCounter++);
        const string i = registerText(ctx, ins.sources[0]);
        return "for (int qzRep" + n + " = 0; qzRep" + n + " < int(" + i + ".x); ++qzRep" + n + ") {";
    }
    case kEndloop:
    case kEndrep:
    case kEndif: return "}";
    case kIf:
        requireSources(ins, 1);
        return "if (" + ifCondition(ctx, ins.sources[0]) + ") {";
    case kIfc:
        requireSources(ins, 2);
        return "if (" + s(0) + " " + comparisonText(ins.control) + " " + s(1) + ") {";
    case kElse: return "} else {";
    case kBreak: return "break;";
    case kBreakc:
        requireSources(ins, 2);
        return "if (" + s(0) + " " + comparisonText(ins.control) + " " + s(1) + ") break;";
    case kBreakp:
        requireSources(ins, 1);
        return "if (" + predicateText(ins.sources[0]) + ") break;";
    default: throw Fail(string("unsupported opcode ") + opcodeName(ins.opcode));
    }
}

} // namespace qz::render::sm3::glsl

namespace qz::render::sm3 {

bool translatesOpcode(uint16_t opcode) {
    return std::binary_search(std::begin(glsl::kTranslated), std::end(glsl::kTranslated), opcode);
}

} // namespace qz::render::sm3
