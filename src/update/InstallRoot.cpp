#include "update/InstallRoot.h"

#include "update/CrashPoint.h"
#include "update/DurableFile.h"
#include "update/Error.h"
#include "update/Version.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using detail::crashPoint;

constexpr unsigned kFileMode = 0644;
constexpr unsigned kExecutableMode = 0755;

/// The entries of an install root.
struct RootPaths {
    explicit RootPaths(const fs::path& root)
        : root(root), marker(root / kInstallMarkerName), current(root / "current"), previous(root / "previous"),
          staging(root / ".staging"), partial(root / ".partial"), journal(root / ".journal"), trash(root / ".trash") {}
    fs::path root, marker, current, previous, staging, partial, journal, trash;
};

void writeBytes(const fs::path& file, std::span<const char> bytes) { writeFile(file, bytes.data(), bytes.size(), kFileMode); }

/// True when one of the two directories lies inside the other or they are the same.
bool overlaps(const fs::path& root, const fs::path& dir) {
    const fs::path a = fs::weakly_canonical(fs::absolute(root));
    const fs::path b = fs::weakly_canonical(fs::absolute(dir));
    fs::path relative = a.lexically_relative(b);
    if (relative.empty() || *relative.begin() == "..") relative = b.lexically_relative(a);
    return !relative.empty() && *relative.begin() != "..";
}

void refuseOverlaps(const fs::path& root, const std::vector<fs::path>& protectedDirs) {
    for (const fs::path& dir : protectedDirs)
        if (!dir.empty() && overlaps(root, dir))
            throw Error("install root " + root.string() + " overlaps " + dir.string());
}

void prepareRoot(const RootPaths& paths) {
    if (fs::exists(paths.root) && !fs::exists(paths.marker) && !fs::is_empty(paths.root))
        throw Error(paths.root.string() + " is not empty and lacks " + std::string(kInstallMarkerName) +
                    "; refusing to touch it");
    fs::create_directories(paths.root);
    if (!fs::exists(paths.marker)) writeFile(paths.marker, kInstallMarkerText.data(), kInstallMarkerText.size(), kFileMode);
}

/// Downloads every file and assembles the complete release in ".staging".
void stage(const RootPaths& paths, const Manifest& manifest, std::span<const char> manifestBytes,
           std::span<const char> signatureBytes, const Transport& transport, const Log& log) {
    for (const FileEntry& entry : manifest.files) {
        if (log) log("downloading " + entry.path);
        const fs::path downloaded = paths.partial / entry.sha256;
        download(transport, entry, downloaded, entry.executable ? kExecutableMode : kFileMode, log);
        const fs::path placed = paths.staging / entry.path;
        fs::create_directories(placed.parent_path());
        fs::rename(downloaded, placed);
        crashPoint("stage: rename download");
    }
    writeBytes(paths.staging / kInstalledManifestName, manifestBytes);
    crashPoint("stage: write manifest");
    writeBytes(paths.staging / kInstalledSignatureName, signatureBytes);
    crashPoint("stage: write signature");
    fsyncDirectory(paths.staging);
    crashPoint("stage: sync staging");
}

void removeTrash(const RootPaths& paths) {
    fs::remove_all(paths.trash);
    crashPoint("remove trash");
}

/// Makes the complete ".staging" the current release; the old current
/// release, when there was one, is left in ".staging" and "previous" is gone.
void swapStagingIn(const RootPaths& paths) {
    if (fs::exists(paths.previous)) {
        fs::rename(paths.previous, paths.trash);
        crashPoint("swap: previous to trash");
        removeTrash(paths);
    }
    if (fs::exists(paths.current)) {
        exchangePaths(paths.staging, paths.current);
        crashPoint("swap: exchange staging and current");
    } else {
        fs::rename(paths.staging, paths.current);
        crashPoint("swap: staging to current");
    }
    fsyncDirectory(paths.root);
    crashPoint("swap: sync root");
}

