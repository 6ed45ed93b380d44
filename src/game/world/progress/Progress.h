#pragma once

// The player's progress through the game: the pickups collected and the
// found counters, the born objects, the chapter, the treasure-hunt flag,
// the reveal trail of the map, the scripts' autosave requests, the
// checkpoint last reached, and the checkpoint snapshot the World holds with
// its requests (take one at the end of the tick, restore it at the start of
// the next).
//
// Reads (handed in by the World's tick): the loaded units (checkpoint
// markers, rewards, weapon pickups), the script objects a checkpoint event
// names, the script runtime's player events, the enemies (dead ones drop
// their weapons), the weapon tuning, the player's position.
// Changes: its own state; the enemies' record of the dead at a new
// checkpoint; through PickupPlayer the player's pickup clip, his weapons'
// reserve and his health (a treasure heals). The snapshot itself is
// composed by the World from every part's saved state (World::snapshot);
// this part holds it and keeps its own share ("collected", "born", "found").

#include "game/ai/Enemies.h"
#include "game/world/progress/Checkpoint.h"
#include "game/world/progress/Finds.h"
#include "game/world/progress/ProgressViews.h"
#include "game/world/progress/Script.h"
#include "game/world/unit/UnitData.h"
#include "game/world/units/LoadedUnit.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// The World's game progress and checkpoint snapshot; one per World.
class Progress {
public:
    // --- What the player found ---
    /// Uids of collected pickups (and of the uber blasts' spent keys).
    const std::set<int>& collected() const { return finds_.collected; }
    /// Uids of objects born during play.
    const std::set<int>& born() const { return finds_.born; }
    /// Found relics, treasures and health packs, by reward kind 0, 1, 2 (counts).
    const std::array<int, 3>& found() const { return finds_.found; }
    /// The health packs the player carries: the found count of kind 2.
    int healthPacks() const { return finds_.found[2]; }
    /// The collected, born and found state together (what a snapshot keeps).
    const Finds& finds() const { return finds_; }
    /// The rewards picked up this tick, in order (the pickup step empties it).
    const std::vector<UnitData::Reward>& pickups() const { return pickups_; }

    // --- Where the game stands ---
    /// The chapter played, 0..8.
    int chapter() const { return chapter_; }
    /// The game is the treasure hunt (the front end's choice).
    bool treasureHunt() const { return treasureHunt_; }
    /// Per unit name the player's visited positions in unit space, at least
    /// 1000 units apart, in the order first reached (recordReveal).
    const std::map<std::string, std::vector<glm::vec3>>& reveal() const { return reveal_; }
    /// The scripts' autosave requests so far, a count.
    int autosaveCount() const { return autosaveCount_; }

    // --- The checkpoint and its snapshot ---
    /// The checkpoint reached last; when set, restoring the snapshot enters
    /// this unit at this intro. Empty: none reached since the chapter start.
    const std::optional<Checkpoint>& restart() const { return restart_; }
    /// The offset (game units, world) the checkpoint's unit had when the
    /// checkpoint was last reached, while no unit was entered since (the
    /// offsets change only then). Empty when not known.
    const std::optional<glm::vec3>& restartOffset() const { return restartOffset_; }
    /// A unit was entered: the loaded units' offsets are new, so the kept
    /// offset of the checkpoint's unit no longer holds.
    void forgetRestartOffset() { restartOffset_.reset(); }
    /// The checkpoint snapshot (World::snapshot), null for none.
    const nlohmann::json& heldSnapshot() const { return heldSnapshot_; }
    /// A snapshot is to be taken at the end of the tick.
    bool snapshotWanted() const { return snapshotWanted_; }
    /// The end of the tick takes a snapshot (when the player is alive):
    /// one was asked for, or none is held.
    bool snapshotDue() const { return snapshotWanted_ || heldSnapshot_.is_null(); }
    /// The next tick first restores the held snapshot.
    bool restorePending() const { return restorePending_; }
    /// The checkpoint restores so far, a count.
    int restoreCount() const { return restoreCount_; }

    // --- The steps of the tick ---
    /// The scripts' player events of the last script step, in order: an
    /// autosave request (kind 12) counts one; a checkpoint at an object
    /// (kind 9) makes the object's unit and uid the checkpoint and asks for a
    /// snapshot; wetting and drying (kind 13) are the water's. Then the
    /// checkpoint markers within 250 units horizontally and 400 vertically of
    /// the player, in unit and marker order: each one not the current
    /// checkpoint becomes it and asks for a snapshot. A new checkpoint makes
    /// `enemies` record their dead. Every checkpoint reached keeps its
    /// unit's offset when that unit is loaded (restartOffset).
    void applyScriptPlayerEvents(std::span<const ScriptPlayerEvent> events, const CheckpointView& view,
                                 ai::Enemies& enemies);
    /// Empties the pickups of the last tick; on an interact press, takes the
    /// nearest reward or weapon in reach (200 units horizontally, 250
    /// vertically): the player turns to it with the pickup clip, its uid is
    /// collected; a weapon fills the reserve, a reward counts as found, is
    /// listed in pickups(), asks for a snapshot when a checkpoint is set and
    /// it is no health pack, and a treasure heals.
    void tickPickups(bool interactPressed, const PickupView& view, PickupPlayer player, const PickupHost& host);
    /// Appends `playerPosition` (world units) in the space of `units[current]`
    /// to that unit's reveal list when no point of the list lies within 1000
    /// units; nothing when `current` is no loaded unit.
    void recordReveal(std::span<const LoadedUnit> units, std::size_t current, glm::vec3 playerPosition);

