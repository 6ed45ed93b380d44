#pragma once

// The player profile: what outlives any save slot. Stored as
// "profile.json" in the saves directory, one compact JSON object with the
// keys "chapters", "finished", "outfit", "relics" and "treasures".

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qz::save {

/// The profile's file name inside the saves directory.
inline constexpr std::string_view kProfileFile = "profile.json";

struct Profile {
    std::int32_t chapters = 0; ///< bit set of chapters, merged in by the front end
    bool finished = false;     ///< the game has been finished
    bool treasures = false;    ///< the front end's treasures condition held
    bool relics = false;       ///< the front end's relics condition held
    std::string outfit;        ///< chosen outfit, empty for the default

    /// Replaces `dir`/"profile.json" with `toJson()` written compactly,
    /// through writeFileAtomic (the previous file becomes its ".bak").
    /// Lets every exception through.
    void save(const std::filesystem::path& dir) const;

    /// The file's object; "chapters" is the bit set's 32 bits as unsigned.
    nlohmann::json toJson() const;

    friend bool operator==(const Profile&, const Profile&) = default;
};

/// The profile of a profile file's text: strict JSON, one object; each key
/// absent gives its default, a present one must have its own type
/// ("chapters" a number or boolean, keeping its low 32 bits). An outfit
/// that is not a valid outfit name reads as empty. Throws the JSON
/// library's errors (or SaveError for nesting too deep).
Profile parseProfile(std::string_view text);

/// Receives the one line readProfile logs.
using ProfileLog = std::function<void(const std::string& line)>;

/// The profile of `dir`/"profile.json"; never fails. A missing file is the
/// default profile. An unreadable one is the default too, but it is not
/// left to be lost at the next changes: it is renamed to
/// "profile.json.bad" and `log` is told the reason in one line ("qz-game:
/// profile: ..."). The default log writes the line to the standard error
/// stream.
Profile readProfile(const std::filesystem::path& dir, const ProfileLog& log = {});

} // namespace qz::save
