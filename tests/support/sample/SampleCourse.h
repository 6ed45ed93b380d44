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
} // namespace sample

/// The player clips that carry root motion: "ng_walk", "ng_run" and
/// "sprint_loop" moving forward at their speeds, "ng_run_start" speeding up
/// to the run and "ng_running_stop" slowing from it over 15 frames each,
/// "ng_turn_center" turning half a turn.
std::vector<std::pair<std::string, AnimSection>> playerRootMotionClips();

/// The course before it is written, and its collision (unit space).
LevelUnitRecord sampleCourse();
UnitCollisionRecord sampleCourseCollision();

/// Adds the course unit to `install`.
void addSampleCourse(SampleInstall& install);

} // namespace qz::testkit
