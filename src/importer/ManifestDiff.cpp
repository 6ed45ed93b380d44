#include "importer/ManifestDiff.h"

#include "base/JsonMember.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <stdexcept>
#include <utility>

namespace qz::importer {
namespace {

using json = nlohmann::json;
using RecordMap = std::map<std::string, const json*>;

/// The member `key` of `object` without copying it; null when absent. Like
/// value(), fails with the library's type error for anything but an object.
const json& member(const json& object, const char* key) {
    static const json kAbsent;
    if (!object.is_object())
        throw json::type_error::create(306, std::string("cannot use value() with ") + object.type_name(), &object);
    const json* found = findMember(object, key);
    return found ? *found : kAbsent;
}

/// Path -> file object; a later object of the same path replaces an earlier one.
std::map<std::string, const json*> fileMap(const json& manifest) {
    std::map<std::string, const json*> files;
    for (const json& file : member(manifest, "files"))
        files[file.value("path", std::string())] = &file;
    return files;
}

/// Records by key; records sharing a key get "#1", "#2", ... in their
/// order, so they pair up between two manifests by position.
RecordMap recordMap(const json* archive) {
    RecordMap records;
    if (!archive) return records;
    std::map<std::string, uint64_t> nextSuffix;
    for (const json& record : member(*archive, "records")) {
        const std::string base = recordKey(record);
        std::string key = base;
        if (records.contains(key)) {
            // Numbers below the stored one are taken already, so probing
            // from it finds the smallest free one.
            uint64_t& suffix = nextSuffix[base];
            do {
                key = base + "#" + std::to_string(++suffix);
            } while (records.contains(key));
        }
        records.emplace(std::move(key), &record);
    }
    return records;
}

json fileState(const json& file) {
    return {{"sha256", file.value("sha256", std::string())}, {"size", file.value("size", uint64_t(0))}};
}

json diffFiles(const json& a, const json& b, uint64_t& differences) {
    const auto fa = fileMap(a);
    const auto fb = fileMap(b);
    json added = json::array(), removed = json::array(), changed = json::array();
    for (const auto& [path, file] : fb)
        if (!fa.contains(path)) added.push_back(path);
    for (const auto& [path, file] : fa) {
        const auto other = fb.find(path);
        if (other == fb.end()) {
            removed.push_back(path);
            continue;
        }
        const json stateA = fileState(*file);
        const json stateB = fileState(*other->second);
        if (stateA["size"] != stateB["size"] || stateA["sha256"] != stateB["sha256"])
            changed.push_back({{"a", stateA}, {"b", stateB}, {"path", path}});
    }
    differences += added.size() + removed.size() + changed.size();
    return {{"added", std::move(added)}, {"changed", std::move(changed)}, {"removed", std::move(removed)}};
}

json diffRecords(const json* archiveA, const json* archiveB, uint64_t& differences) {
    static constexpr std::array<const char*, 5> kFields = {"size", "part", "offset", "kind", "error"};
    const RecordMap ra = recordMap(archiveA);
    const RecordMap rb = recordMap(archiveB);
    json added = json::array(), removed = json::array(), changed = json::array();
    for (const auto& [key, record] : rb)
        if (!ra.contains(key)) added.push_back(recordLabel(key, *record));
    for (const auto& [key, record] : ra) {
        const auto other = rb.find(key);
        if (other == rb.end()) {
            removed.push_back(recordLabel(key, *record));
            continue;
        }
        json fields = json::array();
        for (const char* field : kFields)
            if (record->value(field, json()) != other->second->value(field, json())) fields.push_back(field);
        if (!fields.empty()) changed.push_back({{"fields", std::move(fields)}, {"record", recordLabel(key, *record)}});
    }
    differences += added.size() + removed.size() + changed.size();
    return {{"added", std::move(added)}, {"changed", std::move(changed)}, {"removed", std::move(removed)}};
}

json diffArchives(const json& a, const json& b, uint64_t& differences) {
    std::map<std::string, std::pair<const json*, const json*>> archives;
    for (const json& archive : member(a, "archives"))
        archives[archive.value("name", std::string())].first = &archive;
    for (const json& archive : member(b, "archives"))
        archives[archive.value("name", std::string())].second = &archive;
    if (archives.empty()) return nullptr;
    json records = json::object();
    for (const auto& [name, pair] : archives) records[name] = diffRecords(pair.first, pair.second, differences);
    return records;
}

std::string exeDigest(const json& manifest) {
    const json& exe = member(manifest, "exe");
    return manifest.contains("exe") ? exe.value("sha256", std::string()) : std::string();
}

} // namespace

json readJsonFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return json::parse(in);
}

std::string recordKey(const json& record) {
    return record.value("hash", std::string()) + "/" + record.value("spec_mask", std::string());
}

std::string recordLabel(const std::string& key, const json& record) {
    if (!record.contains("name")) return key;
    return key + " " + record.at("name").get<std::string>();
}

json diffManifests(const json& a, const json& b) {
    uint64_t fileDifferences = 0;
    uint64_t recordDifferences = 0;
    json result = json::object();
    result["files"] = diffFiles(a, b, fileDifferences);
    result["records"] = diffArchives(a, b, recordDifferences);
    const std::string exeA = exeDigest(a);
    const std::string exeB = exeDigest(b);
    if (exeA != exeB) result["exe"] = {{"a", exeA}, {"b", exeB}};
    result["identical"] = fileDifferences == 0 && recordDifferences == 0 && exeA == exeB;
    return result;
}

} // namespace qz::importer
