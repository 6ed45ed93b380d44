#pragma once

// The enemy roster as the world holds it. Spawning, perception, paths and
// attacks are the enemy code's; until it is built its operations are
// SeamCalls that do nothing.

#include "game/world/UnitRef.h"
#include "game/world/seams/SeamCall.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::game::ai {

/// What the world reads of an enemy type.
struct EnemyType {
    std::optional<float> hearingRange; ///< absent: the type does not hear
    std::string weaponObject;          ///< the weapon a dead enemy of this type leaves
};

/// Enemy modes the world's rules name.
namespace mode {
inline constexpr int kIdle = 0;
inline constexpr int kDead = 5;
inline constexpr int kInvestigate = 21;
} // namespace mode

/// One enemy, as far as the world reads it.
struct Enemy {
    int uid = 0;
    int generatorUid = 0;
    glm::vec3 position{0.0f};
    float health = 0.0f; ///< dead at 0 or less
    int mode = mode::kIdle;
    glm::vec3 investigationPoint{0.0f};
    const EnemyType* type = nullptr;
};

/// A generator of the current units: spawns its enemy when fired.
struct Generator {
    int uid = 0;
    bool fired = false;
    bool hold = false;
};

/// The placement records kept per uid.
struct PlacementRecord {
    int a = 0;
    int b = 0;
    float c = 0.0f;
    float d = 0.0f;
};

/// A placement waiting to be made.
struct DeferredPlacement {};

/// The enemy set of the loaded units.
struct Enemies {
    std::function<bool(int)> isScriptUid; ///< whether the script runtime knows a uid
    std::vector<Generator> generators;
    std::vector<Enemy*> live;             ///< the live enemy list
    std::map<int, std::vector<PlacementRecord>> placementRecords;
    std::map<int, DeferredPlacement> deferred;
    std::deque<int> refresh;              ///< uids waiting for a refresh

    /// Brings the set in line with the units: reads the placements of
    /// units not seen before, drops enemies of units no longer listed.
    SeamCall<void(const std::vector<UnitRef>& units)> syncUnits;
    /// Replaces the roster's saved state with a save's "enemies" object.
    SeamCall<void(const nlohmann::json& enemies)> load;
    /// Records the enemies dead now as dead at the checkpoint.
    SeamCall<void()> recordCheckpointDeaths;
};

} // namespace qz::game::ai
