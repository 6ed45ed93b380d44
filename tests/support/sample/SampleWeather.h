#pragma once

#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

/// Archive names, ids and places of the sample install's water unit.
namespace sample {
/// A unit of its own for water: a 1,000 x 1,000 pool, 450 deep, with a
/// shallow end a player wades in (floor at -250, x < 0: more than the 154
/// of water wading needs and less than the 391 that make him swim) and a
/// deep end he swims in (floor at -450).
inline constexpr const char* kWeatherUnit = "pc-w\\sample_weather.drm";
inline constexpr float kWeatherOrigin[3] = {-8192.0f, -8192.0f, 0.0f};
inline constexpr int32_t kWeatherPlayerUid = 650;
inline constexpr float kWeatherSpawn[3] = {-400.0f, -300.0f, -250.0f}; ///< wading in the shallow end
/// The pool ("watervolume" object): its uid (the volume's id is its low 16
/// bits), centre and half extents, unit space; the still level is z 0.
inline constexpr int32_t kPoolUid = 651;
inline constexpr float kPoolCentre[3] = {0.0f, 0.0f, -225.0f};
inline constexpr float kPoolHalf[3] = {500.0f, 500.0f, 225.0f};
inline constexpr float kShallowFloor = -250.0f;
inline constexpr float kDeepFloor = -450.0f;
/// The channel current's two ends (its F and T points), by intro id.
inline constexpr uint16_t kFlowFromId = 302;
inline constexpr uint16_t kFlowToId = 301;
inline constexpr float kFlowFrom[3] = {-500.0f, 0.0f, -75.0f};
inline constexpr float kFlowTo[3] = {500.0f, 0.0f, -75.0f};
inline constexpr float kFlowSpeed = 2.0f;   ///< units per 1/30 s (60 units/s)
inline constexpr float kFlowRadius = 200.0f;
/// Trigger A, whose entering makes the pool a damage zone (5 a tick for
/// 60 thirtieths of a second), and trigger B, whose entering lowers the
/// pool to its floor at 6 units per 1/30 s; both in the shallow end. The
/// scripts test the player's point 200 above his feet, so the boxes stand
/// around that point of a player on the shallow floor.
inline constexpr int32_t kPoisonTriggerUid = 652;
inline constexpr float kPoisonTriggerAt[3] = {-300.0f, 300.0f, kShallowFloor + 200.0f};
inline constexpr int32_t kDrainTriggerUid = 653;
inline constexpr float kDrainTriggerAt[3] = {-100.0f, 300.0f, kShallowFloor + 200.0f};
inline constexpr float kWeatherTriggerHalf = 80.0f;
inline constexpr float kPoisonAmount = 5.0f;
inline constexpr float kPoisonDuration = 60.0f;
/// The weather object the unit places ("rainfx"): its precipitation
/// settings, streak textures and splash effects.
/// The unit's under-water fog range, units.
inline constexpr float kWaterFogNear = 100.0f;
inline constexpr float kWaterFogFar = 1500.0f;
/// The unit's water look (its one water record's material): surface colour
/// R, G, B, A, deep colour R, G, B and the distance of full fog, units.
inline constexpr float kWaterPass[8] = {0.2f, 0.45f, 0.5f, 0.6f, 0.05f, 0.2f, 0.25f, 1200.0f};
inline constexpr const char* kRainFile = "pc-w\\rainfx.drm";
inline constexpr unsigned kRainfxId = 664; ///< its object list id
/// A reed in the shallow end beside the spawn, bending in the unit's gust
/// and giving way to the player.
inline constexpr unsigned kReedObjectId = 900;
inline constexpr const char* kReedName = "bend_sample_reed";
inline constexpr int32_t kReedUid = 657;
inline constexpr float kReedAt[3] = {-450.0f, -300.0f, kShallowFloor};
} // namespace sample

/// The water unit before it is written: the "player", the pool with two
/// waves and a horizontal channel current between its two flow marks, and
/// the two trigger volumes, the "rainfx" weather object, level settings
/// with fog above and under water, a water record whose material gives
/// the water look (kWaterPass), the ground drawn from the collision (the
/// basin in glazed tiles) under the tour's sun; the pool's
/// class body asks for rain at 100 % and lightning every 2 to 4 seconds
/// when the pool is made; one gust and a "bend_" reed. Section 1 holds the pool's and the triggers'
/// intro data, then one script section per class ("modifiable",
/// "watervolumebase", the pool's class, the two triggers' and
/// "globaleffect").
LevelUnitRecord sampleWeatherUnit();
/// The "rainfx" weather object: 108 bytes of precipitation settings (three
/// streak textures, lightning with a flash light), a splash for the '.' and
/// '/' events.
DrmFile sampleRainDrm();
/// The reed: one bending box 20 x 20 x 160 standing on its origin, drawn as
/// a green stalk over it.
DrmFile sampleReedDrm();
/// Its collision: the floor at 0 around the pool, the pool's two floors, its
/// walls and the step between its floors.
UnitCollisionRecord sampleWeatherCollision();

/// Adds the water unit, its object list entries and its objects' files (the
/// volume, the flow marks and the triggers never drawn).
void addSampleWeather(SampleInstall& install);

} // namespace qz::testkit
