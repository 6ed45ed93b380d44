#pragma once

#include "support/level/LevelUnitGeneral.h"
#include "support/level/SamplePortables.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

/// Archive names and ids of the sample install's objects unit.
namespace sample {
/// A unit of its own for the uber objects: a floor, the "player", the
/// sample door and the trigger volume in front of it.
inline constexpr const char* kObjectsUnit = "pc-w\\sample_objects.drm";
inline constexpr float kObjectsOrigin[3] = {-8192.0f, 8192.0f, 0.0f};
inline constexpr int32_t kObjectsPlayerUid = 100;
inline constexpr float kObjectsSpawn[3] = {-1000.0f, 0.0f, 0.0f};
/// The door (object "sample_door") and its trigger volume, in unit space.
inline constexpr int32_t kDoorUid = 101;
inline constexpr float kDoorAt[3] = {0.0f, 600.0f, 0.0f};
inline constexpr int32_t kDoorTriggerUid = 102;
inline constexpr float kDoorTriggerAt[3] = {0.0f, 0.0f, 100.0f};
inline constexpr float kDoorTriggerHalf = 150.0f; ///< the box's half extent on each axis
inline constexpr const char* kDoorTriggerName = "sample_door_triggervolume";
inline constexpr unsigned kDoorTriggerObjectId = 72;
/// The block (object "sample_block"), 280 units above the floor, and the
/// spikes (object "sample_spikes") on it, in unit space.
inline constexpr int32_t kBlockUid = 201;
inline constexpr float kBlockAt[3] = {600.0f, 0.0f, 280.0f};
inline constexpr int32_t kSpikesUid = 202;
inline constexpr float kSpikesAt[3] = {-600.0f, -600.0f, 0.0f};
/// The plank (object "sample_plank") filling the opening of a walled pit of
/// kPitDepth (kPitHalf[0] x kPitHalf[1] each way from its middle), with a
/// ladder (kind 9) up the middle of its east wall; the idol ("sample_idol")
/// and its pedestal ("sample_pedestal"), in unit space. A climber's feet
/// hang 575.221 under a ladder's top while he holds its top rung, deeper
/// than the pit: the ladder stands kPitLadderTop over the floor, so that
/// holding its one rung his feet hang 24.779 over the pit's bottom (clear
/// of the plank's pieces lying there), and climbing off its top he steps
/// over the wall and drops that far onto the floor.
inline constexpr int32_t kPlankUid = 301;
inline constexpr float kPlankAt[3] = {1500.0f, -1500.0f, 0.0f};
inline constexpr float kPitHalf[2] = {plank::kLength / 2.0f, plank::kWidth / 2.0f};
inline constexpr float kPitDepth = 400.0f;
inline constexpr uint16_t kPitLadderId = 1100;
inline constexpr float kPitLadderTop = 200.0f;
inline constexpr int32_t kIdolUid = 302;
inline constexpr float kIdolAt[3] = {-1000.0f, 1000.0f, 0.0f};
inline constexpr int32_t kPedestalUid = 303;
inline constexpr float kPedestalAt[3] = {-1500.0f, 1500.0f, 0.0f};
/// The swing gate (object "sample_swing_gate", hinged at its origin, which
/// swings open to its upper limit) in the unit's north-east corner, away
/// from the tour's way, and a trigger volume (the door trigger's object and
/// box) south of it that turns its joint on.
inline constexpr int32_t kSwingGateUid = 304;
inline constexpr float kSwingGateAt[3] = {2200.0f, 2200.0f, 0.0f};
inline constexpr int32_t kGateTriggerUid = 305;
inline constexpr float kGateTriggerAt[3] = {2200.0f, 1800.0f, 100.0f};
/// The lever (object "sample_lever", a switch whose grab spot lies 100 to
/// its west) in the unit's south-west corner, away from the tour's way.
inline constexpr int32_t kLeverUid = 306;
inline constexpr float kLeverAt[3] = {-2200.0f, -1800.0f, 0.0f};
} // namespace sample

/// The objects unit before it is written: the "player" intro, the door
/// (script class "sample_door", deriving "uberobjectbase", whose handler of
/// event 6 takes the watch number and calls the door's handler 6) and the trigger volume (script class
/// "sample_door_trigger"), whose handler on the player's entering runs
/// door command 0 through the uber native; section 1 holds the trigger's
/// intro data (a box), then one script section per class.
LevelUnitRecord sampleObjectsUnit();
/// Its collision: a 6000 x 6000 floor at height 0 under the unit's objects,
/// the plank's pit in it, and the pit's ladder among its markup items.
UnitCollisionRecord sampleObjectsCollision();

/// Adds the objects unit, the door and its blast object files, the block
/// and spikes files, the plank, idol, pedestal, swing gate and lever files
/// and their object list entries.
void addSampleObjects(SampleInstall& install);

} // namespace qz::testkit
