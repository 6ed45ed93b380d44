#pragma once

// The enemy roster as the world holds it. Spawning, perception, paths and
// attacks are the enemy code's; until it is built its operations are the
// seams of seams/EnemySeams.h, bases of the records below. The types, cover
// points and nav meshes come from the enemy library (game/ai).

#include "game/ai/CoverPoint.h"
#include "game/ai/EnemyType.h"
#include "game/ai/EnemyTypeCache.h"
#include "game/ai/NavAssembly.h"
#include "game/ai/NavMesh.h"
#include "game/ai/VoiceEvent.h"
#include "game/world/UnitRef.h"
#include "game/world/seams/EnemySeams.h"
#include "scene/model/Skeleton.h"
#include "vrx/BigfileSet.h"

#include <nlohmann/json.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qz::game::ai {

/// Enemy modes the world's rules name.
namespace mode {
inline constexpr int kIdle = 0;
inline constexpr int kDead = 5;
inline constexpr int kInvestigate = 21;
} // namespace mode

/// One enemy, as far as the world reads it.
struct Enemy : EnemySeams {
    int uid = 0;
    int generatorUid = 0;
    glm::vec3 position{0.0f};
    float health = 0.0f; ///< dead at 0 or less
    int mode = mode::kIdle;
    /// The mode at the end of the previous tick (the enemy code copies
    /// `mode` into it before its step); a difference is a mode change.
    int previousMode = mode::kIdle;
    /// Melee: `blow` is set while the current blow has hit, `secondBlow`
    /// once that hit was dealt in an earlier tick; the blow lands in the
    /// tick where `blow` is set and `secondBlow` is clear.
    bool blow = false;
    bool secondBlow = false;
    std::string clip; ///< the animation clip playing now
    glm::vec3 investigationPoint{0.0f};
    const EnemyType* type = nullptr;

    // What the render scene reads (the enemy code keeps it per tick).
    int32_t origin = 0;              ///< 0: made from its own placement, else the spawner's number
    float yaw = 0.0f;                ///< radians
    float pitch = 0.0f;              ///< radians
    float tiltA = 0.0f;              ///< the two tilt angles, radians
    float tiltB = 0.0f;
    glm::vec3 previousPosition{0.0f}; ///< the previous tick's position, yaw and pitch
    float previousYaw = 0.0f;
    float previousPitch = 0.0f;
    int bodyState = 0;               ///< 4: the body is drawn as its section parts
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

/// A shot an enemy fired this tick.
struct EnemyShot {
    int uid = 0;             ///< the shooting enemy
    glm::vec3 from{0.0f};    ///< muzzle, world units
    glm::vec3 to{0.0f};      ///< where the shot ended, world units
    bool hitPlayer = false;  ///< it hit the player
};

/// The enemy set of the loaded units.
struct Enemies : EnemiesSeams {
    /// The archive set the types are read from; not owned. Null until the
    /// game program sets it after creating the World.
    const vrx::BigfileSet* bigfiles = nullptr;
    EnemyTypeCache typeCache;           ///< loaded and refused types by object name
    std::vector<std::string> warnings;  ///< the type cache's refusals, one line each
    UnitOrigins unitOrigins;            ///< world offset of each known unit
    CoverSets coverSets;                ///< each known unit's cover lists, unit space
    std::vector<CoverPoint> coverPoints; ///< every known unit's cover points, world space
    NavSets navSets;                    ///< each known unit's nav layers, unit space
    NavExtras navExtras;                ///< each known unit's nav links, unit space
    std::map<uint32_t, NavMesh> navByLayer; ///< one world-space mesh per nav layer id

    /// The type of object `name`, loaded on first ask; empty for a refused
    /// type (cachedEnemyType). Never throws for bad game data.
    std::shared_ptr<const EnemyType> enemyType(const std::string& name);
    /// Rebuilds coverPoints and navByLayer from the known units' tables.
    void rebuildNavData();

    std::function<bool(int)> isScriptUid; ///< whether the script runtime knows a uid
    std::vector<Generator> generators;
    std::vector<Enemy*> live;             ///< the live enemy list
    std::map<int, std::vector<PlacementRecord>> placementRecords;
    std::map<int, DeferredPlacement> deferred;
    std::deque<int> refresh;              ///< uids waiting for a refresh
    /// The shots of this tick in firing order; the enemy step empties it
    /// before it runs, so after a tick it holds that tick's shots only.
    std::vector<EnemyShot> shots;
    /// The voice cues of this tick, in the order they were made.
    std::vector<VoiceEvent> voiceEvents;
};

} // namespace qz::game::ai
