// The asset tool's shader survey (`qz-asset shaders <dir> all`) over an
// install of 10,000 shader libraries, against parseShaderLib of the same
// libraries held in memory.
#include "formats/ShaderLib.h"
#include "tools/asset/AssetTool.h"

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/scene/ShaderLib.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qz;

constexpr unsigned kFiles = 1000;          ///< section files of the install
constexpr unsigned kLibrariesPerFile = 10; ///< shader libraries in each
constexpr unsigned kEntries = 4;           ///< programs in each library
constexpr unsigned kDistinct = 5000;       ///< distinct hashes per kind; the others repeat

/// The install, written once: every library holds kEntries programs of the
/// test kit's survey set under hashes that repeat across files, so the
/// collection both adds and compares.
struct SurveyFixture {
    SurveyFixture() {
        namespace survey = testkit::survey;
        const std::array<uint64_t, 2> vertex = {survey::kSkinned, survey::kCalls};
        const std::array<uint64_t, 2> pixel = {survey::kLit, survey::kConstantsOnly};
        const std::array<std::vector<uint8_t>, 4> code = {survey::program(vertex[0]), survey::program(vertex[1]),
                                                          survey::program(pixel[0]), survey::program(pixel[1])};
        std::vector<testkit::ArchiveRecord> records;
        unsigned serial = 0;
        for (unsigned f = 0; f < kFiles; ++f) {
            testkit::DrmFile file;
            for (unsigned l = 0; l < kLibrariesPerFile; ++l) {
                const uint32_t kind = l % 2;
                std::vector<std::optional<testkit::ShaderLibRecord>> slots;
                for (unsigned e = 0; e < kEntries; ++e, ++serial) {
                    testkit::ShaderLibRecord r;
                    r.id = serial;
                    r.key = uint64_t(kind) << 56 | (serial * 7919u) % kDistinct;
                    r.code = code[2 * kind + r.key % 2];
                    slots.push_back(std::move(r));
                }
                testkit::DrmSection section{.type = 9, .id = f * kLibrariesPerFile + l,
                                            .data = testkit::writeShaderLib(kind, slots)};
                libraries.push_back(section.data);
                file.sections.push_back(std::move(section));
            }
            records.push_back({.name = "pc-w\\shaders_" + std::to_string(f) + ".drm", .data = testkit::writeDrm(file)});
        }
        testkit::writeArchive(dir / "bigfile.000", std::move(records));
    }

    testkit::TempDir dir;
    std::vector<std::vector<uint8_t>> libraries; ///< every library's section data
};

const SurveyFixture& fixture() {
    static const std::unique_ptr<SurveyFixture> f = std::make_unique<SurveyFixture>();
    return *f;
}

void BM_ShaderSurvey(benchmark::State& state) {
    const SurveyFixture& f = fixture();
    const std::vector<std::string> args = {"shaders", f.dir.path().string(), "all"};
    for (auto _ : state) {
        std::ostringstream out, err;
        if (tools::asset::runAssetTool(args, out, err) != 0) state.SkipWithError("shaders all failed");
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles * kLibrariesPerFile);
}
BENCHMARK(BM_ShaderSurvey)->Unit(benchmark::kMillisecond);

void BM_ShaderSurvey_baseline(benchmark::State& state) {
    const SurveyFixture& f = fixture();
    for (auto _ : state) {
        size_t entries = 0;
        for (const std::vector<uint8_t>& data : f.libraries)
            entries += formats::parseShaderLib(data.data(), data.size()).entries.size();
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles * kLibrariesPerFile);
}
BENCHMARK(BM_ShaderSurvey_baseline)->Unit(benchmark::kMillisecond);

} // namespace
