#include "tools/asset/Disassembler.h"

#include "formats/sm3/Opcode.h"
#include "formats/sm3/Operands.h"
#include "tools/format/PrintfText.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace qz::tools::asset {
namespace {

namespace sm3 = render::sm3;

/// Register types 11-13 name float constants from these numbers on.
std::optional<unsigned> constantBankBase(uint8_t type) {
    switch (type) {
    case 11: return 2048;
    case 12: return 4096;
    case 13: return 6144;
    default: return std::nullopt;
    }
}

std::string numbered(const char* prefix, unsigned number) { return prefix + std::to_string(number); }

/// The register part of a relatively addressed source: its name stripped of
/// the number, the address register and component, and the offset.
std::string relativeText(const sm3::SourceOperand& s, bool pixel) {
    std::string base = "c";
    unsigned offset = s.number;
    if (const std::optional<unsigned> bank = constantBankBase(s.type)) {
        offset += *bank; // the whole constant number, as the plain name gives it
    } else {
        base = registerName(s.type, 0, pixel);
        base.pop_back();
    }
    return base + "[" + registerName(s.relativeType, s.relativeNumber, pixel) + "." +
           sm3::componentLetter(s.relativeComponent) + " + " + std::to_string(offset) + "]";
}

std::string modified(const std::string& t, uint8_t modifier) {
    switch (modifier) {
    case sm3::kModNone: return t;
    case sm3::kModNegate: return "-" + t;
    case sm3::kModBias: return t + "_bias";
    case sm3::kModBiasNegate: return "-" + t + "_bias";
    case sm3::kModSign: return t + "_bx2";
    case sm3::kModSignNegate: return "-" + t + "_bx2";
    case sm3::kModComplement: return "1-" + t;
    case sm3::kModTimesTwo: return t + "_x2";
    case sm3::kModTimesTwoNegate: return "-" + t + "_x2";
    case sm3::kModDivideZ: return t + "_dz";
    case sm3::kModDivideW: return t + "_dw";
    case sm3::kModAbs: return t + "_abs";
    case sm3::kModAbsNegate: return "-" + t + "_abs";
    case sm3::kModNot: return "!" + t;
    default: return t + "_mod" + std::to_string(modifier);
    }
}

const char* usageName(uint8_t usage) { return usage < kUsageNames.size() ? kUsageNames[usage] : "?"; }

std::string dclText(const sm3::Instruction& in, const sm3::Shader& shader) {
    std::string text = "dcl";
    if (in.dest.type == sm3::kRegSampler) {
        text += in.textureType == kTextureCube     ? "_cube"
                : in.textureType == kTextureVolume ? "_volume"
                                                   : "_2d";
    } else if (!(shader.pixel && shader.major <= 2)) {
        text += std::string("_") + usageName(in.usage) + std::to_string(in.usageIndex);
    }
    text += " " + formatDestination(in.dest, shader.pixel);
    if (in.dest.resultModifier & sm3::kResultCentroid) text += " (centroid)";
    return text;
}

std::string defText(const sm3::Instruction& in, bool pixel) {
    const auto value = [&](int i) { return double(std::bit_cast<float>(in.values[size_t(i)])); };
    return printfText("def %s, %.9g, %.9g, %.9g, %.9g", formatDestination(in.dest, pixel).c_str(), value(0),
                      value(1), value(2), value(3));
}

std::string defiText(const sm3::Instruction& in, bool pixel) {
    std::string text = "defi " + formatDestination(in.dest, pixel);
    for (uint32_t v : in.values) text += ", " + std::to_string(int32_t(v));
    return text;
}

std::string defbText(const sm3::Instruction& in, bool pixel) {
    return "defb " + formatDestination(in.dest, pixel) + (in.values[0] != 0 ? ", true" : ", false");
}

/// The mnemonic with its comparison or texld variant.
std::string mnemonic(const sm3::Instruction& in) {
    std::string text = sm3::opcodeName(in.opcode);
    if (in.opcode == kOpIfc || in.opcode == kOpBreakc || in.opcode == kOpSetp)
        text += kComparisonSuffixes[sm3::comparisonOf(in.control)];
    if (in.opcode == kOpTexld && in.control == sm3::kTexldProjected) text += "p";
    if (in.opcode == kOpTexld && in.control == sm3::kTexldBiased) text += "b";
    return text;
}

std::string operationText(const sm3::Instruction& in, bool pixel) {
    std::string text = mnemonic(in);
    size_t first = 0;
    if (in.hasDest) {
        if (in.dest.resultModifier & sm3::kResultSaturate) text += "_sat";
        if (in.dest.resultModifier & sm3::kResultPartialPrecision) text += "_pp";
        if (in.dest.resultModifier & sm3::kResultCentroid) text += "_centroid";
        text += " " + formatDestination(in.dest, pixel);
    } else if (!in.sources.empty()) {
        text += " " + formatSource(in.sources[0], pixel);
        first = 1;
    }
    for (size_t i = first; i < in.sources.size(); ++i) text += ", " + formatSource(in.sources[i], pixel);
    return text;
}

std::string instructionText(const sm3::Instruction& in, const sm3::Shader& shader) {
    switch (in.opcode) {
    case sm3::kOpDcl: return dclText(in, shader);
    case sm3::kOpDef: return defText(in, shader.pixel);
    case sm3::kOpDefi: return defiText(in, shader.pixel);
    case sm3::kOpDefb: return defbText(in, shader.pixel);
    default: return operationText(in, shader.pixel);
    }
}

bool closesBlock(uint16_t opcode) {
    return opcode == kOpEndloop || opcode == kOpEndrep || opcode == kOpElse || opcode == kOpEndif;
}

bool opensBlock(uint16_t opcode) {
    return opcode == kOpLoop || opcode == kOpRep || opcode == kOpIf || opcode == kOpIfc || opcode == kOpElse;
}

std::string constantLine(const sm3::ConstantInfo& c) {
    std::string line = "// " + c.name + " " + "bics"[c.registerSet % 4] + std::to_string(c.registerIndex);
    if (c.registerCount >= 2) line += " [" + std::to_string(c.registerCount) + "]";
    return line + "\n";
}

} // namespace

