#include "tools/asset/ShaderSurvey.h"

#include "formats/sm3/Opcode.h"
#include "render/sm3/Glsl.h"
#include "tools/asset/Disassembler.h"
#include "tools/asset/LoadDrm.h"
#include "tools/format/PrintfText.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <set>

namespace qz::tools::asset {
namespace {

namespace sm3 = render::sm3;

bool isFlowControl(uint16_t opcode) {
    return opcode == sm3::kOpCall || opcode == kOpCallnz || opcode == kOpLoop || opcode == kOpRep ||
           opcode == kOpIf || opcode == kOpIfc;
}

bool isDefinition(uint16_t opcode) {
    return opcode == sm3::kOpDef || opcode == sm3::kOpDefi || opcode == sm3::kOpDefb;
}

/// What one shader adds to its kind's counters and the tables.
struct ShaderTally {
    uint64_t instructions = 0;
    std::set<std::string> mnemonics;
    bool relative = false;
    bool predicated = false;
    bool flow = false;
};

void tallyInstruction(const sm3::Instruction& ins, size_t kind, ShaderTally& tally, ShaderSurvey& survey) {
    if (ins.opcode == sm3::kOpDcl) {
        ++survey.declarations[declarationKey(ins)][kind];
        return;
    }
    if (isDefinition(ins.opcode)) return;
    ++tally.instructions;
    const std::string mnemonic = sm3::opcodeName(ins.opcode); // copied: "op<n>" lives in a reused buffer
    if (!sm3::translatesOpcode(ins.opcode)) ++survey.unsupported[mnemonic];
    tally.mnemonics.insert(mnemonic);
    KindStats& stats = survey.kinds[kind];
    if (ins.hasDest && ins.dest.type == sm3::kRegTemp)
        stats.maxTemps = std::max<uint64_t>(stats.maxTemps, uint64_t(ins.dest.number) + 1);
    tally.relative = tally.relative || std::any_of(ins.sources.begin(), ins.sources.end(),
                                                   [](const sm3::SourceOperand& s) { return s.relative; });
    tally.predicated = tally.predicated || ins.predicated;
    tally.flow = tally.flow || isFlowControl(ins.opcode);
}

void tallyShader(const sm3::Shader& shader, size_t kind, ShaderSurvey& survey) {
    ShaderTally tally;
    for (const sm3::Instruction& ins : shader.instructions) tallyInstruction(ins, kind, tally, survey);
    KindStats& stats = survey.kinds[kind];
    ++stats.shaders;
    stats.totalInstructions += tally.instructions;
    stats.minimum = std::min(stats.minimum, tally.instructions);
    stats.maximum = std::max(stats.maximum, tally.instructions);
    stats.relativeAddressing += tally.relative;
    stats.predication += tally.predicated;
    stats.flowControl += tally.flow;
    for (const std::string& mnemonic : tally.mnemonics) ++survey.opcodes[mnemonic][kind];
    for (const sm3::ConstantInfo& constant : shader.constants) ++survey.constants[constantKey(constant)][kind];
}

void printKind(const char* label, const KindStats& k, std::ostream& out) {
    const bool any = k.shaders != 0;
    out << printfText("%s: %zu shaders (%zu failed), instructions min %zu avg %.1f max %zu, max temps %zu, "
                      "relative addressing %zu, predication %zu, flow control %zu\n",
                      label, size_t(k.shaders), size_t(k.failed), size_t(any ? k.minimum : 0),
                      any ? double(k.totalInstructions) / double(k.shaders) : 0.0, size_t(k.maximum),
                      size_t(k.maxTemps), size_t(k.relativeAddressing), size_t(k.predication),
                      size_t(k.flowControl));
}

void printTable(const char* title, const UsageTable& table, std::ostream& out) {
    out << printfText("\n%s (shaders using it: vs ps)\n", title);
    for (const auto& [key, counts] : table)
        out << printfText("  %-48s %6zu %6zu\n", key.c_str(), size_t(counts[0]), size_t(counts[1]));
}

} // namespace

std::string declarationKey(const sm3::Instruction& dcl) {
    const sm3::DestOperand& d = dcl.dest;
    if (d.type == sm3::kRegSampler) {
        if (dcl.textureType == kTextureCube) return "sampler cube";
        if (dcl.textureType == kTextureVolume) return "sampler volume";
        return "sampler 2d";
    }
    if (d.type == sm3::kRegMisc) return d.number != 0 ? "vFace" : "vPos";
    return std::string(d.type == sm3::kRegOutput ? "out " : "in ") + kUsageNames[dcl.usage % kUsageNames.size()] +
           std::to_string(dcl.usageIndex);
}

std::string constantKey(const sm3::ConstantInfo& c) {
    return c.name + " " + "bics"[c.registerSet % 4] + std::to_string(c.registerIndex) + "[" +
           std::to_string(c.registerCount) + "]";
}

ShaderSurvey tallyShaders(const std::vector<CollectedShader>& shaders, std::ostream& out) {
    ShaderSurvey survey;
    for (const CollectedShader& collected : shaders) {
        const size_t kind = collected.kind != 0 ? 1 : 0;
        try {
            tallyShader(sm3::parseShader(collected.code.data(), collected.code.size()), kind, survey);
        } catch (const vrx::FormatError& e) {
            ++survey.kinds[kind].failed;
            out << printfText("parse failure %016llx: %s\n", static_cast<unsigned long long>(collected.hash),
                              e.what());
        }
    }
    return survey;
}

void printSurvey(const ShaderSurvey& survey, std::ostream& out) {
    printKind("vs_3_0", survey.kinds[0], out);
    printKind("ps_3_0", survey.kinds[1], out);
    printTable("opcodes", survey.opcodes, out);
    printTable("declarations", survey.declarations, out);
    printTable("constants (CTAB)", survey.constants, out);
    out << printfText("\nunsupported opcodes:%s\n", survey.unsupported.empty() ? " none" : "");
    for (const auto& [mnemonic, count] : survey.unsupported)
        out << printfText("  %s %zu\n", mnemonic.c_str(), size_t(count));
}

void surveyShaders(const std::vector<CollectedShader>& shaders, std::ostream& out) {
    printSurvey(tallyShaders(shaders, out), out);
}

void shadersCommand(const vrx::BigfileSet& archives, const std::vector<std::string>& positional, std::ostream& out) {
    const std::string& drmPath = positional.at(2);
    if (drmPath == "all") {
        const ShaderCollection collection = collectAllShaders(archives.archives);
        printCollection(collection, out);
        surveyShaders(collection.shaders, out);
        return;
    }
    surveyShaders(collectDrmShaders(loadDrm(archives, drmPath)), out);
}

} // namespace qz::tools::asset
