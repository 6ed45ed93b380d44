#pragma once

#include "support/anim/GameObject.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// Archive names and values of the sample range, the unit the player's
/// weapons are played on.
namespace sample {
/// Flat ground 8000 x 8000 at z 0 around the spawn; a wall 3000 ahead
/// (+x); "wp_uzi" and "wp_shotgun" pickups beside the spawn, and the
/// pickups of the way in from the west end.
inline constexpr const char* kRange = "pc-w\\sample_range.drm";
inline constexpr int32_t kRangePlayerUid = 16;
inline constexpr int32_t kRangeUziUid = 17;
inline constexpr int32_t kRangeShotgunUid = 18;
inline constexpr float kRangeWallX = 3000.0f;
inline constexpr float kRangeHalfSize = 4000.0f;
/// Object list ids of the two weapon pickups.
inline constexpr unsigned kRangeUziId = 60;
inline constexpr unsigned kRangeShotgunId = 61;
/// The pickups on the way in from the range's west end (the entry at
/// kRangeEntry, facing +x), 600 apart along the x axis: a health pack (a
/// "_rw_shard" reward, counted as a health pack), a treasure, an assault
/// rifle and a second uzi (ammunition for the uzi).
inline constexpr float kRangeEntry[3] = {-3900.0f, 0.0f, 0.0f};
inline constexpr unsigned kHealthPackId = 62;
inline constexpr const char* kHealthPackName = "sample_rw_shard";
inline constexpr const char* kHealthPack = "pc-w\\sample_rw_shard.drm";
inline constexpr int32_t kRangeHealthPackUid = 19;
inline constexpr float kRangeHealthPackAt[3] = {-3300.0f, 0.0f, 0.0f};
inline constexpr int32_t kRangeTreasureUid = 20;
inline constexpr float kRangeTreasureAt[3] = {-2700.0f, 0.0f, 0.0f};
inline constexpr int32_t kRangeRifleUid = 21;
inline constexpr float kRangeRifleAt[3] = {-2100.0f, 0.0f, 0.0f};
inline constexpr int32_t kRangeAmmoUid = 22;
inline constexpr float kRangeAmmoAt[3] = {-1500.0f, 0.0f, 0.0f};
/// The scripted shooter "tx_turret" and its projectile "pr_turret": object
/// list ids and their records' values (speed per frame, the projectile's
/// direct damage, blast and lifetime in frames).
inline constexpr unsigned kTurretId = 840;
inline constexpr unsigned kTurretProjectileId = 841;
inline constexpr const char* kTurretName = "tx_turret";
inline constexpr const char* kTurretProjectileName = "pr_turret";
inline constexpr float kTurretSpeed = 50.0f;        ///< units per frame: 1500 a second
inline constexpr float kTurretDirectDamage = 100.0f;
inline constexpr float kTurretBlastMax = 200.0f;
inline constexpr float kTurretBlastRadius = 300.0f;
inline constexpr float kTurretBlastMin = 50.0f;
inline constexpr float kTurretBlastLift = 30.0f;    ///< degrees
inline constexpr float kTurretNearPush = 500.0f;
inline constexpr float kTurretFarPush = 100.0f;
inline constexpr int32_t kTurretLifeFrames = 90;    ///< 3 s
} // namespace sample

/// The turret's two records as the scripted weapon fire reads them: the
/// shooter's (projectile id at 230, speed at 240) and the projectile's
/// (kinds at 24 and 68, direct damage at 52, the blast from 72 to 92, the
/// lifetime at 128).
GameRecord turretShooterRecord(uint16_t projectileId, float speed);
GameRecord turretProjectileRecord();

/// An intro of object list id `object` with uid `uid` at `at`, heading +x.
IntroRecord introAt(uint16_t object, int32_t uid, glm::vec3 at);

/// The range's entries of the object list: the two weapon objects, the
/// turret with its projectile and the health pack.
std::vector<std::pair<unsigned, std::string>> sampleRangeObjects();

/// The range before it is written, and its collision (unit space).
LevelUnitRecord sampleRange();
UnitCollisionRecord sampleRangeCollision();

/// Adds the range unit, its objects' files and the health pack's file to
/// `install`.
void addSampleRange(SampleInstall& install);

} // namespace qz::testkit