std::string registerName(uint8_t type, uint16_t number, bool pixel) {
    if (const std::optional<unsigned> bank = constantBankBase(type)) return numbered("c", number + *bank);
    switch (type) {
    case 0: return numbered("r", number);
    case 1: return numbered("v", number);
    case 2: return numbered("c", number);
    case 3: return numbered(pixel ? "t" : "a", number);
    case 4: return number == 0 ? "oPos" : number == 1 ? "oFog" : "oPts";
    case 5: return numbered("oD", number);
    case 6: return numbered("o", number);
    case 7: return numbered("i", number);
    case 8: return numbered("oC", number);
    case 9: return "oDepth";
    case 10: return numbered("s", number);
    case 14: return numbered("b", number);
    case 15: return "aL";
    case 16: return numbered("half", number);
    case 17: return number == 0 ? "vPos" : number == 1 ? "vFace" : "misc?";
    case 18: return numbered("l", number);
    case 19: return numbered("p", number);
    default: return "unk" + std::to_string(type) + "_" + std::to_string(number);
    }
}

std::string formatDestination(const sm3::DestOperand& dest, bool pixel) {
    std::string text = registerName(dest.type, dest.number, pixel);
    if ((dest.writeMask & sm3::kMaskAll) != sm3::kMaskAll) text += sm3::maskText(dest.writeMask);
    return text;
}

std::string formatSource(const sm3::SourceOperand& source, bool pixel) {
    std::string text = source.relative ? relativeText(source, pixel) : registerName(source.type, source.number, pixel);
    if (source.swizzle != sm3::kSwizzleIdentity) text += sm3::swizzleText(source.swizzle);
    return modified(text, source.modifier);
}

std::string disassembleShader(const sm3::Shader& shader) {
    std::string listing = (shader.pixel ? "ps_" : "vs_") + std::to_string(shader.major) + "_" +
                          std::to_string(shader.minor) + "\n";
    for (const sm3::ConstantInfo& c : shader.constants) listing += constantLine(c);
    int depth = 0;
    for (const sm3::Instruction& in : shader.instructions) {
        if (closesBlock(in.opcode)) --depth;
        listing.append(size_t(2 * std::max(depth, 0)), ' ');
        if (in.predicated) listing += "(" + formatSource(in.predicate, shader.pixel) + ") ";
        listing += instructionText(in, shader) + "\n";
        if (opensBlock(in.opcode)) ++depth;
    }
    return listing;
}

} // namespace qz::tools::asset
