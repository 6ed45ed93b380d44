// Save files.
// - ListSlots: listSlots over 100 slot files; ListSlots_baseline: reading
//   the same files whole and the CRC-32 of their bodies alone, so the ratio
//   is the share of the JSON parse and the record.
// - WriteFileAtomic: replacing one slot through the atomic writer;
//   WriteFileAtomic_baseline: a plain write, fsync and rename of the same
//   bytes, so the ratio is the cost of the backup link and the directory
//   sync.
#include "save/SaveBody.h"
#include "save/SaveFile.h"
#include "save/SaveStorage.h"
#include "save/SlotListing.h"

#include "support/archive/Archive.h"
#include "support/settings/SettingsFiles.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using namespace qz;

/// A save body of a played game: a few hundred reveal points and script
/// entries, about 40 kB.
std::string benchBody(int seed) {
    save::SaveRecord record;
    record.unit = "l4_pool_a";
    record.player.clip = "ng_idle";
    for (int i = 0; i < 300; ++i)
        record.reveal["l4_pool_" + std::to_string(i % 6)].push_back(glm::vec3(float(i * 1000 + seed), 0.5f, -2.25f));
    for (int i = 0; i < 200; ++i) record.script[std::to_string(i)] = {{"f", {i, i + 1, seed}}, {"s", "state"}};
    return save::bodyText(save::bodyJson(record));
}

struct SlotDir {
    testkit::TempDir dir;
    SlotDir() {
        for (int i = 0; i < 100; ++i)
            testkit::writeTextFile(dir / ("savegame-" + std::to_string(i) + ".qzsave"), save::saveFileBytes(benchBody(i)));
    }
};

void BM_ListSlots(benchmark::State& state) {
    const SlotDir slots;
    for (auto _ : state) benchmark::DoNotOptimize(save::listSlots(slots.dir.path()));
}

void BM_ListSlots_baseline(benchmark::State& state) {
    const SlotDir slots;
    for (auto _ : state) {
        unsigned long sum = 0;
        for (const auto& entry : std::filesystem::directory_iterator(slots.dir.path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::size_t body = bytes.find('\n') + 1;
            sum += ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + body), uInt(bytes.size() - body));
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_WriteFileAtomic(benchmark::State& state) {
    testkit::TempDir dir;
    const std::string bytes = save::saveFileBytes(benchBody(0));
    const std::filesystem::path slot = dir / "quick.qzsave";
    for (auto _ : state) save::writeFileAtomic(slot, bytes);
}

void BM_WriteFileAtomic_baseline(benchmark::State& state) {
    testkit::TempDir dir;
    const std::string bytes = save::saveFileBytes(benchBody(0));
    const std::filesystem::path slot = dir / "quick.qzsave";
    const std::filesystem::path tmp = dir / "quick.qzsave.tmp";
    for (auto _ : state) {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        std::rename(tmp.c_str(), slot.c_str());
    }
}

} // namespace

BENCHMARK(BM_ListSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSlots_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileAtomic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFileAtomic_baseline)->Unit(benchmark::kMicrosecond);
