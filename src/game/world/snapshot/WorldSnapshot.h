#pragma once

// The checkpoint snapshot: the world's persistent state without the player,
// taken when the player reaches a checkpoint and applied after his death.
//
// Reads: the tick counter, the progress, the combat, the flashlight, the
// script runtime, the enemies, the bikes, the object parts (ObjectsView) and
// the runtime parts (RuntimeView). Changes (restore only): the same parts,
// and through CheckpointHost the World's own steps: entering a unit, the
// enemies' restore and the player's reset.

#include "game/ai/Enemies.h"
#include "game/combat/WeaponData.h"
#include "game/world/bikes/Bikes.h"
#include "game/world/combat/Combat.h"
#include "game/world/player/Flashlight.h"
#include "game/world/progress/Progress.h"
#include "game/world/snapshot/ObjectsSnapshot.h"
#include "game/world/snapshot/RuntimeSnapshot.h"
#include "game/world/unit/Spawn.h"
#include "game/world/units/Units.h"
#include "script/Runtime.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::game {

/// What a snapshot is taken from (const references into the World).
struct SnapshotSource {
    std::uint64_t ticks = 0;          ///< completed ticks
    const Progress& progress;         ///< "collected", "born" and "found"
    const Combat& combat;             ///< "grenades" and "combat"
    CombatSaveView combatView;        ///< what the combat state's writer reads
    const Flashlight& flashlight;     ///< "flashlight"
    const script::Runtime& script;    ///< "script"
    const ai::Enemies& enemies;       ///< "enemies"
    const Bikes& bikes;               ///< "vehicles"
    BikeView bikeView;                ///< what the bikes' writer reads
    ObjectsView objects;              ///< "objects"
    std::optional<glm::vec3> objectsFrame; ///< where "objects" keeps its places (snapshotFrame)
    RuntimeView runtime;              ///< "runtime"
};

/// The snapshot object: "ticks", "collected", "born", "found", "grenades",
/// "flashlight", "script", "enemies", "vehicles", "combat", "objects" and
/// "runtime" (the runtime state without its camera, hair, air, submersion,
/// animation, aim clock and bones). Reads only.
nlohmann::json takeSnapshot(const SnapshotSource& source);

/// Where a snapshot keeps the objects' places: the offset of the unit its
/// restore enters (the checkpoint's, else the start unit) while that unit is
/// loaded, else the offset the checkpoint's unit had when it was reached if
/// no unit was entered since; empty when not known (game units, world).
std::optional<glm::vec3> snapshotFrame(const Progress& progress, const Units& units);

/// What a checkpoint restore asks of the World: its own steps and the views
/// built after the re-entered unit is in.
class CheckpointHost {
public:
    /// Enters `unit` alone at checkpoint `spawnId` or at `spawn`.
    virtual void enterUnit(const std::string& unit, int spawnId, std::optional<Spawn> spawn) = 0;
    /// Resets the player at `at` (no unit loaded) and poses him at once.
    virtual void resetPlayerAt(const Spawn& at) = 0;
    /// Restores the enemies from a saved "enemies" value.
    virtual void restoreEnemies(const nlohmann::json& enemies) = 0;
    /// Puts the enemies back as they were at the checkpoint: the ones dead
    /// then stay dead, every other one starts over.
    virtual void revertEnemies() = 0;
    /// What the bikes' reader reads, as the World is now.
    virtual BikeView bikeView() const = 0;
    /// What the combat state's reader reads, as the World is now.
    virtual CombatRestoreView combatRestoreView() = 0;
    /// The maximum health for the tailoring and the upgrades found, health points.
    virtual float maxHealth() const = 0;
    /// The object parts the objects state is restored into.
    virtual ObjectParts objectParts() = 0;
    /// The parts the joint limits and the water state are restored into.
    virtual WaterAndHingeParts waterAndHingeParts() = 0;

protected:
    ~CheckpointHost() = default;
};

/// What a checkpoint restore changes (live references into the World).
struct CheckpointParts {
    std::uint64_t& ticks;             ///< completed ticks, set from "ticks"
    Progress& progress;               ///< the finds, the checkpoint and the held snapshot
    Combat& combat;                   ///< grenades, combat state and health
    Flashlight& flashlight;           ///< "flashlight"
    script::Runtime& script;          ///< "script"
    Bikes& bikes;                     ///< "vehicles"
    Units& units;                     ///< the start unit and spawn; the player's unit
    Water& water;                     ///< the player's air, refilled
    std::vector<std::string>& warnings; ///< gets "checkpoint: <reason>" for a snapshot that cannot be applied
    const std::array<WeaponData, 7>& weapons; ///< the weapon tuning a reset combat state starts from
};

/// Puts play back at the checkpoint: re-enters the checkpoint's unit (else
/// the start unit at the start spawn) and applies the held snapshot, which
/// stays held, the enemies with it; with none, or one that cannot be
/// applied ("checkpoint: <reason>" in `warnings`, the values it set put
/// back), the combat state is reset keeping the ammunition and the enemies
/// are reverted to the checkpoint. Health and air are refilled and the
/// restore finished in every case. Without a loaded unit the player is
/// reset at the start spawn and the enemies reverted.
void restoreCheckpoint(CheckpointParts& parts, CheckpointHost& host);

} // namespace qz::game
