#pragma once

// What the movement states read of a clip's timing and root tracks.

#include "formats/anim/Clip.h"

namespace qz::game {

/// Track 0: the root's rotation (z is the turn about the vertical).
inline constexpr int kRootRotationTrack = 0;
/// Track 6: the root's translation.
inline constexpr int kRootTranslationTrack = 6;

/// A clip's length in seconds: frameCount x frameTicks / 3000.
inline double clipDuration(const anim::Clip& clip) {
    return double(clip.frameCount) * double(clip.frameTicks) / 3000.0;
}

} // namespace qz::game
