#include "save/Profile.h"

#include "save/BoundedJson.h"
#include "save/SaveBody.h"
#include "save/SaveJson.h"
#include "save/SaveStorage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qz::save {
namespace {

void logLine(const ProfileLog& log, const std::string& line) {
    if (log) log(line);
    else std::fprintf(stderr, "%s\n", line.c_str());
}

/// Moves an unreadable profile out of the writer's way and says why.
void keepUnreadable(const std::filesystem::path& path, const std::string& reason, const ProfileLog& log) {
    std::filesystem::path bad = path;
    bad += ".bad";
    std::error_code error;
    std::filesystem::rename(path, bad, error);
    const std::string kept = error ? "it could not be kept as " + bad.string() + " (" + error.message() + ")"
                                   : "kept as " + bad.string();
    logLine(log, "qz-game: profile: " + path.string() + " is unreadable (" + reason + "); " + kept +
                     ", using the default profile");
}

} // namespace

nlohmann::json Profile::toJson() const {
    return {{"chapters", std::uint32_t(chapters)},
            {"finished", finished},
            {"outfit", outfit},
            {"relics", relics},
            {"treasures", treasures}};
}

void Profile::save(const std::filesystem::path& dir) const {
    writeFileAtomic(dir / kProfileFile, toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
}

Profile parseProfile(std::string_view text) {
    const nlohmann::json j = parseBoundedJson(text);
    Profile profile;
    if (const auto it = j.find("chapters"); it != j.end()) profile.chapters = readInt32(*it);
    profile.finished = j.value("finished", false);
    profile.treasures = j.value("treasures", false);
    profile.relics = j.value("relics", false);
    profile.outfit = j.value("outfit", std::string());
    if (!isValidOutfitName(profile.outfit)) profile.outfit.clear();
    return profile;
}

Profile readProfile(const std::filesystem::path& dir, const ProfileLog& log) {
    const std::filesystem::path path = dir / kProfileFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
            keepUnreadable(path, "cannot open it", log);
        return {};
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    try {
        return parseProfile(text);
    } catch (const std::exception& e) {
        keepUnreadable(path, e.what(), log);
        return {};
    }
}

} // namespace qz::save
