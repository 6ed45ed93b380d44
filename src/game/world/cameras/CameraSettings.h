#pragma once

namespace qz::game {

/// The cameras' base values: the field of view the game's settings choose
/// and the height of the binocular eye.
struct CameraSettings {
    float baseFov = 60.0f;    ///< degrees
    float eyeHeight = 375.0f; ///< the binocular eye above the player's position, units
};

} // namespace qz::game