    // --- Operations ---
    /// Adds `uid` to the collected set (an uber blast spends its key so).
    void collect(int uid) { finds_.collected.insert(uid); }
    /// The heal action uses one of the health packs carried.
    void takeHealthPack() { finds_.found[2] -= 1; }
    /// A new game: nothing collected, nothing found (the health packs
    /// carried included); the born set stays.
    void forgetFinds();
    /// The treasure hunt takes over another game's collected pickups and
    /// found counters (its autosave's); the born set stays.
    void adoptFinds(std::set<int> collected, const std::array<int, 3>& found);
    /// Marks the game as the treasure hunt or not.
    void setTreasureHunt(bool treasureHunt) { treasureHunt_ = treasureHunt; }
    /// Sets the chapter played (0..8) without the chapter-start resets (the
    /// program's start, a save load).
    void setChapter(int chapter) { chapter_ = chapter; }
    /// The chapter-start resets: the chapter set, no checkpoint, no held
    /// snapshot and none asked for, no health packs carried.
    void startChapter(int chapter);
    /// Asks for a snapshot at the end of the tick.
    void requestSnapshot() { snapshotWanted_ = true; }
    /// Holds `snapshot` as the checkpoint snapshot; the request is answered.
    void holdSnapshot(nlohmann::json snapshot);
    /// Asks the next tick to restore the held snapshot first (the dead
    /// player's time is up).
    void requestRestore() { restorePending_ = true; }
    /// Whether a restore was asked for; the request is taken.
    bool takeRestoreRequest();
    /// A checkpoint restore ended: one more restore, no snapshot asked for.
    void finishRestore();
    /// A save load: its checkpoint (none: empty) and held snapshot (null:
    /// none), no snapshot asked for.
    void loadCheckpoint(std::optional<Checkpoint> checkpoint, nlohmann::json snapshot);
    /// A save load: replaces the reveal trail.
    void restoreReveal(std::map<std::string, std::vector<glm::vec3>> reveal) { reveal_ = std::move(reveal); }

    // --- Saved state (this part's share of a checkpoint snapshot and a save) ---
    /// Writes "collected" and "born" (each set as an array in ascending
    /// order) and "found" (the three counters) into `snapshot`.
    void save(nlohmann::json& snapshot) const;
    /// Reads "collected", "born" and "found" of a snapshot, changing
    /// nothing. Throws the JSON library's errors for a missing key or a
    /// wrong value.
    static Finds parse(const nlohmann::json& snapshot);
    /// Replaces the collected, born and found state.
    void restore(Finds finds) { finds_ = std::move(finds); }

    // --- Test set-up only (production code changes the progress by the operations above) ---
    /// Test only: the collected, born and found state, writable.
    Finds& findsForTest() { return finds_; }
    /// Test only: sets the checkpoint alone, the held snapshot untouched.
    void setCheckpointForTest(std::optional<Checkpoint> checkpoint) {
        restart_ = std::move(checkpoint);
        restartOffset_.reset();
    }
    /// Test only: withdraws the snapshot request.
    void clearSnapshotRequestForTest() { snapshotWanted_ = false; }
    /// Test only: sets the autosave request count.
    void setAutosaveCountForTest(int count) { autosaveCount_ = count; }
    /// Test only: sets this tick's pickups.
    void setPickupsForTest(std::vector<UnitData::Reward> pickups) { pickups_ = std::move(pickups); }

private:
    /// Makes {unit, uid} the checkpoint unless it is already; false then.
    /// Either way `offset` (the unit's, when loaded) becomes restartOffset.
    bool reachCheckpoint(const std::string& unit, int uid, std::optional<glm::vec3> offset, ai::Enemies& enemies);

    Finds finds_;                          ///< collected, born, found
    int chapter_ = 0;                      ///< 0..8
    bool treasureHunt_ = false;            ///< the game is the treasure hunt
    std::map<std::string, std::vector<glm::vec3>> reveal_; ///< the visited points per unit, unit space
    int autosaveCount_ = 0;                ///< autosave requests of the scripts
    std::vector<UnitData::Reward> pickups_; ///< rewards picked up this tick
    std::optional<Checkpoint> restart_;    ///< the checkpoint reached last
    std::optional<glm::vec3> restartOffset_; ///< its unit's offset since it was reached, world units
    nlohmann::json heldSnapshot_;          ///< the checkpoint snapshot, null for none
    bool snapshotWanted_ = false;          ///< take a snapshot at the end of the tick
    bool restorePending_ = false;          ///< restore heldSnapshot_ first next tick
    int restoreCount_ = 0;                 ///< restores so far
};

} // namespace qz::game
