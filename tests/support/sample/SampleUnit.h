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
inline constexpr uint16_t kPlayerObjectId = 5; ///< "player" in the sample object list
/// A two-part gate: an uber object whose sections draw models 0 and 1, and
/// whose first section can switch to model 1.
inline constexpr const char* kGate = "pc-w\\sample_gate.drm";
inline constexpr unsigned kGateId = 4;
inline constexpr uint32_t kGateModelIds[2] = {4300, 4301}; ///< its render resources, by model index
/// The unit's terrain render resource: its ground drawn from its collision
/// (floors, walls and water in materials 5001 to 5003 and textures 5004 to
/// 5006, the tour's lit programs with them).
inline constexpr uint32_t kUnitTerrainId = 5000;
inline constexpr uint32_t kUnitRockId = 5500;    ///< render model drawn only at its IMF placement
inline constexpr uint32_t kUnitRockDtpId = 5400; ///< the IMF model DTP naming it
inline constexpr const char* kUnitRockName = "rock_01";
/// Height of the rock's quad above the ground it lies on, world units. A
/// surface in the very plane of another z-fights: which of the two a pixel
/// shows comes down to the rounding of each triangle's depths, which differs
/// between the back ends and from view to view.
inline constexpr float kUnitRockLift = 0.05f;
inline constexpr const char* kUnitNeighbour = "sample_next"; ///< unit named by the stream portal
/// The neighbour's file: the sample unit's collision, its ground drawn from
/// it, without intros or lights, with the portal back to the sample unit.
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
/// Intro uids: the runner, the crate, the gate, a dormant crate in list B.
inline constexpr int32_t kRunnerUid = 11;
inline constexpr int32_t kCrateUid = 12;
inline constexpr int32_t kGateUid = 13;
inline constexpr int32_t kDormantCrateUid = 21;
} // namespace sample

/// The sample unit before it is written: its ground drawn from its
/// collision (sampleUnitCollision, a floor under the spawn and the floor the
/// sinking cinematic leaves the player on; added by addSampleUnit) as the
/// tour's are, a render model (a tiled quad) placed once by an IMF record,
/// level settings with fog, a sun and a point light, intros of the runner,
/// the crate, the gate, an empty object (id 65530) and the "player" in list
/// A and a dormant crate in list B, the sinking's trigger and marker, and a
/// stream portal to kUnitNeighbour (portal 1, paired with the neighbour's
/// portal 2).
LevelUnitRecord sampleUnit();

/// The neighbour unit kNextUnit before it is written: the sample unit's
/// settings, sampleUnitCollision's ground drawn from it, the portal back
/// and the checkpoint kNextCheckpointUid, nothing else placed.
LevelUnitRecord sampleNextUnit();

/// A render model of one quad from (-size, -size) to (size, size) at
/// `height`, facing up (position, normal and texture coordinates 0 to 1),
/// drawn with `material` up to `lodFar` units away.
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

/// Adds an object that is never drawn at its intros (a trigger volume, a
/// marker, a spawner, an object that only carries a script): its object
/// list entry and its section file "pc-w\<name>.drm", an object base (the
/// dtpdata section `baseId`) with the never-drawn flag and no models.
void addNeverDrawnObject(SampleInstall& install, unsigned id, const std::string& name, uint32_t baseId);

/// Adds the sample unit, its neighbour, the "player" object list entry, the
/// gate object file (two tiled plates lying on the ground, the lit programs
/// with them) and the gate's object list entry (appended to the object list
/// record `install` already holds) to `install`.
void addSampleUnit(SampleInstall& install);

} // namespace qz::testkit
