#pragma once

#include "support/anim/Animation.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// Archive names and values of the sample track, the unit the motorcycle
/// is ridden on.
namespace sample {
/// A flat floor at z 0, 30000 long (x from kTrackStartX) and 4000 wide (y
/// from -2000 to 2000); the player stands at the origin, a parked
/// "motorcycle" heading +x at kTrackBikeX on the x axis.
inline constexpr const char* kTrack = "pc-w\\sample_track.drm";
inline constexpr float kTrackStartX = -2000.0f;
inline constexpr float kTrackLength = 30000.0f;
inline constexpr float kTrackHalfWidth = 2000.0f;
inline constexpr int32_t kTrackPlayerUid = 16;
inline constexpr int32_t kTrackBikeUid = 401;
inline constexpr float kTrackBikeX = 1000.0f;
/// Beside the road: a burning torch ("sample_torch") off the bike's line,
/// the weather object "rainfx" (the unit's rain) over the start, and near
/// the road's end a checkpoint, unit space.
inline constexpr int32_t kTrackTorchUid = 402;
inline constexpr float kTrackTorchAt[3] = {3000.0f, 1200.0f, 0.0f};
inline constexpr int32_t kTrackRainUid = 403;
inline constexpr float kTrackRainAt[3] = {0.0f, 0.0f, 400.0f};
inline constexpr int32_t kTrackCheckpointUid = 404;
inline constexpr float kTrackCheckpoint[3] = {27000.0f, 1500.0f, 0.0f};
/// The object list id of "motorcycle".
inline constexpr unsigned kMotorcycleObjectId = 880;
/// The mount clip's root brings the rider from this far at the bike's left
/// onto the seat in one second; the dismount clip takes the rider back.
inline constexpr float kMountSide = 120.0f;
/// The motorcycle's seat (its model's units, over its origin): its top at
/// z 160, from y -25 to 110 along the bike (forward is -y) and 45 to
/// each side.
inline constexpr float kSeatTop = 160.0f;
inline constexpr float kSeatFront = -25.0f;
inline constexpr float kSeatBack = 110.0f;
} // namespace sample

/// The motorcycle's two clips with root motion, by name: the mount and the
/// dismount, 30 frames (1 s) each.
std::vector<std::pair<std::string, AnimSection>> motorcycleRootMotionClips();

/// The rider's clip of the motorcycle's ride clips (idle with a foot down,
/// riding, leaning, braking, jumping and the stunts share it): one frame of
/// the player's body seated at the bike's origin, the pelvis (bone 1)
/// lowered 35 units so that it rests on the seat, the upper body (bone
/// 14) leaning forward, the thighs (hips 4 and 9) forward and out to
/// either side of the tank, the shins (knees 5 and 10) down to the foot
/// pegs beside the frame, and the upper arms (53 and 78) forward toward the
/// handlebar.
AnimSection motorcycleSeatedClip();

/// The track before it is written (the player, the parked bike, the torch,
/// the rain and the checkpoint), and its collision (unit space).
LevelUnitRecord sampleTrack();
UnitCollisionRecord sampleTrackCollision();

/// Adds the track unit and the "motorcycle" object list entry to `install`.
void addSampleTrack(SampleInstall& install);

} // namespace qz::testkit
