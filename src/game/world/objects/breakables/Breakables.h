#pragma once

// The breakable objects of the loaded units: their instances, rebuilt for
// every new set of loaded units, and their states (kept while a unit is
// unloaded; saved as "breakables" in the objects JSON); hits, contact
// conditions, timed and hold stages and the shatter.
//
// Reads (through BreakableView): the player's state and attachment, the
// merged collision (the piece under the player's feet, the kind of the markup
// he holds), the markup the objects carry; the loaded units and the archives
// handed to a refresh.
// Changes: its own state; the world's messages (a malformed breakable file);
// through BreakableHost the body rebuild, the player's fall and the
// breakables' markup.

#include "collision/CollisionMesh.h"
#include "game/world/player/PlayerState.h"
#include "game/world/units/LoadedUnit.h"
#include "game/world/objects/breakables/BreakableRecords.h"
#include "vrx/BigfileSet.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// What the breakables read of the other parts (live references).
struct BreakableView {
    const PlayerState& player;                 ///< the player now
    const collision::CollisionMesh& collision; ///< the merged collision and markup
    /// (object uid, item number) to merged markup index of markup carried by objects.
    const std::map<std::pair<int, int>, int>& objectMarkup;
};

/// What the breakables ask of the World's other parts.
class BreakableHost {
public:
    virtual ~BreakableHost() = default;
    /// The objects that need bodies changed: the bodies are rebuilt next tick.
    virtual void rebuildBodies() = 0;
    /// The player hanging on a breakable that shattered falls.
    virtual void dropPlayer() = 0;
    /// The breakables' markup follows their phases.
    virtual void refreshMarkup() = 0;
};

/// The breakables of the loaded units, keyed by uid.
class Breakables {
public:
    // --- Reading ---
    /// Uid -> instance of the loaded units, rebuilt from scratch by refreshBreakables.
    const std::map<int32_t, BreakableInstance>& instances() const { return breakables_; }
    /// Uid -> state; never cleared by a refresh (a snapshot load replaces it).
    const std::map<int32_t, BreakableState>& states() const { return breakableStates_; }
    /// Object name -> its breakable data, null when it has none; loaded once.
    const std::map<std::string, std::shared_ptr<const BreakableData>>& dataCache() const { return breakableCache_; }
    /// The loaded-unit generation the instances were built for; -1 forces a refresh.
    std::size_t refreshedGeneration() const { return breakablesGeneration_; }
    /// The breakable instances' uids and positions (world units), in uid order.
    std::vector<std::pair<int, glm::vec3>> breakablePositions() const;
    /// The breakable whose markup item `markup` (a merged markup index) is:
    /// the first carrier entry of `objectMarkup`, in key order, with that
    /// index, a breakable item number and a live instance; 0 none.
    int breakableCarrying(const std::map<std::pair<int, int>, int>& objectMarkup, int markup) const;

    // --- The loaded units ---
    /// Rebuilds the instances for `units` (loading each object's breakable
    /// data once from `archive`; a malformed file adds "<object>: <text>" to
    /// `messages`) and adds a state for every new uid; the instances are then
    /// those of `generation`, and the bodies are rebuilt.
    void refreshBreakables(std::span<const LoadedUnit> units, std::size_t generation, const vrx::BigfileSet* archive,
                           std::vector<std::string>& messages, BreakableHost& host);

    // --- Hits, stages and the shatter ---
    /// A hit of damage `type` on a breakable; true when the uid is a
    /// breakable instance (whether the hit counted or not).
    bool hitBreakable(int uid, int type, bool direct, const BreakableView& view, BreakableHost& host);
    /// Starts stage `stage` of an intact breakable: a countdown or the shatter.
    void breakBreakable(int uid, int stage, const BreakableView& view, BreakableHost& host);
    /// Breaks the breakable into its pieces: its markup goes off and a
    /// player hanging on it falls.
    void shatterBreakable(int uid, const BreakableView& view, BreakableHost& host);
    /// The contact conditions and running stages for `dt` seconds;
    /// `attachedMarkup` is the merged markup index the player is attached to, -1 none.
    void tickBreakables(float dt, int attachedMarkup, const BreakableView& view, BreakableHost& host);

    // --- The saved state ---
    /// Replaces the states with `states`; the instances are rebuilt by the next refresh.
    void restore(std::map<int32_t, BreakableState> states);

    // --- Test set-up only (production code changes breakables by the operations above) ---
    /// Test only: the states.
    std::map<int32_t, BreakableState>& statesForTest() { return breakableStates_; }
    /// Test only: the instances.
    std::map<int32_t, BreakableInstance>& instancesForTest() { return breakables_; }

private:
    BreakableState& stateOf(int uid);

    /// Uid -> instance, rebuilt from scratch by refreshBreakables.
    std::map<int32_t, BreakableInstance> breakables_;
    /// Uid -> state; never cleared by a refresh (a snapshot load replaces it).
    std::map<int32_t, BreakableState> breakableStates_;
    /// Object name -> its breakable data, null when it has none; loaded once.
    std::map<std::string, std::shared_ptr<const BreakableData>> breakableCache_;
    /// The loaded-unit generation breakables_ was built for; -1 forces a refresh.
    std::size_t breakablesGeneration_ = std::size_t(-1);
};

} // namespace qz::game
