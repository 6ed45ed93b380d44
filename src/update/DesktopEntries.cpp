#include "update/DesktopEntries.h"

#include "update/CrashPoint.h"
#include "update/DurableFile.h"
#include "update/Error.h"

#include <cctype>
#include <system_error>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using detail::crashPoint;

constexpr std::string_view kVersionKey = "X-AppImage-Version=";

std::vector<std::string> splitLines(std::string_view content) {
    std::vector<std::string> lines;
    while (!content.empty()) {
        const size_t newline = content.find('\n');
        lines.emplace_back(content.substr(0, newline));
        if (newline == std::string_view::npos) break;
        content.remove_prefix(newline + 1);
    }
    return lines;
}

bool endsPath(const std::string& line, size_t end) {
    return end == line.size() || line[end] == '\t' || line[end] == ' ' || line[end] == '"' || line[end] == '\'';
}

/// Replaces each delimited occurrence of the old paths in an Exec= or
/// TryExec= line; true when anything changed.
bool rewriteLine(std::string& line, const std::vector<std::string>& oldPaths, const std::string& newPath) {
    if (!line.starts_with("Exec=") && !line.starts_with("TryExec=")) return false;
    bool changed = false;
    for (const std::string& old : oldPaths) {
        if (old.empty()) continue;
        size_t from = 0;
        while (true) {
            const size_t at = line.find(old, from);
            if (at == std::string::npos) break;
            if (endsPath(line, at + old.size())) {
                line.replace(at, old.size(), newPath);
                changed = true;
                from = at + newPath.size();
            } else {
                from = at + old.size();
            }
        }
    }
    return changed;
}

/// The entry's content as text; a file that cannot be read has none.
std::string readEntry(const fs::path& file) {
    try {
        const std::vector<char> bytes = readFile(file);
        return std::string(bytes.begin(), bytes.end());
    } catch (const Error&) {
        return {};
    }
}

} // namespace

std::string toLower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<std::string> rewriteDesktopEntry(std::string_view content, const std::vector<std::string>& oldPaths,
                                               const std::string& newPath, const std::string& version) {
    std::vector<std::string> lines = splitLines(content);
    bool changed = false;
    for (std::string& line : lines) changed = rewriteLine(line, oldPaths, newPath) || changed;
    if (!changed) return std::nullopt;
    std::string text;
    for (const std::string& line : lines) {
        if (!version.empty() && line.starts_with(kVersionKey)) text += std::string(kVersionKey) + version;
        else text += line;
        text += '\n';
    }
    return text;
}

std::string renamedEntry(const std::string& fileName, const std::string& oldStem, const std::string& newStem) {
    if (oldStem.empty()) return fileName;
    const size_t at = toLower(fileName).find(oldStem);
    if (at == std::string::npos) return fileName;
    const std::string replaced = fileName.substr(at, oldStem.size());
    std::string renamed = fileName;
    renamed.replace(at, oldStem.size(), replaced == toLower(replaced) ? toLower(newStem) : newStem);
    return renamed;
}

void updateDesktopEntries(const fs::path& applicationsDir, const std::vector<fs::path>& oldPaths, const fs::path& newPath,
                          const std::string& version) {
    std::error_code ec;
    if (applicationsDir.empty() || !fs::is_directory(applicationsDir, ec)) return;
    std::vector<std::string> oldTexts;
    for (const fs::path& old : oldPaths) oldTexts.push_back(old.string());
    const std::string oldStem = oldPaths.empty() ? std::string() : toLower(oldPaths.back().stem().string());
    const std::string newStem = newPath.stem().string();

    // The entries are listed before any is rewritten, so that a renamed
    // entry is never visited twice.
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(applicationsDir))
        if (entry.path().extension() == ".desktop" && entry.is_regular_file()) entries.push_back(entry.path());
    for (const fs::path& file : entries) {
        const std::optional<std::string> content = rewriteDesktopEntry(readEntry(file), oldTexts, newPath.string(), version);
        if (!content) continue;
        const std::string oldName = file.filename().string();
        const std::string newName = renamedEntry(oldName, oldStem, newStem);
        const fs::path temporary = applicationsDir / ("." + newName + ".tmp");
        const auto mode = unsigned(fs::status(file).permissions() & fs::perms::mask);
        writeFile(temporary, content->data(), content->size(), mode);
        crashPoint("desktop entry: write");
        fs::rename(temporary, applicationsDir / newName);
        crashPoint("desktop entry: rename");
        if (newName != oldName) {
            fs::remove(file);
            crashPoint("desktop entry: remove old name");
        }
    }
    fsyncDirectory(applicationsDir);
    crashPoint("desktop entry: sync");
}

} // namespace qz::update
