// A full scan of a large synthetic install (about 1 GiB of archive parts:
// bigfile.000 to bigfile.003 of 252 MiB of records each, and a patch.000 of
// packed section files) against Debian's sha256sum and md5sum run over the
// same files one after the other. The ratio shows what the scan costs
// beyond reading and hashing every byte.
#include "importer/Scan.h"

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qz;

constexpr uint64_t kPartBytes = uint64_t(256) << 20;
constexpr uint64_t kRecordBytes = uint64_t(4) << 20;
constexpr int kParts = 4;
constexpr int kRecordsPerPart = 63; // the first sector of part 0 holds the index
constexpr int kPatchRecords = 64;

std::vector<uint8_t> pseudoRandom(size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

/// The install, written once per process into a temporary directory.
struct LargeInstall {
    LargeInstall() {
        std::vector<testkit::ArchiveRecord> records;
        const std::vector<uint8_t> block = pseudoRandom(kRecordBytes, 99);
        const uint64_t partSectors = kPartBytes / 2048;
        for (int part = 0; part < kParts; ++part)
            for (int slot = 0; slot < kRecordsPerPart; ++slot) {
                testkit::ArchiveRecord r{"pc-w\\data" + std::to_string(part) + "_" + std::to_string(slot) + ".bin", block};
                r.data[0] = uint8_t(slot); // records differ
                r.sector = uint32_t(part * partSectors + 1 + uint64_t(slot) * (kRecordBytes / 2048));
                records.push_back(std::move(r));
            }
        testkit::ArchiveOptions options;
        options.partSize = kPartBytes;
        testkit::writeArchive(dir / "bigfile.000", std::move(records), options);

        std::vector<testkit::ArchiveRecord> patch;
        for (int i = 0; i < kPatchRecords; ++i) {
            testkit::DrmFile file;
            file.dependencies = {"pc-w\\dep" + std::to_string(i) + ".drm"};
            file.sections.push_back({.type = 0, .id = uint32_t(i), .data = pseudoRandom(64 * 1024, uint32_t(i))});
            patch.push_back({"pc-w\\unit" + std::to_string(i) + ".drm", testkit::packCdrm(testkit::writeDrm(file), 16384)});
        }
        testkit::writeArchive(dir / "patch.000", std::move(patch));

        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            quoted += " '" + entry.path().string() + "'";
            bytes += entry.file_size();
        }
    }

    testkit::TempDir dir;
    std::string quoted; ///< every file of the install, quoted for a shell
    uint64_t bytes = 0; ///< their total size
};

const LargeInstall& largeInstall() {
    static const LargeInstall install;
    return install;
}

void BM_ScanInstall(benchmark::State& state) {
    const LargeInstall& install = largeInstall();
    importer::ScanOptions options;
    options.partSize = kPartBytes;
    for (auto _ : state) {
        const nlohmann::json manifest = importer::scan(install.dir.path(), options);
        if (manifest["archives"][0].value("record_count", 0) != kParts * kRecordsPerPart ||
            manifest["archives"][1].value("record_errors", 1) != 0)
            state.SkipWithError("scan failed");
        benchmark::DoNotOptimize(manifest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(install.bytes));
}
BENCHMARK(BM_ScanInstall)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanInstall_baseline(benchmark::State& state) {
    const LargeInstall& install = largeInstall();
    const std::string command = "sha256sum" + install.quoted + " >/dev/null && md5sum" + install.quoted + " >/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum or md5sum failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(install.bytes));
}
BENCHMARK(BM_ScanInstall_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
