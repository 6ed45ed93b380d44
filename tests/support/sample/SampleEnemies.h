#pragma once

#include "support/ai/EnemyObject.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

/// Archive names and ids of the sample install's enemies and their arena.
namespace sample {
/// A melee enemy on the runner's render model.
inline constexpr const char* kGrunt = "pc-w\\sample_grunt.drm";
/// An armed enemy: the rifle at a marker of its physics model.
inline constexpr const char* kGunner = "pc-w\\sample_gunner.drm";
inline constexpr unsigned kGruntId = 51;
inline constexpr unsigned kGunnerId = 52;
inline constexpr unsigned kEnemyRifleId = 53;    ///< "wp_assault_rifle" in the object list
inline constexpr uint16_t kGunnerMuzzleMarker = 9; ///< on the arm segment
/// A unit for the enemies to move in: a floor, a wall, a step, one nav
/// layer with a link up the step and one planner list.
inline constexpr const char* kArena = "pc-w\\sample_arena.drm";
inline constexpr float kArenaOrigin[3] = {4096.0f, -2048.0f, 0.0f};
/// A generator object whose ObjectBase +222 names the grunt.
inline constexpr const char* kGruntGenerator = "pc-w\\sample_grunt_generator.drm";
inline constexpr unsigned kGruntGeneratorId = 860;
/// The arena's intros (unit space): the player, the grunt on a loop over
/// planner list 0's four patrol points, the gunner by the two cover points
/// and a generator placement of the grunt.
inline constexpr int32_t kArenaPlayerUid = 30;
inline constexpr int32_t kArenaGruntUid = 31;
inline constexpr int32_t kArenaGunnerUid = 32;
inline constexpr int32_t kArenaGeneratorUid = 41;
inline constexpr float kArenaPlayerAt[3] = {0.0f, -2000.0f, 0.0f};
inline constexpr float kArenaGruntAt[3] = {-1000.0f, 100.0f, 0.0f};
inline constexpr float kArenaGunnerAt[3] = {0.0f, 900.0f, 0.0f};
inline constexpr float kArenaGeneratorAt[3] = {-2500.0f, -2500.0f, 0.0f};
} // namespace sample

/// The enemy object file of the grunt (melee) or the gunner (armed).
EnemyObjectFile sampleEnemyObject(bool armed);

/// The arena before it is written, and its collision (unit space). The
/// grunt's intro names its data record at the start of section
/// kArenaDataSection, which addArenaData writes once the unit is composed.
LevelUnitRecord sampleArena();
inline constexpr uint32_t kArenaDataSection = 2;
void addArenaData(ComposedLevelUnit& arena);
/// The generator object file: an object section and its ObjectBase, whose
/// u16 at +222 is the grunt's object id.
DrmFile sampleGruntGenerator();
UnitCollisionRecord sampleArenaCollision();

/// Adds both enemy objects, the rifle's object list entry and the arena.
void addSampleEnemies(SampleInstall& install);

} // namespace qz::testkit
