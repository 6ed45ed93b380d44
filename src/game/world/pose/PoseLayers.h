#pragma once

// The layers the player's pose is built from besides the base clip: the
// motion of a clip added to a pose, the upper-body mask, the aim sectors of
// the combat overlay and the two upper-body overlays.

#include "formats/anim/Clip.h"
#include "formats/anim/Pose.h"
#include "game/world/pose/PoseView.h"
#include "scene/model/Skeleton.h"

#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace qz::game {

/// Adds to every bone of `pose` the motion of `clip` from its first frame to
/// `t` seconds (non-looping samples at 0 and t): rotation p · q0⁻¹ · qt,
/// translation + (at t − at 0); scale untouched.
void addClipDelta(const scene::Skeleton& skeleton, anim::Pose& pose, const anim::Clip& clip, double t);

/// Axis times angle of `q` (normalised first; zero length: no rotation):
/// near the identity (|w| > 0.87758255) the angle comes from the vector
/// part's length, else from w; the axis is (0, 0, 1) when w is ±1.
glm::vec3 axisTimesAngle(glm::quat q);

/// One flag per bone: bone 14 and every later bone whose parent is set.
std::vector<bool> upperBodyMask(const scene::Skeleton& skeleton);

/// Which aim table the combat overlay reads.
enum class AimContext { Bike, Traversal, TwoHanded, Standing };

/// The pair of aim columns a horizontal aim falls between and the weight
/// of the higher one.
struct AimSector {
    int low = 0;
    int high = 1;
    float weight = 0.0f; ///< 0..1
};

/// The columns and weight for horizontal aim `aim` (radians) in `context`.
AimSector horizontalAimSector(AimContext context, float aim);

/// The vertical row (0 up when `aim` ≥ 0, else 2 down) and its weight
/// min(1, |aim| / the context's limit for that direction).
AimSector verticalAimRow(AimContext context, float aim);

/// The combat upper-body overlay (aim, fire, pump, reload, draw, holster)
/// mixed into `base`, the looping aim clips at `aimTime` seconds; nothing
/// while the weapon is not drawn at all.
void applyCombatOverlay(const PoseView& view, double aimTime, anim::Pose& base);

/// The grenade throw mixed into the upper body of `base` while it runs.
void applyGrenadeOverlay(const PoseView& view, anim::Pose& base);

} // namespace qz::game