/// Ends a swap: the journal goes, durably.
void dropJournal(const RootPaths& paths) {
    fs::remove(paths.journal);
    crashPoint("journal: remove");
    fsyncDirectory(paths.root);
    crashPoint("journal: sync root");
}

} // namespace

std::optional<std::string> versionMember(std::string_view json) {
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) return std::nullopt; // a parse error gives the "discarded" value
    const auto it = document.find("version");
    if (it == document.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string journalText(const std::string& version) { return nlohmann::json{{"version", version}}.dump(); }

std::optional<std::string> manifestVersion(const fs::path& releaseDir) {
    try {
        const fs::path file = releaseDir / kInstalledManifestName;
        if (!fs::is_regular_file(file)) return std::nullopt;
        const std::vector<char> bytes = readFile(file);
        return versionMember(std::string_view(bytes.data(), bytes.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> installedVersion(const fs::path& root) {
    if (root.empty()) return std::nullopt; // never "current" of the working directory
    return manifestVersion(root / "current");
}

std::string finishSwap(const fs::path& root, const std::string& version) {
    const RootPaths paths(root);
    removeTrash(paths);
    if (manifestVersion(paths.current) != version) {
        if (manifestVersion(paths.staging) != version) {
            fs::remove_all(paths.staging);
            crashPoint("abandon: remove staging");
            dropJournal(paths);
            return "abandoned interrupted update to " + version + " (staging incomplete)";
        }
        swapStagingIn(paths);
    }
    if (fs::exists(paths.staging)) {
        if (!fs::exists(paths.previous)) {
            fs::rename(paths.staging, paths.previous);
            crashPoint("swap: old current to previous");
        } else {
            fs::remove_all(paths.staging);
            crashPoint("swap: remove old current");
        }
    }
    dropJournal(paths);
    return "completed interrupted update to " + version;
}

std::string recoverInstallRoot(const fs::path& root) {
    const RootPaths paths(root);
    removeTrash(paths);
    if (fs::exists(paths.journal)) {
        std::string version;
        try {
            const std::vector<char> bytes = readFile(paths.journal);
            version = versionMember(std::string_view(bytes.data(), bytes.size())).value_or("");
        } catch (const Error&) {
            // unreadable: treated like a torn journal
        }
        if (!version.empty()) return finishSwap(root, version);
        fs::remove_all(paths.staging);
        fs::remove(paths.journal);
        return "removed unreadable update journal";
    }
    if (fs::exists(paths.staging)) {
        fs::remove_all(paths.staging);
        return "removed incomplete staging directory";
    }
    return "";
}

void installToRoot(const fs::path& root, const Manifest& manifest, std::span<const char> manifestBytes,
                   std::span<const char> signatureBytes, const Transport& transport,
                   const std::vector<fs::path>& protectedDirs, const Log& log) {
    if (root.empty()) throw Error("no install root");
    refuseOverlaps(root, protectedDirs);
    const RootPaths paths(root);
    prepareRoot(paths);
    const InstallLock lock(root);
    if (const std::string repaired = recoverInstallRoot(root); !repaired.empty() && log) log(repaired);
    if (const std::optional<std::string> installed = installedVersion(root);
        installed && compareVersions(manifest.version, *installed) <= 0)
        throw Error("rollback refused: " + manifest.version + " is not newer than installed " + *installed);

    try {
        fs::create_directories(paths.staging);
        fs::create_directories(paths.partial);
        stage(paths, manifest, manifestBytes, signatureBytes, transport, log);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(paths.staging, ignored);
        throw;
    }
    fs::remove_all(paths.partial);
    crashPoint("remove partial");
    const std::string journal = journalText(manifest.version);
    writeFile(paths.journal, journal.data(), journal.size(), kFileMode);
    crashPoint("write journal");
    fsyncDirectory(paths.root);
    crashPoint("sync root after journal");
    if (log) log("swapping in " + manifest.version);
    finishSwap(root, manifest.version);
}

} // namespace qz::update
