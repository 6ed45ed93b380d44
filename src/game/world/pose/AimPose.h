#pragma once

#include "formats/anim/Pose.h"
#include "game/world/pose/PoseView.h"

namespace qz::anim {
struct Clip;
}

namespace qz::game {

/// What an aim cell's pose depends on besides its row and column.
struct AimPoseContext {
    bool firing = false;                 ///< a two-handed weapon shows its fire pose
    bool onBike = false;
    bool traversal = false;              ///< a one-handed traversal state
    const anim::Clip* neutral = nullptr; ///< the neutral aim clip, the fallback
    double aimTime = 0.0;                ///< seconds, the looping aim clips' clock
    bool holdLastFrame = false;          ///< sample the aim clip at its end instead of looping
};

/// The one-handed or long-gun aim pose of aim cell (row 0 up, 1 level, 2
/// down; column by horizontal sector) for the player's current weapon: its
/// fire pose at the first hand's time since the shot while `firing` (when
/// the weapon has that clip), else the motorcycle, traversal or standing
/// aim clip (the neutral clip when the weapon lacks it) looping at
/// `aimTime`. The rest pose without a library or any clip.
anim::Pose samplePistolAimPose(const PoseView& view, const AimPoseContext& request, int row, int column);

} // namespace qz::game
