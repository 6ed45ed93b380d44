// Operand texts of the GLSL translation: which GLSL variable or uniform-block
// member each Direct3D 9 register becomes, and how swizzles and modifiers
// wrap it. The register-to-uniform mapping is the contract with the
// renderers that fill qzFrame, qzMat and qzObj.

#include "formats/sm3/Operands.h"
#include "render/sm3/Glsl.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace qz::render::sm3::glsl {
namespace {

using std::to_string;

constexpr int kVsRegisters = 256; ///< qzFrame.vs
constexpr int kPsRegisters = 224; ///< qzFrame.ps

/// Float constant c`n`, addressed directly or relatively.
std::string floatConstantText(Context& ctx, const SourceOperand& src) {
    const bool pixel = ctx.shader.pixel;
    const int n = src.number;
    if (src.relative) {
        std::string address;
        if (src.relativeType == kRegAddress)
            address = std::string("a0.") + componentLetter(src.relativeComponent);
        else if (src.relativeType == kRegLoop)
            address = "aL";
        else
            throw Fail("unsupported relative address register");
        const char* file = pixel ? "ps" : "vs";
        const int last = (pixel ? kPsRegisters : kVsRegisters) - 1;
        return std::string("qzFrame.") + file + "[clamp(" + address + " + " + to_string(n) + ", 0, " +
               to_string(last) + ")]";
    }
    if (ctx.floatDefs.count(src.number)) return "c" + to_string(n) + "_def";

    if (!pixel) {
        if (n <= 7) return "qzObj.v[" + to_string(n) + "]";
        if (n >= 60 && n <= 63) return "qzObj.waves[" + to_string(n - 60) + "]";
        if (n >= 25 && n <= 64) return "qzMat.vs[" + to_string(n - 25) + "]";
        if (n >= kVsRegisters) throw Fail("VS constant out of range");
        if (n == 22) return "((int(qzMat.fixedParams.w) & 1) != 0 ? qzFrame.vs[22] : vec4(0.0))";
        return "qzFrame.vs[" + to_string(n) + "]";
    }

    if (n == 2) return "vec4(qzMat.fixedParams.x)";
    if (n == 98) return "vec4(qzMat.fixedParams.y)";
    if (n >= 132 && n <= 134) return "qzObj.inst[" + to_string(n - 132) + "]";
    if (n >= 100 && n <= 139) return "qzMat.ps[" + to_string(n - 100) + "]";
    if (n >= kPsRegisters) throw Fail("PS constant out of range");
    if (n >= 178 && n <= 207) {
        // Five registers a light slot: rows 0-4 of its table entry.
        const int slot = (n - 178) / 5, row = (n - 178) % 5;
        const std::string text = "QZ_LIGHT_ROW(" + to_string(slot) + ", " + to_string(row) + "u)";
        if (row != 4) return text;
        ctx.lightSlots |= 1u << slot;
        return "(" + text + " * qzLightVis[" + to_string(slot) + "])";
    }
    if (n >= 170 && n <= 175) {
        // Cookie rows 5-7 of slots 0 and 1.
        return "QZ_LIGHT_ROW(" + to_string((n - 170) / 3) + ", " + to_string((n - 170) % 3 + 5) + "u)";
    }
    if (n == 0) return "((int(qzMat.fixedParams.w) & 2) != 0 ? vec4(0.0) : qzFrame.ps[0])";
    if (n == 212) {
        ctx.info.readsSunColor = true;
        return "(qzFrame.ps[212] * qzSunVis)";
    }
    if (n == 77) ctx.info.readsC77 = true;
    if (n >= 70 && n <= 76) {
        ctx.info.readsIrradiance = true;
        return "qzFrame.irradiance[min(qzObj.irradiance, 127u) * 7u + " + to_string(n - 70) + "u]";
    }
    return "qzFrame.ps[" + to_string(n) + "]";
}

} // namespace

