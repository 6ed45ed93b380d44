#pragma once

// The run-time records of placed intros the World keeps beside the units:
// the "cinematic_object" intros with the cinematic each plays and the chapter
// start units its script names, and the intros woken from dormancy.
//
// Reads: nothing of the other parts (the World hands in the units' cinematic
// records). Changes: its own state only; entries are never removed.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// The cinematic objects and the woken intros of one World.
class Intros {
public:
    /// A placed "cinematic_object": the cinematic it plays and the chapter
    /// start units its script names.
    struct CinematicObject {
        std::string cinematic;
        std::vector<std::string> identifiers;
        friend bool operator==(const CinematicObject&, const CinematicObject&) = default;
    };

    /// The cinematic object of `uid`; null when none. Valid until the next change.
    const CinematicObject* cinematicObject(int uid) const {
        const auto found = cinematicObjects_.find(uid);
        return found == cinematicObjects_.end() ? nullptr : &found->second;
    }
    /// Puts `object` in as the cinematic object of `uid`, replacing an entry.
    void setCinematicObject(int uid, CinematicObject object) {
        cinematicObjects_.insert_or_assign(uid, std::move(object));
    }
    /// Merges a loaded unit's records: each uid's identifiers, then each
    /// uid's cinematic name, into its entry (made when missing).
    void mergeCinematicObjects(const std::map<int32_t, std::vector<std::string>>& identifiers,
                               const std::map<int32_t, std::string>& names) {
        for (const auto& [uid, ids] : identifiers) cinematicObjects_[uid].identifiers = ids;
        for (const auto& [uid, name] : names) cinematicObjects_[uid].cinematic = name;
    }

    /// Intro `uid` was woken from dormancy.
    bool awakened(std::int32_t uid) const {
        return std::find(awakenedIntros_.begin(), awakenedIntros_.end(), uid) != awakenedIntros_.end();
    }
    /// Wakes intro `uid` from dormancy (appended after those woken before).
    void wake(std::int32_t uid) { awakenedIntros_.push_back(uid); }

private:
    std::map<int, CinematicObject> cinematicObjects_;
    std::vector<std::int32_t> awakenedIntros_;
};

} // namespace qz::game
