#pragma once

#include "formats/level/Intro.h"
#include "game/ai/CoverPoint.h"
#include "game/ai/Enemy.h"
#include "game/ai/EnemyTypeCache.h"
#include "game/ai/NavAssembly.h"
#include "game/ai/NavMesh.h"
#include "game/ai/Placement.h"
#include "game/ai/Routes.h"
#include "game/ai/Shot.h"
#include "game/ai/Target.h"
#include "game/ai/UnitRef.h"
#include "game/ai/VoiceEvent.h"
#include "game/combat/Damageable.h"
#include "vrx/BigfileSet.h"

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz::game::ai {

/// The World's enemy set: the live enemies of the loaded units, the pending
/// generator placements, the tables the enemies read from the units (cover
/// points, nav meshes, origins), the guard spots scripts assign, and what
/// survives unloads, checkpoints and saves (parked states, spent
/// generators, checkpoint deaths). Main thread only.
struct Enemies {
    /// True when the script runtime keeps an object of this uid; a flagged
    /// intro (flags byte 2 bits 0x02 or 0x80) waits in `deferredIntros`
    /// unless the filter is empty or true for its uid.
    std::function<bool(int uid)> introFilter;
    std::vector<Shot> shots;              ///< this tick's shots, in firing order
    std::vector<VoiceEvent> voiceEvents;  ///< this tick's voice cues
    std::vector<std::string> warnings;    ///< the type cache's refusals, one line each
    std::map<int, DeferredIntro> deferredIntros;
    EnemyTypeCache typeCache;
    std::map<uint16_t, std::string> objectNames; ///< the object list, taken from the first unit taken in
    std::vector<std::unique_ptr<Enemy>> enemies; ///< sorted by uid
    std::vector<Placement> placements;           ///< sorted by uid (stable)
    std::map<int, EnemyState> parked;            ///< enemies of unloaded units, unit-relative
    std::set<int> firedGenerators;               ///< placements that had spawned when their unit left
    std::set<int> deadAtCheckpoint;
    std::vector<std::string> knownUnits;         ///< loaded units taken in, in order
    UnitOrigins unitOrigins;                     ///< world offset of each unit taken in
    CoverSets coverSets;                         ///< each known unit's cover lists, unit space
    std::vector<CoverPoint> coverPoints;         ///< every known unit's cover points, world space
    NavSets navSets;                             ///< each known unit's nav layers, unit space
    NavExtras navExtras;                         ///< each known unit's nav links, unit space
    std::map<uint32_t, NavMesh> navByLayer;      ///< one world-space mesh per nav layer id
    std::vector<glm::vec3> goals;                ///< one goal point per enemy of the tick
    std::map<int, std::vector<GuardSpot>> guards; ///< at most 6 per uid
    /// Generator object name to the object name it spawns; "" unresolved.
    std::map<std::string, std::string> generators;
    /// Object name to -1 (not tested), 0 (no enemy) or 1 (an enemy object).
    std::map<std::string, int> enemyObjectFlags;
    std::vector<Damageable*>* targetList = nullptr; ///< the World's targetable list; not owned
    std::vector<Enemy*> registered;              ///< the enemies entered in targetList
    /// +1 whenever an enemy is added, enemies are removed or a checkpoint
    /// is restored.
    uint64_t generation = 0;
    int difficulty = 1;                          ///< 0..2: picks the type's health
    float voiceCooldown = 0.0f;                  ///< seconds

    Enemies() = default;
    Enemies(const Enemies&) = delete;
    Enemies& operator=(const Enemies&) = delete;

    /// Reads the enemy types and the enemy and generator objects from
    /// `archives` from now on (not owned; it outlives the set). Until then
    /// (or with null) no type is read and no unit is taken in.
    void readTypesFrom(const vrx::BigfileSet* archives) { archives_ = archives; }

    /// The type of object `name`, loaded on first ask; empty for a refused
    /// type. Never throws for bad game data.
    std::shared_ptr<const EnemyType> enemyType(const std::string& name);
    /// Rebuilds coverPoints and navByLayer from the known units' tables.
    void rebuildNavData();
    /// Brings the World's target list in step with `enemies`: the
    /// enemies entered before are taken out, the current ones appended in
    /// uid order.
    void publishTargets();

    /// Creates, poses and inserts an enemy (behind equal uids).
    Enemy& createEnemy(std::shared_ptr<const EnemyType>&& type, int uid, bool spawning, glm::vec3 pos, float yaw,
                       glm::vec2 tilt);
    /// Turns one intro of `unit` into an enemy, a pending placement or nothing.
    void loadUnitPlacements(const std::string& unit, const formats::Intro& intro);
    /// Spawns the enemy of a pending placement (spent even when its type is refused).
    void spawnPlacement(Placement& placement);
    /// Places the deferred intro of `uid`, when one waits.
    void releaseIntro(int uid);
    /// The patrol routes of an intro from its unit's cover lists, world space.
    std::vector<std::vector<RoutePoint>> unitRoutes(const std::string& unit, const formats::Intro& intro,
                                                    glm::vec3 origin);
    /// Appends a guard spot (list = packed >> 16, index = packed & 0xFFFF)
    /// and rebuilds the territories of the enemies with `uid`.
    void addGuardSpot(int uid, uint32_t packed, int inner, int outer);
    /// Rebuilds `e`'s territories from its guard spots.
    void rebuildGuards(Enemy& e);
    /// Queues a voice cue unless the shared cooldown runs.
    void postVoiceEvent(const Enemy& e, const char* code);
    /// Keeps `value`, which a script stored for the enemies of `uid` under
    /// its member `member` (16, 18, 22 or 26), replacing the one before.
    void storeSetting(int uid, unsigned member, int value) { enemySettings_[{uid, member}] = value; }
    /// The value last stored for `uid` under `member`; 0 when none was.
    int setting(int uid, unsigned member) const {
        const auto it = enemySettings_.find({uid, member});
        return it == enemySettings_.end() ? 0 : it->second;
    }

    /// One tick of every enemy: arms near placements, perceives, runs the
    /// modes, moves and poses the bodies, then makes the voice cues and
    /// spreads alerts. `water` are the level's water volumes; `dt` seconds.
    void tick(const collision::CollisionMesh& mesh, std::span<const WaterBox> water, const Target& target,
              const DamageCallback& damage, float dt);

    /// The placement of `uid`; null when none.
    Placement* findPlacement(int uid);
    /// The first enemy of `uid`; null when none.
    Enemy* findEnemy(int uid);

    /// Follows the loaded units: parks and removes the enemies of units
    /// that left, drops their placements and tables, takes new units in.
    /// Throws FormatError for a missing object list and what the level
    /// reader throws.
    void syncUnits(const std::vector<UnitRef>& units);
    /// True when `e` must leave; its state is then in `parked`.
    bool parkEnemy(const std::vector<UnitRef>& units, Enemy& e);
    /// Puts a parked state (world positions again) into a new enemy.
    void applyParkedState(Enemy& e, const EnemyState& s);

    /// Records the enemies dead now.
    void recordCheckpointDeaths();
    /// What was dead at the checkpoint stays dead; every other enemy
    /// starts over.
    void restoreCheckpoint();

    /// The saved form ("states", "firedGenerators", "deadAtCheckpoint", "guards").
    nlohmann::json save() const;
    /// Replaces the saved part of the set; throws std::runtime_error
    /// "enemy state: ..." for malformed input, leaving the set unchanged.
    void load(const nlohmann::json& value);
    /// One saved enemy object.
    static EnemyState readEnemyState(const nlohmann::json& object);

private:
    const vrx::BigfileSet* archives_ = nullptr; ///< readTypesFrom; not owned
    /// The scripts' stored values by (uid, member); kept for the set's life, not saved.
    std::map<std::pair<int, unsigned>, int> enemySettings_;
};

/// The state's unit-relative positions moved by `by` (pos, lastSeen,
/// cover, goal, recent, leapFrom, leapTo).
void shiftState(EnemyState& s, glm::vec3 by);

} // namespace qz::game::ai
