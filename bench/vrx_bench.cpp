// Archive look-ups and section file unpacking against the plain system and
// zlib calls that do the same reading.
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qz;

constexpr uint32_t kRecords = 100'000; ///< index records of the synthetic archive
constexpr uint32_t kBlobs = 16;        ///< distinct data blobs the records share
constexpr size_t kLookups = 4096;      ///< length of the look-up sequence

/// A game directory whose bigfile.000 indexes kRecords names. The records
/// share kBlobs blobs of `recordSize` bytes, so the file stays small while
/// the index is as large as a real one's.
struct ArchiveFixture {
    explicit ArchiveFixture(size_t recordSize) {
        const uint64_t indexSectors = (4 + 20 * uint64_t(kRecords) + 2047) / 2048;
        const uint64_t blobSectors = (recordSize + 2047) / 2048;
        std::vector<testkit::ArchiveRecord> records(kRecords);
        std::mt19937 rng(1);
        for (uint32_t i = 0; i < kRecords; ++i) {
            testkit::ArchiveRecord& r = records[i];
            r.name = "pc-w\\unit_" + std::to_string(i) + ".drm";
            r.sector = uint32_t(indexSectors + (i % kBlobs) * blobSectors);
            r.size = uint32_t(recordSize);
            if (i < kBlobs) {
                r.data.resize(recordSize);
                for (uint8_t& b : r.data) b = uint8_t(rng());
            }
        }
        for (size_t k = 0; k < kLookups; ++k) {
            const testkit::ArchiveRecord& r = records[rng() % kRecords];
            names.push_back(r.name);
            spans.emplace_back(uint64_t(*r.sector) * 2048, recordSize);
        }
        testkit::writeArchive(dir / "bigfile.000", std::move(records));
        set = std::make_unique<vrx::BigfileSet>(dir.path(), 1);
    }

    testkit::TempDir dir;
    std::vector<std::string> names;                 ///< look-up order
    std::vector<std::pair<uint64_t, size_t>> spans; ///< byte offset and size of names[k]'s data
    std::unique_ptr<vrx::BigfileSet> set;
};

const ArchiveFixture& archiveFixture(size_t recordSize) {
    static std::map<size_t, std::unique_ptr<ArchiveFixture>> fixtures;
    std::unique_ptr<ArchiveFixture>& f = fixtures[recordSize];
    if (!f) f = std::make_unique<ArchiveFixture>(recordSize);
    return *f;
}

void BM_ArchiveRead(benchmark::State& state) {
    const ArchiveFixture& f = archiveFixture(size_t(state.range(0)));
    size_t k = 0;
    for (auto _ : state) {
        std::optional<std::vector<uint8_t>> bytes = f.set->read(f.names[k++ % kLookups]);
        if (!bytes) {
            state.SkipWithError("record not found");
            break;
        }
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ArchiveRead)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

/// The same bytes with one pread each from a descriptor opened once.
void BM_ArchiveRead_baseline(benchmark::State& state) {
    const ArchiveFixture& f = archiveFixture(size_t(state.range(0)));
    const int fd = ::open((f.dir / "bigfile.000").c_str(), O_RDONLY);
    if (fd < 0) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    size_t k = 0;
    for (auto _ : state) {
        const auto [offset, size] = f.spans[k++ % kLookups];
        std::vector<uint8_t> bytes(size);
        if (::pread(fd, bytes.data(), size, off_t(offset)) != ssize_t(size)) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ArchiveRead_baseline)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

constexpr size_t kDrmSections = 16;
constexpr size_t kSectionBytes = 256 << 10; ///< 4 MiB of section data in all

/// A section file of kDrmSections sections of vertex-like words (slowly
/// rising values with noise, so zlib packs them about 2:1) and its CDRM
/// container of zlib blocks of `blockSize` unpacked bytes.
struct CdrmFixture {
    explicit CdrmFixture(size_t blockSize) {
        testkit::DrmFile file;
        std::mt19937 rng(2);
        for (size_t s = 0; s < kDrmSections; ++s) {
            testkit::DrmSection section{.type = vrx::section::kRenderResource, .id = uint32_t(s + 1)};
            section.data.resize(kSectionBytes);
            for (size_t i = 0; i + 4 <= kSectionBytes; i += 4) {
                const uint32_t word = uint32_t(i / 3) + (rng() & 0xFF);
                for (int b = 0; b < 4; ++b) section.data[i + b] = uint8_t(word >> (8 * b));
            }
            section.localPointers = {{0, 16}, {4, 32}};
            file.sections.push_back(std::move(section));
        }
        const std::vector<uint8_t> plain = testkit::writeDrm(file);
        unpackedSize = plain.size();
        for (size_t at = 0; at < plain.size(); at += blockSize) {
            const size_t n = std::min(blockSize, plain.size() - at);
            blocks.push_back(testkit::zlibBlock({plain.begin() + long(at), plain.begin() + long(at + n)}));
        }
        container = testkit::writeCdrm(blocks);
    }

    size_t unpackedSize = 0;
    std::vector<testkit::CdrmBlock> blocks;
    std::vector<uint8_t> container;
};

const CdrmFixture& cdrmFixture(size_t blockSize) {
    static std::map<size_t, std::unique_ptr<CdrmFixture>> fixtures;
    std::unique_ptr<CdrmFixture>& f = fixtures[blockSize];
    if (!f) f = std::make_unique<CdrmFixture>(blockSize);
    return *f;
}

void BM_ParseCdrm(benchmark::State& state) {
    const CdrmFixture& f = cdrmFixture(size_t(state.range(0)));
    for (auto _ : state) {
        const vrx::Drm drm = vrx::parseDrm(f.container);
        benchmark::DoNotOptimize(drm.sections.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * f.unpackedSize));
}
BENCHMARK(BM_ParseCdrm)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

/// zlib's one-shot uncompress of the same blocks into one buffer.
void BM_ParseCdrm_baseline(benchmark::State& state) {
    const CdrmFixture& f = cdrmFixture(size_t(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> out(f.unpackedSize);
        size_t at = 0;
        for (const testkit::CdrmBlock& block : f.blocks) {
            uLongf produced = block.unpackedLength;
            if (uncompress(out.data() + at, &produced, block.stored.data(), block.stored.size()) != Z_OK) {
                state.SkipWithError("zlib error");
                break;
            }
            at += produced;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * f.unpackedSize));
}
BENCHMARK(BM_ParseCdrm_baseline)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
