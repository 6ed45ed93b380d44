#include "launcher/ScanSummary.h"

#include "base/JsonMember.h"
#include "launcher/Text.h"

#include <QStringList>

#include <stdexcept>
#include <string>

namespace qz::launcher {
namespace {

using nlohmann::json;

[[noreturn]] void wrongType(const std::string& where, const char* kind) {
    throw std::runtime_error("install manifest: " + where + " is not " + kind);
}

std::string memberPath(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }

std::string stringAt(const json& object, const char* key, const char* fallback, const std::string& where) {
    const json* value = findMember(object, key);
    if (!value) return fallback;
    if (!value->is_string()) wrongType(memberPath(where, key), "a string");
    return value->get<std::string>();
}

/// An object member that must be an object when present; an empty object
/// when absent.
const json& objectAt(const json& object, const char* key, const std::string& where) {
    static const json kEmpty = json::object();
    const json* value = findMember(object, key);
    if (!value) return kEmpty;
    if (!value->is_object()) wrongType(memberPath(where, key), "an object");
    return *value;
}

const json& arrayAt(const json& object, const char* key, const std::string& where) {
    static const json kEmpty = json::array();
    const json* value = findMember(object, key);
    if (!value) return kEmpty;
    if (!value->is_array()) wrongType(memberPath(where, key), "an array");
    return *value;
}

/// An integer member, 0 when absent.
json integerAt(const json& object, const char* key, const std::string& where) {
    const json* value = findMember(object, key);
    if (!value) return 0;
    if (!value->is_number_integer()) wrongType(memberPath(where, key), "an integer");
    return *value;
}

double numberAt(const json& object, const char* key, const std::string& where) {
    const json* value = findMember(object, key);
    if (!value) return 0.0;
    if (!value->is_number()) wrongType(memberPath(where, key), "a number");
    return value->get<double>();
}

QString integerText(const json& value) { return qs(value.dump()); }

bool isPositive(const json& value) {
    return value.is_number_unsigned() ? value.get<uint64_t>() > 0 : value.get<int64_t>() > 0;
}

bool isZero(const json& value) { return value.is_number_unsigned() ? value.get<uint64_t>() == 0 : value.get<int64_t>() == 0; }

QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

QString countText(const json& array) { return QString::number(qulonglong(array.size())); }

/// `missing_parts` is a problem unless it is null or an empty array or object.
bool hasMissingParts(const json& value) {
    if (value.is_null()) return false;
    if (value.is_array() || value.is_object()) return !value.empty();
    return true;
}

/// The three lists a summary is made of, in the order entries are added.
struct Findings {
    QStringList details;
    QStringList problems;
    QStringList warnings;
};

void addExecutable(const json& manifest, Findings& out) {
    const json& exe = objectAt(manifest, "exe", "");
    if (findMember(exe, "error")) {
        out.problems << "crd.exe: " + qs(stringAt(exe, "error", "", "exe"));
        return;
    }
    const std::string build = stringAt(exe, "build", "unknown", "exe");
    out.details << "Detected build: " + qs(build);
    out.details << "crd.exe sha256: " + qs(stringAt(exe, "sha256", "", "exe"));
    if (const json* version = findMember(exe, "version_resource"); version && version->is_object())
        out.details << "File version: " + qs(stringAt(*version, "fixed_file_version", "?", "exe.version_resource"));
    if (findMember(exe, "pe"))
        out.details << "PE timestamp: " + qs(stringAt(objectAt(exe, "pe", "exe"), "timestamp_utc", "?", "exe.pe"));
    if (build == "unknown") out.problems << "crd.exe is not a known build (unsupported edition?)";
}

void addArchive(const json& archive, const std::string& where, Findings& out) {
    if (!archive.is_object()) wrongType(where, "an object");
    const QString name = qs(stringAt(archive, "name", "?", where));
    if (findMember(archive, "error")) {
        out.problems << name + ": " + qs(stringAt(archive, "error", "", where));
        return;
    }
    const json recordErrors = integerAt(archive, "record_errors", where);
    out.details << name + ": " + integerText(integerAt(archive, "record_count", where)) + " records in " +
                       countText(arrayAt(archive, "parts", where)) + " parts, " + integerText(recordErrors) +
                       " record errors, names " + oneDecimal(numberAt(archive, "name_coverage_pct", where)) + "%";
    if (const json* missing = findMember(archive, "missing_parts"); missing && hasMissingParts(*missing))
        out.problems << name + ": missing parts " + qs(missing->dump(-1, ' ', false, json::error_handler_t::replace));
    if (isPositive(recordErrors)) out.problems << name + ": record errors";
}

void addHashDatabase(const json& database, const std::string& where, Findings& out) {
    if (!database.is_object()) wrongType(where, "an object");
    const QString file = qs(stringAt(database, "file", "", where));
    if (findMember(database, "error")) {
        out.problems << file + ": " + qs(stringAt(database, "error", "", where));
        return;
    }
    const std::string summaryWhere = where + ".summary";
    const json& summary = objectAt(database, "summary", where);
    const json ok = integerAt(summary, "ok", summaryWhere);
    const json mismatch = integerAt(summary, "mismatch", summaryWhere);
    const json missing = integerAt(summary, "missing", summaryWhere);
    out.details << "GOG hashdb " + file + ": " + integerText(ok) + " ok, " + integerText(mismatch) + " mismatch, " +
                       integerText(missing) + " missing";
    if (!isZero(mismatch)) out.problems << "GOG hashdb: files differ from the GOG release";
    const json& entries = arrayAt(database, "entries", where);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string entryWhere = where + ".entries[" + std::to_string(i) + "]";
        if (!entries[i].is_object()) wrongType(entryWhere, "an object");
        if (stringAt(entries[i], "status", "", entryWhere) == "missing")
            out.warnings << "GOG hashdb lists a file that is absent: " + qs(stringAt(entries[i], "path", "", entryWhere));
    }
    if (isZero(ok) && isZero(mismatch)) out.details << "  (file hashes not checked; enable \"Hash every file\")";
}

QString verdict(const Findings& found) {
    QString text = found.problems.isEmpty() ? QString("VALIDATION: OK")
                                            : "VALIDATION: PROBLEMS\n  - " + found.problems.join("\n  - ");
    if (!found.warnings.isEmpty()) text += "\nWarnings:\n  - " + found.warnings.join("\n  - ");
    return text;
}

} // namespace

QString scanSummary(const json& manifest, bool& validated) {
    validated = false;
    if (!manifest.is_object()) throw std::runtime_error("install manifest: the document is not an object");
    Findings found;
    found.details << "Game directory: " + qs(stringAt(manifest, "game_dir", "", ""));
    addExecutable(manifest, found);
    found.details << "Files: " + countText(arrayAt(manifest, "files", ""));
    const json& archives = arrayAt(manifest, "archives", "");
    for (size_t i = 0; i < archives.size(); ++i) addArchive(archives[i], "archives[" + std::to_string(i) + "]", found);
    const json& databases = arrayAt(manifest, "gog_hashdb", "");
    for (size_t i = 0; i < databases.size(); ++i)
        addHashDatabase(databases[i], "gog_hashdb[" + std::to_string(i) + "]", found);
    if (findMember(manifest, "runtime_seconds"))
        found.details << "Scan time: " +
                             oneDecimal(numberAt(objectAt(manifest, "runtime_seconds", ""), "total", "runtime_seconds")) +
                             " s";
    validated = found.problems.isEmpty();
    return (QStringList{verdict(found)} + found.details).join("\n");
}

} // namespace qz::launcher
