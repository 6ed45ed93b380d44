#pragma once

// The level units of the world: the loader and the background streamer, the
// loaded set placed by stream portal pairs around the focus unit, the units
// waiting to join it, the cinematic units loaded with the World, the merged
// collision and markup of the loaded set, and where play starts and the
// player was last put.
//
// Reads: nothing of the other parts; the tick count, the switched-off markup
// and the water's rewriting of a volume are handed in.
// Changes: its own state and the world's messages (handed in). The other
// parts change the merged collision's attached pieces and live markup
// through collision(); the rebuild of the unit set around this part (player
// markup, cinematic objects, bikes, object collision) is the World's.

#include "collision/CollisionMesh.h"
#include "collision/MarkupItem.h"
#include "game/ai/UnitRef.h"
#include "game/world/units/LoadedUnit.h"
#include "game/world/units/UnitStreamer.h"
#include "game/world/unit/Spawn.h"
#include "game/world/unit/UnitData.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// Loads one unit by name on the calling thread.
using UnitLoader = std::function<UnitData(const std::string& unit)>;

/// Rewrites a water volume item of the merged markup as it is merged: the
/// item (its places already in world space) and its unit's offset, world units.
using WaterVolumeRewrite = std::function<void(formats::MarkupItem& volume, glm::vec3 unitOffset)>;

/// The loaded level units and their merged collision.
///
/// Every index into the merged markup list (`collision().markups`) is valid
/// only until the next merge; generation() counts the rebuilds of the set.
class Units {
public:
    /// The merged collision starts as `collision` (no unit loaded); play
    /// starts at `startSpawn` until a start is set.
    Units(collision::CollisionMesh collision, std::optional<Spawn> startSpawn);

    // --- The loaded set ---
    /// The loaded units, in load order.
    const std::vector<LoadedUnit>& loaded() const { return units_; }
    /// Index of the focus unit in loaded(): a live reference, which follows
    /// every change of the focus (valid while a unit is loaded).
    const std::size_t& current() const { return current_; }
    /// The loaded unit at current(); std::out_of_range before the first
    /// unit was entered.
    LoadedUnit& currentUnit();
    const LoadedUnit& currentUnit() const;
    /// Rebuilds of the unit set so far, a count.
    std::size_t generation() const { return generation_; }
    /// The three cinematic units loaded with the World (offset 0, preloaded),
    /// in load order.
    const std::vector<UnitRef>& extraUnits() const { return extraUnits_; }
    /// The loaded units in load order, then the extra units.
    std::vector<UnitRef> loadedUnits() const;
    /// The offset of the loaded unit `unit`, world units; (0, 0, 0) when not loaded.
    glm::vec3 unitOffset(const std::string& unit) const;
    /// The offset of the loaded unit `unit`, world units; empty when it is not loaded.
    std::optional<glm::vec3> loadedUnitOffset(const std::string& unit) const;

    // --- The merged collision ---
    /// The merged collision and markup of the loaded units, world units;
    /// its attached pieces and its live markup are the other parts' to change.
    collision::CollisionMesh& collision() { return collision_; }
    const collision::CollisionMesh& collision() const { return collision_; }
    /// Rebuilds the static part of collision() from the loaded units (their
    /// triangles and tree, the merged markup moved by each unit's offset,
    /// `disabled` items {unit, markup id} merged with kind 255) and sets each
    /// unit's markupBase; a water volume with linked positions goes through
    /// `rewrite`. The attached pieces stay.
    void mergeCollision(const std::set<std::pair<std::string, std::uint16_t>>& disabled,
                        const WaterVolumeRewrite& rewrite);
    /// Switches the group at `position` of the group table of loaded unit
    /// `unit`'s own collision on or off (groups never switched are on); the
    /// next merge carries it into collision(). std::out_of_range for a unit
    /// outside the loaded set.
    void switchGroup(std::size_t unit, std::size_t position, bool on);
    /// Counts one rebuild of the unit set (generation() + 1).
    void countRebuild() { ++generation_; }

