#include "support/archive/Archive.h"

#include "support/archive/Bytes.h"

#include "base/AtomicWrite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace qz::testkit {

uint32_t archiveNameHash(std::string_view name) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : name) {
        uint8_t b = uint8_t(ch);
        if (b >= 'A' && b <= 'Z') b = uint8_t(b + 32);
        crc ^= uint32_t(b) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close(); // the last buffer reaches the file only here
    if (out.fail()) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
            std::filesystem::remove(path, ignored);
        throw std::runtime_error("testkit: cannot write " + path.string());
    }
}

void writeWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    try {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("testkit: ") + e.what());
    }
}

namespace {

/// `dir` and everything under it; nothing when `dir` does not exist.
std::set<std::filesystem::path> treeOf(const std::filesystem::path& dir) {
    std::set<std::filesystem::path> paths;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(dir, ec))) return paths;
    paths.insert(dir);
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        paths.insert(it->path());
    return paths;
}

} // namespace

void writeAllOrNone(const std::filesystem::path& dir, const std::function<void()>& write) {
    const std::set<std::filesystem::path> before = treeOf(dir);
    try {
        write();
    } catch (...) {
        const std::set<std::filesystem::path> after = treeOf(dir);
        // In reverse order a directory's entries come before it, so it is empty when its turn comes.
        for (auto it = after.rbegin(); it != after.rend(); ++it) {
            std::error_code ignored;
            if (!before.contains(*it)) std::filesystem::remove(*it, ignored);
        }
        throw;
    }
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("testkit: cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ArchiveFiles layOutArchive(const std::filesystem::path& base, std::vector<ArchiveRecord> records,
                           const ArchiveOptions& options) {
    for (ArchiveRecord& r : records)
        if (!r.hash) r.hash = archiveNameHash(r.name);
    if (options.sortByHash)
        std::stable_sort(records.begin(), records.end(),
                         [](const ArchiveRecord& a, const ArchiveRecord& b) { return *a.hash < *b.hash; });

    constexpr uint64_t kSector = 2048;
    const uint64_t indexBytes = 4 + 20 * uint64_t(records.size());
    uint64_t nextSector = (indexBytes + kSector - 1) / kSector;
    for (ArchiveRecord& r : records) {
        if (r.sector) continue;
        r.sector = uint32_t(nextSector);
        nextSector += (r.data.size() + kSector - 1) / kSector;
    }

    std::map<uint64_t, Bytes> parts;
    Bytes& head = parts[0];
    head.u32(options.countOverride.value_or(uint32_t(records.size())));
    for (const ArchiveRecord& r : records) head.u32(*r.hash);
    for (const ArchiveRecord& r : records)
        head.u32(r.size.value_or(uint32_t(r.data.size()))).u32(*r.sector).u32(r.specMask).u32(r.compressedSize);
    for (const ArchiveRecord& r : records) {
        const uint64_t offset = uint64_t(*r.sector) * kSector;
        Bytes& part = parts[offset / options.partSize];
        const uint64_t at = offset % options.partSize;
        part.padTo(at);
        part.putRaw(at, r.data);
    }
    ArchiveFiles out;
    for (auto& [number, bytes] : parts) {
        std::filesystem::path path = base;
        char extension[8];
        std::snprintf(extension, sizeof extension, ".%03u", unsigned(number % 1000));
        path.replace_extension(extension);
        out.files.emplace_back(std::move(path), std::move(bytes).data());
    }
    out.records = std::move(records);
    return out;
}

std::vector<ArchiveRecord> writeArchive(const std::filesystem::path& base, std::vector<ArchiveRecord> records,
                                        const ArchiveOptions& options) {
    ArchiveFiles archive = layOutArchive(base, std::move(records), options);
    for (const auto& [path, bytes] : archive.files) writeFile(path, bytes);
    return std::move(archive.records);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qz-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("testkit: mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace qz::testkit
