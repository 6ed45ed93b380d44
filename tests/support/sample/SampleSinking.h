#pragma once

// The sample install's in-game cinematic: the stream "sample_sinking" of the
// cinematic unit l1_cine_ship_sinking, named by that unit's cinematic table
// and cinematic object, and set off by a trigger volume ahead of the sample
// unit's spawn.

#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <cstdint>

namespace qz::testkit {

namespace sample {
inline constexpr const char* kSinkingName = "sample_sinking";
inline constexpr const char* kSinking = "pc-w\\cinstream\\sample_sinking.mul";
inline constexpr const char* kSinkingUnit = "l1_cine_ship_sinking";
/// The three cinematic units every World loads when it is made, in its order.
inline constexpr const char* kCinematicUnitNames[3] = {kSinkingUnit, "l3_mansion_exterior_afterburn",
                                                       "l6_ship_ombrel_room"};
inline constexpr int kSinkingFrames = 60;
inline constexpr int kSinkingCutFrame = 30; ///< the second camera takes over here
/// Object-list ids of the cinematic unit's objects.
inline constexpr unsigned kCinematicObjectId = 920;  ///< "cinematic_object"
inline constexpr unsigned kSinkingTriggerId = 921;   ///< "sample_sinking_triggervolume"
inline constexpr unsigned kSinkingMarkerId = 922;    ///< "sample_sinking_marker"
/// Their uids.
inline constexpr int32_t kSinkingObjectUid = 930;
inline constexpr int32_t kSinkingTriggerUid = 931;
inline constexpr int32_t kSinkingMarkerUid = 932;
/// The trigger (in the sample unit, whose triggers are live), 400 units
/// ahead of its spawn along its heading (the spawn turn less a quarter
/// turn), and its box half extent. The cinematic unit lies at the world's
/// origin, as the sample unit does.
inline constexpr float kSinkingTrigger[3] = {93.0f, -389.5f, 0.0f};
/// The box: 50 units each way across, 20 up and down around the trigger
/// point (200 above the player's feet) of a player standing at the floor's
/// level, so that one teleported in is inside at once and one walking off
/// the spawn's floor towards it has fallen below it.
inline constexpr float kSinkingTriggerHalf = 50.0f;
inline constexpr float kSinkingTriggerHalfHeight = 20.0f;
inline constexpr float kTriggerPointRaise = 200.0f;
/// The area marker (in the sample unit), 500 units ahead of the spawn: the
/// cinematic's origin.
inline constexpr float kSinkingMarker[3] = {117.7f, -486.5f, 0.0f};
/// The player actor walks this far along x from the marker; its heading
/// (rotation z) is the spawn's turn.
inline constexpr float kSinkingWalk = 300.0f;
inline constexpr float kSinkingHeading = 0.25f;
/// Its cameras: field of view (radians) and depth of field.
inline constexpr float kSinkingFov = 1.2f;
inline constexpr float kSinkingFocus = 1000.0f;
inline constexpr float kSinkingAperture = 2.0f;
inline constexpr float kSinkingFocal = 50.0f;
/// Its sound: 2 s at 22050 Hz, mono.
inline constexpr uint32_t kSinkingSoundSamples = 44100;
} // namespace sample

/// The floor the sinking's end places the player on: a 500 x 500 patch of
/// the sample unit (unit space, less the unit origin) around the marker
/// moved by the walk.
CollisionMeshRecord sinkingFloor(const float (&unitOrigin)[3]);

/// Adds to the sample unit the trigger volume (its box record and its
/// script class, after the unit's sections) that sets the cinematic off,
/// and the cinematic's area marker: the end of a cinematic places the
/// player from markers of the level units, which the cinematic units are not.
void addSinkingIntros(LevelUnitRecord& unit);

/// Adds the stream and the three cinematic units every World loads:
/// l1_cine_ship_sinking holding the cinematic table and the cinematic
/// object; each of them with a set (a floor drawn as the tour's
/// grounds are, the tour's sky, a "player" intro on the floor), and adds
/// the object-list entries and the object files (never drawn) of the
/// cinematic object, the trigger and the marker.
void addSampleSinking(SampleInstall& install);

} // namespace qz::testkit
