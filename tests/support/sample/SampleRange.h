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
/// (+x); "wp_uzi" and "wp_shotgun" pickups beside the spawn.
inline constexpr const char* kRange = "pc-w\\sample_range.drm";
inline constexpr int32_t kRangePlayerUid = 16;
inline constexpr int32_t kRangeUziUid = 17;
inline constexpr int32_t kRangeShotgunUid = 18;
inline constexpr float kRangeWallX = 3000.0f;
inline constexpr float kRangeHalfSize = 4000.0f;
/// Object list ids of the two weapon pickups.
inline constexpr unsigned kRangeUziId = 60;
inline constexpr unsigned kRangeShotgunId = 61;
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

/// The range's entries of the object list: the two weapon objects and the
/// turret with its projectile.
std::vector<std::pair<unsigned, std::string>> sampleRangeObjects();

/// The range before it is written, and its collision (unit space).
LevelUnitRecord sampleRange();
UnitCollisionRecord sampleRangeCollision();

/// Adds the range unit to `install`.
void addSampleRange(SampleInstall& install);

} // namespace qz::testkit