    // --- Loading and streaming ---
    /// The loader of units on the game thread.
    const UnitLoader& loader() const { return unitLoader_; }
    /// Installs the loader of units on the game thread.
    void setLoader(UnitLoader loader) { unitLoader_ = std::move(loader); }
    /// The background loader; null: every unit is loaded on the game thread.
    const std::shared_ptr<UnitStreamer>& streamer() const { return streamer_; }
    /// Installs (or, with null, removes) the background loader.
    void setStreamer(std::shared_ptr<UnitStreamer> streamer) { streamer_ = std::move(streamer); }
    /// The units asked for by portal streaming that have not joined yet, in
    /// request order.
    const std::vector<UnitTransition>& transitions() const { return transitions_; }
    /// Loads `unit` with the loader on the calling thread; what the loader
    /// throws, std::bad_function_call without one. Changes nothing.
    LoadedUnit load(const std::string& unit) const;
    /// Appends a cinematic unit (listed after the loaded set).
    void addExtraUnit(UnitRef unit) { extraUnits_.push_back(std::move(unit)); }
    /// Makes `unit` the only loaded unit and the focus: the waiting units
    /// are forgotten (and cancelled in the streamer) and the player's unit
    /// is cleared.
    void enter(LoadedUnit unit);
    /// Makes loaded()[focus] the focus at tick `ticks`: asks for its portal
    /// neighbours that are neither loaded nor waiting (each joins 60 ticks
    /// later), forgets the waiting units it does not neighbour and drops
    /// the loaded units it does not neighbour; true when units were dropped.
    /// std::out_of_range for a focus outside the loaded set.
    bool refocus(std::size_t focus, std::uint64_t ticks);
    /// Places `unit` by pairing its portals with those of the loaded unit
    /// `from` (else the current one) and appends it; false, with the line
    /// "stream <unit>: no portal pair with <partner>" in `messages`, when
    /// no portal pair exists.
    bool attachUnit(UnitData unit, const std::string& from, std::vector<std::string>& messages);
    /// Lets the waiting units due at `ticks` (every one when `all`) join the
    /// loaded set, each taken from the streamer (else loaded); a unit whose
    /// load fails adds "stream <unit>: <error>" to `messages`. True when a
    /// unit joined.
    bool joinDue(bool all, std::uint64_t ticks, std::vector<std::string>& messages);

    // --- Where play starts and where the player is ---
    /// The unit of the start or checkpoint.
    const std::string& startUnit() const { return startUnit_; }
    /// Where the start unit puts the player; empty: its checkpoint 0 or start.
    const std::optional<Spawn>& startSpawn() const { return startSpawn_; }
    /// Sets where play starts.
    void setStart(std::string unit, std::optional<Spawn> spawn);
    /// The unit the scripts were last told the player is in; empty before
    /// they were told (after every unit entry).
    const std::string& playerUnit() const { return playerUnit_; }
    /// Records the unit the scripts were told the player is in.
    void setPlayerUnit(std::string unit) { playerUnit_ = std::move(unit); }
    /// Where the last unit entry put the player, world units.
    glm::vec3 entryPosition() const { return entryPosition_; }
    /// Records where a unit entry put the player, world units.
    void setEntryPosition(glm::vec3 position) { entryPosition_ = position; }

    // --- The parts that follow the loaded set ---
    /// The generation the scripts and the enemies were last brought in line with.
    std::size_t syncedGeneration() const { return syncedGeneration_; }
    /// Whether units are loaded and the set changed since the scripts and
    /// the enemies were last brought in line with it.
    bool syncDue() const { return !units_.empty() && generation_ != syncedGeneration_; }
    /// Records that the scripts and the enemies follow the set as it is now.
    void markSynced() { syncedGeneration_ = generation_; }

    // --- Test set-up only (production code changes the set by the operations above) ---
    /// Test only: the loaded set, for fixtures that place units by hand
    /// (a merge or a rebuild of the World follows as the test needs).
    std::vector<LoadedUnit>& loadedForTest() { return units_; }
    /// Test only: makes loaded()[index] the focus without streaming.
    void setCurrentForTest(std::size_t index) { current_ = index; }
    /// Test only: sets the rebuild count (a changed set without a rebuild).
    void setGenerationForTest(std::size_t generation) { generation_ = generation; }
    /// Test only: the waiting units, for fixtures that queue them by hand.
    std::vector<UnitTransition>& transitionsForTest() { return transitions_; }

private:
    /// The merged collision and markup; the player holds its address.
    collision::CollisionMesh collision_;
    UnitLoader unitLoader_;                   ///< loads one unit synchronously
    std::shared_ptr<UnitStreamer> streamer_;  ///< the background loader; null: none
    std::vector<UnitTransition> transitions_; ///< in creation order
    std::vector<LoadedUnit> units_;           ///< the loaded set, in load order
    std::size_t current_ = 0;                 ///< index of the focus unit in units_
    std::size_t generation_ = 0;              ///< rebuilds of the unit set so far
    std::size_t syncedGeneration_ = 0;        ///< generation scripts and enemies follow
    std::vector<UnitRef> extraUnits_;         ///< the cinematic units, in load order
    std::string startUnit_;                   ///< the unit of the start or checkpoint
    std::string playerUnit_;                  ///< the unit the player stands in
    std::optional<Spawn> startSpawn_;         ///< where the start unit puts the player
    glm::vec3 entryPosition_{0.0f};           ///< spawn position of the last unit entry
};

} // namespace qz::game
