#pragma once

// Applying the camera shakes to the camera the frame is drawn with.

#include "game/feedback/CameraShaker.h"

#include <glm/vec3.hpp>

namespace qz::game {

/// The drawn camera as the shakes see it.
struct ShakenView {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    glm::vec3 up{0.0f, 0.0f, 1.0f};
    float fov = 60.0f; ///< vertical, degrees
    friend bool operator==(const ShakenView&, const ShakenView&) = default;
};

/// The shake values of a frame drawn `a` (0..1) of the way from the
/// previous tick to the current one: previous x (1 - a) + current x a.
ShakeValues blendShakes(const ShakeValues& previous, const ShakeValues& current, float a);

/// `view` shaken by `values` (unchanged when all seven are 0): the eye moves
/// along right, down and forward; the view turns by roll about forward,
/// then yaw about down, then pitch about right (pitch acting first); the
/// target is the moved eye plus 1000 along the turned forward axis, up the
/// turned -down axis; the field of view changes within 0.1..3.0415928 rad.
ShakenView applyCameraShake(const ShakeValues& values, ShakenView view);

} // namespace qz::game
