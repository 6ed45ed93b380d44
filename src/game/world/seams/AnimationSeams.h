#pragma once

// The calls into the player animation code (posing, hair, wetness), which
// is not built yet: the body wetness step (WetnessSeams, a base of
// Wetness) and the World's posing (WorldAnimationSeams, a base of World).
// The animation code replaces each base with real members of the same
// names.

#include "game/world/seams/SeamCall.h"

namespace qz::game {

/// The animation code's operation on the body wetness.
struct WetnessSeams {
    /// Regions rise by `frames` while in water, else dry slowly, then spread
    /// along the bones (the tick passes dt x 30).
    SeamCall<void(float frames)> update;
};

/// What the World asks of the animation code.
struct WorldAnimationSeams {
    /// Builds the player's pose (snap: no blending, hair reset).
    SeamCall<void(bool snap, float dt)> posePlayer;
};

} // namespace qz::game
