#pragma once

// The player profile as the running game keeps it: what slot holds which
// chapter, replacing the profile by a wanted one, and merging the player's
// progress (finished chapters, the finished game, every treasure and every
// relic of chapters 1 to 7) into it, with a notice when that unlocks an
// outfit. The profile is written to "profile.json" in the saves directory
// on every change.

#include "save/Profile.h"
#include "ui/Hud.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace qz::formats {
struct LocalText;
}
namespace qz::game {
class World;
}

namespace qz::app {

/// The outfit list's unlock conditions, in the outfit table's order.
inline constexpr int32_t kOutfitConditions[9] = {4, 3, 5, 7, 8, 9, 10, 11, 11};

/// What the profile updates use of main's state; references, none owned.
struct ProfileContext {
    const game::World* world = nullptr;     ///< its chapter and collected set
    Hud* hud = nullptr;                     ///< the notice of a newly unlocked outfit
    const formats::LocalText* text = nullptr;
    /// The saves directory (savesDir in the game); may throw.
    std::function<std::filesystem::path()> dir;
    /// Whether unlock condition `condition` holds for `profile` (the menus'
    /// test).
    std::function<bool(int32_t condition, const save::Profile& profile)> isUnlocked;
    /// Tells the menus the profile changed (their copy of it).
    std::function<void(const save::Profile& profile)> menuCopy;
    /// Receives the "qz-game: profile: ..." line of a failed write (the
    /// standard error stream when empty).
    std::function<void(const std::string& line)> log;
};

/// The held profile and its updates.
class ProfileStore {
public:
    ProfileStore(ProfileContext context, save::Profile held);

    /// The chapter slot `slot` holds, clamped to 0..8; the world's chapter
    /// when the slot cannot be read (bad name, missing or corrupt save
    /// without a usable backup).
    int32_t chapterOfSlot(const std::string& slot) const;
    /// Replaces the held profile by `wanted` and writes it, unless they are
    /// equal. A failed write is logged; the new values are kept.
    void setProfile(const save::Profile& wanted);
    /// Merges `chapterBits`, `finished` and the treasure and relic
    /// completeness of chapters 1 to 7 into the profile; writes it when it
    /// changed; shows LocalText 1083 for 6 s when more outfits unlock.
    void updateProfile(int32_t chapterBits, bool finished);

    const save::Profile& held() const { return held_; }
    ProfileContext& context() { return context_; }

private:
    int unlockedOutfits() const;
    void store(const save::Profile& profile);

    ProfileContext context_;
    save::Profile held_;
};

/// Whether every treasure (`first`) and every relic (`second`) of chapters
/// 1 to 7 is among `collected`; each test stops at the first chapter that
/// fails it.
std::pair<bool, bool> rewardsComplete(const std::set<int>& collected);

} // namespace qz::app