std::string registerText(Context& ctx, const SourceOperand& src) {
    const std::string n = to_string(src.number);
    switch (src.type) {
    case kRegTemp: return "r" + n;
    case kRegInput: return "v" + n;
    case kRegConst: return floatConstantText(ctx, src);
    case kRegAddress:
        if (ctx.shader.pixel) throw Fail("ps texture registers (SM1/2) are not supported");
        return "vec4(a0)";
    case kRegOutput: return "o" + n;
    case kRegConstInt:
        if (ctx.intDefs.count(src.number)) return "vec4(i" + n + "_def)";
        return std::string("vec4(qzFrame.") + (ctx.shader.pixel ? "psI[" : "vsI[") + n + "])";
    case kRegColorOut: return "oC" + n;
    case kRegConstBool: return "vec4(" + boolText(ctx, src.number) + " ? 1.0 : 0.0)";
    case kRegLoop: return "vec4(float(aL))";
    case kRegMisc: return src.number == 0 ? "vPos" : "vFace";
    case kRegPredicate: return "vec4(p0)";
    default: throw Fail("unsupported source register type " + to_string(src.type));
    }
}

std::string sourceText(Context& ctx, const SourceOperand& src) {
    std::string r = registerText(ctx, src);
    if (src.swizzle != kSwizzleIdentity) r = "(" + r + ")" + swizzleText(src.swizzle);
    switch (src.modifier) {
    case kModNone: return r;
    case kModNegate: return "(-" + r + ")";
    case kModBias: return "(" + r + " - 0.5)";
    case kModBiasNegate: return "(0.5 - " + r + ")";
    case kModSign: return "(2.0 * " + r + " - 1.0)";
    case kModSignNegate: return "(1.0 - 2.0 * " + r + ")";
    case kModComplement: return "(1.0 - " + r + ")";
    case kModTimesTwo: return "(2.0 * " + r + ")";
    case kModTimesTwoNegate: return "(-2.0 * " + r + ")";
    case kModAbs: return "abs(" + r + ")";
    case kModAbsNegate: return "(-abs(" + r + "))";
    default: throw Fail("unsupported source modifier " + to_string(src.modifier));
    }
}

std::string scalarText(Context& ctx, const SourceOperand& src) { return sourceText(ctx, src) + ".x"; }

const char* comparisonText(uint8_t control) {
    switch (comparisonOf(control)) {
    case kCmpGt: return ">";
    case kCmpEq: return "==";
    case kCmpGe: return ">=";
    case kCmpLt: return "<";
    case kCmpNe: return "!=";
    case kCmpLe: return "<=";
    default: throw Fail("bad comparison");
    }
}

std::string boolText(const Context& ctx, uint16_t number) {
    if (const auto def = ctx.boolDefs.find(number); def != ctx.boolDefs.end())
        return def->second->values[0] != 0 ? "true" : "false";
    const std::string n = to_string(number);
    // Pixel booleans 0-5 say whether light slot n holds a light.
    if (ctx.shader.pixel && number < 6) return "QZ_LIGHT(" + n + ") != 255u";
    return std::string("((qzFrame.bools.") + (ctx.shader.pixel ? "y" : "x") + " >> " + n + "u) & 1u) != 0u";
}

std::string floatText(uint32_t bits) {
    const float value = std::bit_cast<float>(bits);
    char buffer[48];
    if (!std::isfinite(value)) {
        std::snprintf(buffer, sizeof buffer, "uintBitsToFloat(0x%08Xu)", unsigned(bits));
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
    std::string text = buffer;
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text;
}

std::string predicateText(const SourceOperand& src) {
    if (src.type != kRegPredicate) throw Fail("predicate is not p0");
    std::string text = src.modifier == kModNot ? "!p0." : "p0.";
    text += componentLetter(swizzleComponent(src.swizzle, 0));
    return text;
}

} // namespace qz::render::sm3::glsl
