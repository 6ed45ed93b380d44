#include "importer/FileEntry.h"

#include "importer/FileHash.h"
#include "importer/FileKind.h"
#include "importer/ParallelFor.h"

#include <algorithm>
#include <exception>

namespace qz::importer {

nlohmann::json fileEntry(const std::filesystem::path& gameDir, const std::filesystem::path& relativePath,
                         const ScanOptions& options) {
    const std::filesystem::path full = gameDir / relativePath;
    nlohmann::json entry = nlohmann::json::object();
    entry["path"] = relativePath.generic_string();
    entry["size"] = uint64_t(0);
    try {
        entry["size"] = uint64_t(std::filesystem::file_size(full));
        const std::vector<uint8_t> head = readHead(full, kKindHeadBytes);
        entry["type"] = fileKind(relativePath, head);
        if (options.hashFiles) {
            FileDigests digests = hashFile(full);
            entry["sha256"] = std::move(digests.sha256);
            entry["md5"] = std::move(digests.md5);
        }
    } catch (const std::exception& e) {
        entry["error"] = e.what();
    }
    return entry;
}

std::vector<nlohmann::json> describeFiles(const std::filesystem::path& gameDir,
                                          const std::vector<std::filesystem::path>& files,
                                          const ScanOptions& options, uint32_t threads) {
    std::vector<nlohmann::json> slots(files.size());
    parallelFor(files.size(), std::min(threads, kMaxFileThreads),
                [&](uint64_t index, uint32_t) { slots[index] = fileEntry(gameDir, files[index], options); });
    return slots;
}

} // namespace qz::importer
