#include "importer/GameExe.h"

#include "importer/FileHash.h"
#include "importer/FileKind.h"
#include "importer/PeInfo.h"
#include "importer/Text.h"

#include <limits>

namespace qz::importer {
namespace {

nlohmann::json versionObject(const PeInfo& info) {
    nlohmann::json version = nlohmann::json::object();
    if (info.fileVersion) version["fixed_file_version"] = *info.fileVersion;
    if (info.productVersion) version["fixed_product_version"] = *info.productVersion;
    for (const auto& [key, value] : info.strings) version[key] = value;
    return version.empty() ? nlohmann::json() : version;
}

} // namespace

std::string buildLabel(std::string_view sha256, std::span<const KnownBuild> table) {
    if (sha256.size() == 64)
        for (const KnownBuild& row : table)
            if (row.sha256 == sha256) return std::string(row.label);
    return "unknown";
}

std::string machineName(uint16_t machine) {
    switch (machine) {
    case 0x014C: return "i386";
    case 0x01C0: return "arm";
    case 0x8664: return "amd64";
    case 0xAA64: return "arm64";
    default: return hex32(machine);
    }
}

GameExe identifyGameExe(const std::filesystem::path& gameDir, std::span<const KnownBuild> table) {
    GameExe exe;
    exe.object = {{"path", std::string(kGameExeName)}};
    const std::filesystem::path path = gameDir / kGameExeName;
    if (!std::filesystem::exists(path)) {
        exe.object["error"] = "crd.exe missing";
        return exe;
    }
    exe.bytes = readHead(path, std::numeric_limits<uint64_t>::max());
    const std::string sha256 = hashFile(path).sha256;
    exe.object["sha256"] = sha256;
    exe.object["size"] = uint64_t(exe.bytes.size());
    exe.object["build"] = buildLabel(sha256, table);

    const std::optional<PeInfo> info = readPeInfo(exe.bytes);
    if (!info) {
        exe.object["error"] = "not a PE image";
        return exe;
    }
    exe.object["pe"] = {{"machine", machineName(info->machine)},
                        {"timestamp", info->timeStamp},
                        {"timestamp_utc", utcTimestamp(info->timeStamp)}};
    exe.object["version_resource"] = versionObject(*info);
    return exe;
}

} // namespace qz::importer
