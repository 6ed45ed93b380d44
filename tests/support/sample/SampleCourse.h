#pragma once

#include "support/anim/Animation.h"
#include "support/level/LevelUnitGeneral.h"
#include "support/level/UnitCollision.h"
#include "support/sample/SampleInstall.h"

#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// Archive names and values of the sample course, the unit the player's
/// movement is played on.
namespace sample {
/// A floor at z 0; an upper tier at z 500 reaching 900 past the spawn; a
/// 100 step down to a lower tier at z 400, 4000 long, ending in a 400 drop.
inline constexpr const char* kCourse = "pc-w\\sample_course.drm";
/// The unit origin, which moves the unit's collision (not its intros): 0,
/// so that the "player" intro stands on the upper tier.
inline constexpr float kCourseOrigin[3] = {0.0f, 0.0f, 0.0f};
inline constexpr int32_t kCoursePlayerUid = 16;
inline constexpr float kCourseUpperZ = 500.0f;
inline constexpr float kCourseLowerZ = 400.0f;
inline constexpr float kCourseStepX = 900.0f;  ///< the step down, past the spawn at x 0 (unit space)
inline constexpr float kCourseEdgeX = 4900.0f; ///< the lower tier's far edge
/// Root speeds of the looping gait clips, units per second.
inline constexpr float kWalkSpeed = 300.0f;
inline constexpr float kRunSpeed = 900.0f;
inline constexpr float kSprintSpeed = 1300.0f;
inline constexpr float kWadeSpeed = 200.0f; ///< "wading_walk", in the weather unit's shallow end
/// Beside the lower tier (its y 500 side), a 40 degree ramp from the tier's
/// top down to the floor, x from kCourseRampX0 to kCourseRampX1; its faces
/// are slide faces.
inline constexpr float kCourseRampX0 = 2000.0f;
inline constexpr float kCourseRampX1 = 2600.0f;
inline constexpr float kCourseRampDegrees = 40.0f;
/// 1000 past the drop, a square pool 1500 wide whose basin lies 1300 below
/// the floor, with a water volume (24 bytes: no waves, no current) whose
/// top lies 100 below the floor.
inline constexpr float kCoursePoolX0 = 5900.0f;
inline constexpr float kCoursePoolSide = 1500.0f;
inline constexpr float kCoursePoolDepth = 1300.0f;
inline constexpr float kCoursePoolWaterZ = -100.0f;
inline constexpr uint16_t kCoursePoolWaterId = 810;
/// Root speeds of the crouch walk and the roll, units per second.
inline constexpr float kCrouchSpeed = 150.0f;
inline constexpr float kRollSpeed = 450.0f;
/// On the floor behind the spawn (unit space): a checkpoint, and 500 past
/// it a treasure ("sample_rw_treasure"), for the respawn at a checkpoint.
inline constexpr int32_t kCourseCheckpointUid = 1220;
inline constexpr float kCourseCheckpoint[3] = {-2000.0f, 2000.0f, 0.0f};
inline constexpr int32_t kCourseTreasureUid = 1221;
inline constexpr float kCourseTreasure[3] = {-2000.0f, 2500.0f, 0.0f};
} // namespace sample

/// The player clips that carry root motion: "ng_walk", "ng_run" and
/// "sprint_loop" moving forward at their speeds, "ng_run_start" speeding up
/// to the run and "ng_running_stop" slowing from it over 15 frames each,
/// "ng_turn_center" turning half a turn; "Crouch_Front" at the crouch speed,
/// "ng_roll_front" at the roll speed over 15 frames, "swim_climbout" rising
/// 200 and moving 300 forward over 30 frames; the traversal and climbing
/// clips (traversalClips); last "wading_walk" at the wading speed.
std::vector<std::pair<std::string, AnimSection>> playerRootMotionClips();

/// The faces of a box from `low` to `high` without its bottom (a block of
/// the course standing on its floor).
void addBox(CollisionMeshRecord& mesh, glm::vec3 low, glm::vec3 high);

/// The bottom of a pit from (x0, y0) to (x1, y1), `depth` below the floor
/// at z 0, and its four walls up to the floor, every face towards the inside.
void addPit(CollisionMeshRecord& mesh, float x0, float y0, float x1, float y1, float depth);

/// The course before it is written, and its collision (unit space).
LevelUnitRecord sampleCourse();
UnitCollisionRecord sampleCourseCollision();

/// Adds the course unit to `install`.
void addSampleCourse(SampleInstall& install);

} // namespace qz::testkit
