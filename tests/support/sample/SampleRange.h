#pragma once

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
} // namespace sample

/// An intro of object list id `object` with uid `uid` at `at`, heading +x.
IntroRecord introAt(uint16_t object, int32_t uid, glm::vec3 at);

/// The range's entries of the object list: the two weapon objects.
std::vector<std::pair<unsigned, std::string>> sampleRangeObjects();

/// The range before it is written, and its collision (unit space).
LevelUnitRecord sampleRange();
UnitCollisionRecord sampleRangeCollision();

/// Adds the range unit to `install`.
void addSampleRange(SampleInstall& install);

} // namespace qz::testkit
