#include "update/Manifest.h"

#include "base/JsonMember.h"
#include "update/Error.h"
#include "update/Version.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>

namespace qz::update {
namespace {

using Json = nlohmann::json;

constexpr size_t kMaxPathBytes = 255;

[[noreturn]] void badPath(const std::string& path) { throw Error("manifest: bad path '" + path + "'"); }

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The extensions of the game's own data files (archive parts aside).
const std::set<std::string>& gameDataExtensions() {
    static const std::set<std::string> extensions = {".big", ".dll", ".drm", ".exe", ".fsb", ".mul"};
    return extensions;
}

bool looksLikeGameData(const std::string& path) {
    const std::string lower = asciiLower(path);
    const size_t slash = lower.rfind('/');
    const std::string name = slash == std::string::npos ? lower : lower.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (extension.size() == 4 && std::all_of(extension.begin() + 1, extension.end(), isDigit)) return true;
    if (gameDataExtensions().count(extension) != 0) return true;
    return (name.size() >= 7 && name.starts_with("bigfile")) || name.starts_with("patch.");
}

bool isLowerHex(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); });
}

/// A string member that may be absent (empty) but not of another type.
std::string optionalString(const Json& object, const char* key) {
    const Json* member = findMember(object, key);
    return member ? member->get<std::string>() : std::string();
}

FileEntry readEntry(const Json& item) {
    FileEntry entry;
    entry.path = item.at("path").get<std::string>();
    const Json& size = item.at("size");
    if (!size.is_number()) size.get<uint64_t>(); // the library's own type error
    entry.sha256 = item.at("sha256").get<std::string>();
    entry.url = item.at("url").get<std::string>();
    const Json* executable = findMember(item, "executable");
    entry.executable = executable && executable->get<bool>();

    validatePath(entry.path);
    requireHttps(entry.url);
    if (!isLowerHex(entry.sha256)) throw Error("manifest: bad sha256 for " + entry.path);
    if (!size.is_number_unsigned()) throw Error("manifest: bad size for " + entry.path);
    entry.size = size.get<uint64_t>();
    return entry;
}

Manifest readManifest(const Json& document) {
    Manifest manifest;
    manifest.version = document.at("version").get<std::string>();
    manifest.channel = document.at("channel").get<std::string>();
    manifest.changelog = optionalString(document, "changelog");
    manifest.minVersion = optionalString(document, "min_version");
    parseVersion(manifest.version);
    if (!manifest.minVersion.empty()) parseVersion(manifest.minVersion);
    if (manifest.channel.empty()) throw Error("manifest: empty channel");

    std::set<std::string> seen;
    // An array gives its elements, an object its member values, null nothing
    // and any other value itself, which then fails as not an object.
    for (const Json& item : document.at("files")) {
        FileEntry entry = readEntry(item);
        if (!seen.insert(entry.path).second) throw Error("manifest: duplicate path " + entry.path);
        manifest.files.push_back(std::move(entry));
    }
    if (manifest.files.empty()) throw Error("manifest: no files");
    return manifest;
}

} // namespace

Manifest parseManifest(std::string_view bytes) {
    if (bytes.size() > kMaxManifestBytes) throw Error("manifest too large");
    try {
        return readManifest(Json::parse(bytes));
    } catch (const Json::exception& e) {
        throw Error(std::string("manifest: ") + e.what());
    }
}

void validatePath(const std::string& path) {
    if (path.empty() || path.size() > kMaxPathBytes || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        badPath(path);
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view part = std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") badPath(path);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (path == kInstalledManifestName || path == kInstalledSignatureName)
        throw Error("manifest: reserved path '" + path + "'");
    if (looksLikeGameData(path)) throw Error("manifest: refusing game-data-like path '" + path + "'");
}

void requireHttps(const std::string& url) {
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F;
    });
    if (url.size() <= 8 || !url.starts_with("https://") || !clean) throw Error("not an https URL: '" + url + "'");
}

} // namespace qz::update
