#pragma once

#include "support/anim/Animation.h"
#include "support/level/UnitCollision.h"

#include <string>
#include <utility>
#include <vector>

namespace qz::testkit {

/// The traversal corner of the sample course (unit space), on the floor at
/// y below -800, away from the tiers.
namespace sample {
/// A block 660 high, x 0 to 1000, y -2600 to -800.
inline constexpr float kBlockX0 = 0.0f, kBlockX1 = 1000.0f;
inline constexpr float kBlockY0 = -2600.0f, kBlockY1 = -800.0f;
inline constexpr float kBlockZ = 660.0f;
/// Its ledge: 1000 along the x 0 face from y -1600 to -2600, then round the
/// convex corner 200 along the y -2600 face (the top on the left of the
/// point order).
inline constexpr uint16_t kBlockLedgeId = 800;
/// A second ledge on the same face, 600 beside the first: y -800 to -1000.
inline constexpr uint16_t kSideLedgeId = 801;
/// A balance beam 1400 long at y -2100 from the block's top (x 900) over a
/// 1200 gap to a second block (x 2200 to 4600, y -2600 to -1600, as high).
inline constexpr uint16_t kBeamId = 802;
inline constexpr float kBeamY = -2100.0f;
inline constexpr float kBeamX0 = 900.0f, kBeamX1 = 2300.0f;
inline constexpr float kFarBlockX0 = 2200.0f, kFarBlockX1 = 4600.0f;
/// A wall 250 high and 200 deep, x -1500 to -1300, y -1200 to -800, with a
/// ledge on its near (x -1500) top edge: the hurdle.
inline constexpr uint16_t kHurdleLedgeId = 803;
inline constexpr float kHurdleX0 = -1500.0f, kHurdleX1 = -1300.0f;
inline constexpr float kHurdleY0 = -1200.0f, kHurdleY1 = -800.0f;
inline constexpr float kHurdleZ = 250.0f;
/// Root speeds of the shimmy and the beam walk, units per second.
inline constexpr float kShimmySpeed = 150.0f;
inline constexpr float kBeamWalkSpeed = 250.0f;
} // namespace sample

/// The traversal clips with root motion: "ledgeb_climbup_fast" rising 495
/// and moving 250 forward over 30 frames, "ledgeb_right" moving right at
/// the shimmy speed, "bbeam_walk" forward at the beam speed, and the
/// "hurdle_low_over" pair moving 450 forward over 30 frames, rising 330 and
/// ending 250 up.
std::vector<std::pair<std::string, AnimSection>> traversalClips();

/// Adds the two blocks and the hurdle wall to `mesh`.
void addTraversalCourse(CollisionMeshRecord& mesh);

/// The block's two ledges, the beam and the hurdle's ledge.
std::vector<MarkupItemRecord> traversalItems();

} // namespace qz::testkit
