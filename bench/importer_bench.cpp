// Hashing an install's files with the scanner's file phase (one pass of
// SHA-256 and MD5 per file, 1, 2 and 4 workers) against Debian's sha256sum
// and md5sum run over the same files one after the other.
#include "importer/FileEntry.h"

#include "support/archive/Archive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qz;

constexpr int kFiles = 4;
constexpr size_t kFileBytes = size_t(64) << 20;

/// kFiles files of kFileBytes pseudo-random bytes in a temporary directory.
struct LargeFiles {
    LargeFiles() {
        uint32_t seed = 12345;
        std::vector<uint8_t> bytes(kFileBytes);
        for (int f = 0; f < kFiles; ++f) {
            for (uint8_t& b : bytes) {
                seed = seed * 1664525u + 1013904223u;
                b = uint8_t(seed >> 24);
            }
            const std::string name = "part" + std::to_string(f) + ".bin";
            testkit::writeFile(dir / name, bytes);
            names.emplace_back(name);
            quoted += " '" + (dir / name).string() + "'";
        }
    }

    testkit::TempDir dir;
    std::vector<std::filesystem::path> names; ///< relative to dir
    std::string quoted;                       ///< the full paths, quoted for a shell
};

const LargeFiles& largeFiles() {
    static const LargeFiles files;
    return files;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}

void BM_HashFiles(benchmark::State& state) {
    const LargeFiles& files = largeFiles();
    const importer::ScanOptions options;
    for (auto _ : state) {
        std::vector<nlohmann::json> entries = describeFiles(files.dir.path(), files.names, options, uint32_t(state.range(0)));
        if (entries.size() != size_t(kFiles) || entries[0].contains("error")) state.SkipWithError("hashing failed");
        benchmark::DoNotOptimize(entries);
    }
    setBytes(state);
}
BENCHMARK(BM_HashFiles)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Two separate passes with the coreutils tools; the argument only pairs the
/// runs with those of BM_HashFiles.
void BM_HashFiles_baseline(benchmark::State& state) {
    const LargeFiles& files = largeFiles();
    const std::string command = "sha256sum" + files.quoted + " >/dev/null && md5sum" + files.quoted + " >/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum or md5sum failed");
    setBytes(state);
}
BENCHMARK(BM_HashFiles_baseline)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
