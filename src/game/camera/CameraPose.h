#pragma once

#include <glm/vec3.hpp>

namespace qz::game {

/// A camera as the world's cameras keep it each tick. The drawing looks from
/// `position` at `target` with `up`; yaw and pitch are the orbit camera's
/// angles (the direction (cos pitch cos yaw, cos pitch sin yaw, sin pitch)).
struct CameraPose {
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    float yaw = 0.0f;        ///< radians about +Z
    float pitch = -0.0225f;  ///< radians, positive looks up
    glm::vec3 up{0.0f, 0.0f, 1.0f};
    float fov = 0.0f;        ///< degrees; 0: the cameras' base field of view
    float swing = 0.0f;      ///< radians a tick the view swings by; the tick's camera step zeroes it first

    friend bool operator==(const CameraPose&, const CameraPose&) = default;
};

} // namespace qz::game
