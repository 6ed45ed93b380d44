#pragma once

#include "support/level/LevelUnitGeneral.h"
#include "support/sample/SampleInstall.h"
#include "support/scene/RenderResource.h"

#include <cstdint>
#include <string>

namespace qz::testkit {

/// Archive names and ids of the sample install's level unit.
namespace sample {
inline constexpr const char* kUnit = "pc-w\\sample_unit.drm";
/// A two-part gate: an uber object whose sections draw models 0 and 1, and
/// whose first section can switch to model 1.
inline constexpr const char* kGate = "pc-w\\sample_gate.drm";
inline constexpr unsigned kGateId = 4;
inline constexpr uint32_t kGateModelIds[2] = {4300, 4301}; ///< its render resources, by model index
inline constexpr uint32_t kUnitTerrainId = 5000; ///< the unit's terrain render resource
inline constexpr uint32_t kUnitRockId = 5500;    ///< render model drawn only at its IMF placement
inline constexpr uint32_t kUnitRockDtpId = 5400; ///< the IMF model DTP naming it
inline constexpr const char* kUnitRockName = "rock_01";
/// Height of the rock's quad above the ground it lies on, world units. A
/// surface in the very plane of another z-fights: which of the two a pixel
/// shows comes down to the rounding of each triangle's depths, which differs
/// between the back ends and from view to view.
inline constexpr float kUnitRockLift = 0.05f;
inline constexpr const char* kUnitNeighbour = "sample_next"; ///< unit named by the stream portal
/// The neighbour's file: the sample unit's terrain and collision without
/// intros or lights, with the portal back to the sample unit.
inline constexpr const char* kNextUnit = "pc-w\\sample_next.drm";
/// The neighbour's checkpoint (an object named "checkpoint"): its uid and
/// where it stands in the neighbour's space.
inline constexpr int32_t kNextCheckpointUid = 31;
inline constexpr float kNextCheckpoint[3] = {5.0f, 3.0f, 0.0f};
/// The "player" intro: where the game spawns the player in the sample unit.
inline constexpr int32_t kPlayerUid = 15;
inline constexpr float kPlayerSpawn[3] = {-6.0f, -2.0f, 0.0f};
inline constexpr float kSpawnTurn = 0.25f; ///< the player intro's third rotation angle, radians
inline constexpr float kUnitOrigin[3] = {100.0f, 200.0f, 0.0f};
/// Intro uids: the runner, the crate (whose models have no render
/// resources), the gate, a dormant crate in list B.
inline constexpr int32_t kRunnerUid = 11;
inline constexpr int32_t kCrateUid = 12;
inline constexpr int32_t kGateUid = 13;
inline constexpr int32_t kDormantCrateUid = 21;
} // namespace sample

/// The sample unit before it is written: a terrain quad with its material
/// and texture, a render model placed once by an IMF record, level settings
/// with fog, a sun and a point light, intros of the runner, the crate, the
/// gate, an empty object (id 65530) and the "player" in list A and a dormant
/// crate in list B, and a stream portal to kUnitNeighbour (portal 1, paired
/// with the neighbour's portal 2). Its collision
/// (sampleUnitCollision) is added by addSampleUnit.
LevelUnitRecord sampleUnit();

/// The neighbour unit kNextUnit before it is written: the sample unit's
/// terrain and collision with the portal back and the checkpoint
/// kNextCheckpointUid, nothing else placed.
LevelUnitRecord sampleNextUnit();

/// A render model of one quad from (-size, -size) to (size, size) at
/// `height`, drawn with `material` up to `lodFar` units away.
RenderModel quadModel(float size, uint32_t material, float lodFar = 500.0f, float height = 0.0f);

/// A stream portal to `unit` numbered `number`, paired with that unit's
/// portal `partner`: the box from `low` to `high` (unit space), thin along
/// the axis the portal faces; its corners lie on the box's middle plane
/// across that axis and its normal points along it (+1). Two paired
/// portals place their units so that their boxes' low corners meet.
PortalRecord streamPortal(const std::string& unit, uint16_t number, uint16_t partner, glm::vec3 low, glm::vec3 high);

/// The model DTP an IMF record names: 8 bytes, the render resource id at 4.
DrmSection imfModelDtp(uint32_t dtpId, uint32_t resource);

/// Appends "<id>,<name>" to the object list record of `install` and raises
/// the entry count of its header line.
void appendObjectListEntry(SampleInstall& install, unsigned id, const std::string& name);

/// The neighbour unit kNextUnit before it is written.
LevelUnitRecord sampleNextUnit();

/// Adds the sample unit, its neighbour, the "player" object list entry, the gate object file and the gate's object list
/// entry (appended to the object list record `install` already holds) to
/// `install`.
void addSampleUnit(SampleInstall& install);

} // namespace qz::testkit
