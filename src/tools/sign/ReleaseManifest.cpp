#include "tools/sign/ReleaseManifest.h"

#include "update/DurableFile.h"
#include "update/Manifest.h"
#include "update/Sodium.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <vector>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

/// The release files, relative to `dir`, sorted component by component.
std::vector<fs::path> releaseFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path().lexically_relative(dir));
    std::sort(files.begin(), files.end()); // path order compares component by component
    return files;
}

std::string sha256Of(const std::vector<char>& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

Json fileRecord(const fs::path& dir, const fs::path& relative, const std::string& baseUrl) {
    const fs::path file = dir / relative;
    std::vector<char> bytes = update::readFile(file);
    Json record;
    record["path"] = relative.generic_string();
    if ((fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none) record["executable"] = true;
    record["sha256"] = sha256Of(bytes);
    record["size"] = uint64_t(bytes.size());
    record["url"] = baseUrl + relative.generic_string();
    return record;
}

} // namespace

std::string buildManifest(const fs::path& dir, const ManifestOptions& options) {
    std::string baseUrl = options.baseUrl;
    if (!baseUrl.ends_with('/')) baseUrl += '/';
    const std::vector<fs::path> files = releaseFiles(dir);
    update::ensureSodium();
    Json records = Json::array();
    for (const fs::path& relative : files) records.push_back(fileRecord(dir, relative, baseUrl));

    std::string changelog;
    if (!options.changelogFile.empty()) {
        const std::vector<char> bytes = update::readFile(options.changelogFile);
        changelog.assign(bytes.begin(), bytes.end());
    }
    Json manifest;
    manifest["version"] = options.version;
    manifest["channel"] = options.channel;
    manifest["min_version"] = options.minVersion;
    manifest["changelog"] = changelog;
    manifest["files"] = std::move(records);
    const std::string text = manifest.dump(2) + "\n";
    update::parseManifest(text);
    return text;
}

} // namespace qz::tools::sign
