#include "importer/Output.h"

#include "importer/Text.h"

#include "base/AtomicWrite.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace qz::importer {
namespace {

/// The value of the environment variable `name` when it is set and not empty.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

void writeOutput(const std::filesystem::path& out, const std::filesystem::path& gameDir, std::span<const uint8_t> bytes) {
    if (isWithin(out, gameDir)) throw std::runtime_error("refusing to write inside the game directory: " + out.string());
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
    try {
        AtomicFile file(out);
        file.write(bytes);
        file.commit();
    } catch (const std::runtime_error&) {
        throw std::runtime_error("write failed: " + out.string());
    }
}

std::filesystem::path defaultManifestPath(const nlohmann::json& manifest) {
    std::filesystem::path data = environment("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = environment("HOME");
        if (home.empty()) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
        data = std::filesystem::path(home) / ".local/share";
    }
    const nlohmann::json& exe = manifest.at("exe");
    const std::string name = exe.contains("sha256") ? exe.at("sha256").get<std::string>().substr(0, 16) : "unknown-exe";
    return data / "quillmoor" / "manifests" / (name + ".json");
}

} // namespace qz::importer
