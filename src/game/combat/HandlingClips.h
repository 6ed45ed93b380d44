#pragma once

#include <string>

namespace qz::game {

/// A weapon's draw, holster and reload clips in a movement state, with
/// their lengths in seconds.
struct HandlingClips {
    std::string drawClip, holsterClip, reloadClip;
    float drawTime = 0.0f;
    float holsterTime = 0.0f;
    float reloadTime = 0.0f;
};

} // namespace qz::game
