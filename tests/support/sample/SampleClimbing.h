#pragma once

#include "support/anim/Animation.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// The climbing corner of the sample course (unit space), west of the
/// course's floor (x below -3000) on a floor of its own at z 0.
namespace sample {
/// A platform 1200 high, x -13000 to -7000, y 1500 to 2500, with a ladder
/// (kind 9) up its x -13000 face centred on y 2000.
inline constexpr float kClimbFloorX0 = -14000.0f;
inline constexpr float kLadderFaceX = -13000.0f;
inline constexpr float kLadderY = 2000.0f;
inline constexpr float kPlatformZ = 1200.0f;
inline constexpr uint16_t kLadderId = 1000;
/// Two horizontal poles (kind 6) along y from -2500 to -1500, 450 up (the
/// sample body's hands hang 235 above its feet: a standing jump reaches
/// them), at x -12000 and 900 further on.
inline constexpr float kPoleX0 = -12000.0f;
inline constexpr float kPoleSpacing = 900.0f;
inline constexpr float kPoleZ = 450.0f;
inline constexpr uint16_t kPoleId = 1001;       ///< the first pole
inline constexpr uint16_t kSecondPoleId = 1002;
/// A pillar (kind 15) 1000 high at (-10000, -2000) with a perch (kind 13) on top.
inline constexpr uint16_t kPillarId = 1003;
inline constexpr uint16_t kPerchId = 1004;
/// Five climb holds (kinds 16 to 20) on the x -9000 face of a wall 1500 high.
inline constexpr uint16_t kFirstHoldId = 1005;
/// A ledge (kind 1) 600 up at x -8000 with a wall 100 behind it.
inline constexpr uint16_t kWalledLedgeId = 1010;
/// A pit 1600 wide (x -6600 to -5000), y -1000 to 1000, 1500 deep, with a
/// "ceiling" grapple object 1800 above its middle.
inline constexpr float kPitX0 = -6600.0f, kPitX1 = -5000.0f;
inline constexpr float kPitY0 = -1000.0f, kPitY1 = 1000.0f;
inline constexpr float kPitDepth = 1500.0f;
inline constexpr float kGrappleZ = 1800.0f;
inline constexpr int32_t kGrappleUid = 501;
inline constexpr unsigned kGrappleObjectId = 1011;
inline constexpr const char* kGrappleObjectName = "sample_grapple_ceiling";
} // namespace sample

/// The climbing clips with root motion: "ladder_detach_ground_top" rising
/// 575.221 and moving 250 forward onto the platform over 30 frames.
std::vector<std::pair<std::string, AnimSection>> climbingClips();

/// Adds the climbing corner to the course: its floor, pit, blocks and
/// markup items, the grapple object's intro, its object file and its
/// object list entry.
void addClimbingCourse(LevelUnitRecord& unit, UnitCollisionRecord& collision, SampleInstall& install);

} // namespace qz::testkit
