#include "vrx/BigfileSet.h"

#include "vrx/ByteView.h"
#include "vrx/FormatError.h"
#include "vrx/NameHash.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace qz::vrx {
namespace {

/// Opens `path` for binary reading and returns it with its byte length.
std::ifstream openOrThrow(const std::filesystem::path& path, uint64_t& length) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FormatError("cannot open " + path.string());
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (!in || end < 0) throw FormatError("cannot open " + path.string());
    length = static_cast<uint64_t>(end);
    in.seekg(0, std::ios::beg);
    return in;
}

bool readExactly(std::ifstream& in, uint8_t* out, size_t count) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return in.gcount() == static_cast<std::streamsize>(count);
}

} // namespace

Archive::Archive(std::filesystem::path path) : basePath(std::move(path)) {
    uint64_t length = 0;
    std::ifstream in = openOrThrow(basePath, length);

    uint8_t head[4];
    if (length < 4 || !readExactly(in, head, 4)) throw FormatError("bigfile header truncated");
    const uint32_t count = loadU32(head);
    if (count == 0 || count > kMaxRecords)
        throw FormatError("implausible bigfile record count " + std::to_string(count));

    // The index must lie inside the file before anything is allocated for it.
    const uint64_t indexBytes = uint64_t(count) * 20;
    if (length - 4 < indexBytes) throw FormatError("bigfile index truncated");
    std::vector<uint8_t> index(indexBytes);
    if (!readExactly(in, index.data(), index.size())) throw FormatError("bigfile index truncated");

    entries.reserve(count);
    const uint8_t* hashes = index.data();
    const uint8_t* bodies = index.data() + size_t(count) * 4;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* body = bodies + size_t(i) * 16;
        entries.push_back(ArchiveEntry{loadU32(hashes + size_t(i) * 4), loadU32(body), loadU32(body + 4),
                                       loadU32(body + 8), loadU32(body + 12)});
    }
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].nameHash < entries[i - 1].nameHash) throw FormatError("bigfile hash table not sorted");
}

std::filesystem::path Archive::partPath(unsigned part) const {
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03u", part % 1000);
    std::filesystem::path path = basePath;
    path.replace_extension(extension);
    return path;
}

std::vector<uint8_t> Archive::read(const ArchiveEntry& entry) const {
    if (entry.compressedSize != 0)
        throw FormatError("bigfile-level compression is not supported (never observed in CRD PC)");
    const uint64_t offset = uint64_t(entry.sector) * kSectorSize;
    const auto part = static_cast<unsigned>(offset / partSize);
    const uint64_t position = offset % partSize;
    const std::filesystem::path path = partPath(part);

    uint64_t length = 0;
    std::ifstream in = openOrThrow(path, length);
    // A record never continues into the next part; check before allocating.
    if (position > length || length - position < entry.size) throw FormatError("record beyond end of " + path.string());

    std::vector<uint8_t> bytes(entry.size);
    in.seekg(static_cast<std::streamoff>(position), std::ios::beg);
    if (!in || !readExactly(in, bytes.data(), bytes.size()))
        throw FormatError("record beyond end of " + path.string());
    return bytes;
}

BigfileSet::BigfileSet(const std::filesystem::path& gameDir, uint32_t mask) : specMask(mask) {
    const std::filesystem::path patch = gameDir / "patch.000";
    if (std::filesystem::exists(patch)) archives.emplace_back(patch);
    archives.emplace_back(gameDir / "bigfile.000");
}

std::optional<BigfileSet::Found> BigfileSet::find(std::string_view name) const {
    const uint32_t hash = nameHash(name);
    const uint32_t mask = specMask.load(std::memory_order_relaxed);
    for (const Archive& archive : archives) {
        const auto less = [](const ArchiveEntry& e, uint32_t h) { return e.nameHash < h; };
        auto it = std::lower_bound(archive.entries.begin(), archive.entries.end(), hash, less);
        for (; it != archive.entries.end() && it->nameHash == hash; ++it)
            if ((mask & it->specMask) == mask) return Found{&archive, &*it};
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> BigfileSet::read(std::string_view name) const {
    const std::optional<Found> found = find(name);
    if (!found) return std::nullopt;
    return found->archive->read(*found->entry);
}

} // namespace qz::vrx
