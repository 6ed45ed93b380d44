// Fuzzes the whole-install shader collection and the survey behind it: the
// input, split at each "QZRS", gives the records of a synthetic bigfile.000
// (at most eight), which collectAllShaders walks like a game install.
#include "support/archive/Archive.h"
#include "tools/asset/ShaderCollection.h"
#include "tools/asset/ShaderSurvey.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kSeparator = "QZRS";
constexpr size_t kMostRecords = 8;

/// The fuzzer's own game directory, made once and removed at exit.
const std::filesystem::path& gameDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qz-fuzz-shaders-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(gameDir()); });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

std::vector<qz::testkit::ArchiveRecord> records(std::string_view input) {
    std::vector<qz::testkit::ArchiveRecord> out;
    while (out.size() < kMostRecords) {
        const size_t cut = out.size() + 1 < kMostRecords ? input.find(kSeparator) : std::string_view::npos;
        const std::string_view part = input.substr(0, cut);
        out.push_back({.name = "pc-w\\record" + std::to_string(out.size()) + ".drm",
                       .data = std::vector<uint8_t>(part.begin(), part.end())});
        if (cut == std::string_view::npos) break;
        input.remove_prefix(cut + kSeparator.size());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qz::tools::asset;
    qz::testkit::writeArchive(gameDir() / "bigfile.000",
                              records(std::string_view(reinterpret_cast<const char*>(data), size)));
    ShaderCollection c;
    try {
        c = collectAllShaders(gameDir());
    } catch (const qz::vrx::FormatError&) {
        __builtin_trap(); // every record lies inside its part
    }
    if (c.drms > kMostRecords || c.libraryErrors.size() > c.sections) __builtin_trap();
    if (c.shaders.size() + c.mismatches > c.entries) __builtin_trap();
    std::set<std::pair<uint8_t, uint64_t>> pairs;
    for (const CollectedShader& s : c.shaders)
        if (s.kind > 1 || !pairs.insert({s.kind, s.hash}).second) __builtin_trap();

    std::ostringstream report;
    const ShaderSurvey survey = tallyShaders(c.shaders, report);
    uint64_t counted = 0;
    for (const KindStats& k : survey.kinds) {
        if (k.shaders != 0 && (k.minimum > k.maximum || k.totalInstructions < k.maximum)) __builtin_trap();
        counted += k.shaders + k.failed;
    }
    if (counted != c.shaders.size()) __builtin_trap();
    printSurvey(survey, report);
    return 0;
}
