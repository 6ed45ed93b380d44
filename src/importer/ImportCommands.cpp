#include "importer/ImportCommands.h"

#include "importer/Extract.h"
#include "importer/Manifest.h"
#include "importer/ManifestDiff.h"
#include "importer/Output.h"
#include "importer/Scan.h"
#include "importer/Text.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace qz::importer {
namespace {

/// A double as a stream writes it by default: six significant digits,
/// general notation, trailing zeros dropped.
std::string streamNumber(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::span<const uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool hasProblems(const nlohmann::json& archive) {
    const bool recordErrors = archive.value("record_errors", uint64_t(0)) != 0;
    const bool missingParts = !archive.value("missing_parts", nlohmann::json::array()).empty();
    return recordErrors || archive.contains("error") || missingParts;
}

} // namespace

int runScanCommand(const std::filesystem::path& gameDir, const std::filesystem::path& output,
                   const ScanOptions& options, std::ostream& log) {
    if (!output.empty() && isWithin(output, gameDir))
        throw std::runtime_error("refusing to write inside the game directory: " + output.string());
    const nlohmann::json manifest = scan(gameDir, options);
    const std::filesystem::path out = output.empty() ? defaultManifestPath(manifest) : output;
    writeOutput(out, gameDir, bytesOf(documentText(manifest)));
    printScanSummary(manifest, out, log);
    return 0;
}

void printScanSummary(const nlohmann::json& manifest, const std::filesystem::path& output, std::ostream& log) {
    const nlohmann::json& exe = manifest.at("exe");
    const nlohmann::json& names = manifest.at("names");
    log << "manifest: " << output.string() << "\n";
    log << "exe: " << (exe.contains("build") ? exe.at("build").get<std::string>() : std::string("?")) << "\n";
    log << "names: " << compactText(names.at("resolved_total")) << "/" << compactText(names.at("unique_hashes"))
        << " unique hashes (" << streamNumber(names.at("coverage_install_derived_pct").get<double>())
        << "% install-derived, " << streamNumber(names.at("coverage_total_pct").get<double>()) << "% total)\n";
    log << "kinds: " << compactText(manifest.at("kinds_total")) << "\n";
    log << "runtime: " << compactText(manifest.at("runtime_seconds")) << "\n";
    for (const nlohmann::json& archive : manifest.at("archives"))
        if (hasProblems(archive)) log << "PROBLEMS in " << archive.at("name").get<std::string>() << " (see manifest)\n";
}

int runDiffCommand(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& out) {
    const nlohmann::json second = readJsonFile(b);
    const nlohmann::json first = readJsonFile(a);
    const nlohmann::json result = diffManifests(first, second);
    out << documentText(result);
    out.flush();
    if (!out) throw std::runtime_error("write failed: standard output");
    return result.at("identical").get<bool>() ? 0 : 1;
}

int runExtractCommand(const std::filesystem::path& gameDir, const std::string& target,
                      const std::filesystem::path& output, std::optional<uint32_t> specMask, bool raw,
                      std::ostream& log) {
    const ExtractedEntry entry = extractEntry(gameDir, parseTarget(target), specMask, raw);
    writeOutput(output, gameDir, entry.bytes);
    char line[160];
    std::snprintf(line, sizeof line, "%s: hash 0x%08x spec 0x%08x (%zu variant(s)) -> %zu bytes\n",
                  entry.archive.c_str(), entry.hash, entry.specMask, size_t(entry.variants), entry.bytes.size());
    log << line;
    return 0;
}

} // namespace qz::importer
