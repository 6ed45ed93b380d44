#pragma once

#include "formats/sm3/Shader.h"
#include "tools/asset/ShaderCollection.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qz::tools::asset {

// What the collected shader byte code is made of, per shader kind, and what
// of it the game-shader translator does not handle.

/// The counters of one shader kind (0 vertex, 1 pixel).
struct KindStats {
    uint64_t shaders = 0;           ///< shaders parsed successfully
    uint64_t totalInstructions = 0; ///< sum of their instruction counts (dcl and def lines not counted)
    uint64_t minimum = std::numeric_limits<uint64_t>::max(); ///< smallest instruction count of one shader
    uint64_t maximum = 0;           ///< largest instruction count of one shader
    uint64_t maxTemps = 0;          ///< largest temporary register number written, plus 1
    uint64_t relativeAddressing = 0; ///< shaders with a relatively addressed source
    uint64_t predication = 0;       ///< shaders with a predicated instruction
    uint64_t flowControl = 0;       ///< shaders with call, callnz, loop, rep, if or ifc
    uint64_t failed = 0;            ///< shaders whose byte code did not parse
};

/// A usage table: key -> number of shaders (or dcl lines) using it, per kind.
using UsageTable = std::map<std::string, std::array<uint64_t, 2>>;

/// The survey's results. Every table is ordered by the byte-wise order of
/// its keys.
struct ShaderSurvey {
    std::array<KindStats, 2> kinds{};
    UsageTable opcodes;      ///< mnemonic -> shaders using it
    UsageTable declarations; ///< dcl key -> dcl instructions
    UsageTable constants;    ///< constant key -> shaders whose table holds it
    /// Mnemonic of an opcode the translator does not handle -> occurrences.
    std::map<std::string, uint64_t> unsupported;
};

/// The key of a `dcl`: "sampler 2d|cube|volume" for a sampler, "vPos" or
/// "vFace" for the miscellaneous registers, otherwise "in " or "out " (an
/// output register), the usage name (usage modulo 14) and the usage index
/// ("in texcoord0").
std::string declarationKey(const render::sm3::Instruction& dcl);

/// The key of a constant-table entry: name, a space, the register set letter
/// of "bics", the first register and the count in brackets ("World c8[4]").
std::string constantKey(const render::sm3::ConstantInfo& constant);

/// Parses every shader in order and counts it into the survey. A shader that
/// does not parse counts as failed and prints "parse failure <hash>: <message>"
/// to `out`; the survey goes on.
ShaderSurvey tallyShaders(const std::vector<CollectedShader>& shaders, std::ostream& out);

/// The report: one line per kind ("vs_3_0: ...", "ps_3_0: ..."), the
/// opcodes, declarations and constants tables, then the unsupported opcodes.
void printSurvey(const ShaderSurvey& survey, std::ostream& out);

/// tallyShaders, then printSurvey.
void surveyShaders(const std::vector<CollectedShader>& shaders, std::ostream& out);

/// The `shaders` command over the positional arguments (command word, game
/// directory, "all" or a DRM path): with "all" the whole install's collection
/// with its summary line, otherwise the shaders of the one DRM loaded from
/// `archives`; then the survey. Throws on any failure of loading, of the one
/// DRM's libraries and of reading an archive record.
void shadersCommand(const vrx::BigfileSet& archives, const std::vector<std::string>& positional, std::ostream& out);

} // namespace qz::tools::asset
