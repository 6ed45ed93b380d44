#pragma once

// The cameras' part of a save or snapshot ("camera" of the runtime object),
// read into a plain record before any of it reaches the cameras, so that a
// malformed value changes nothing.

#include "game/camera/CameraPose.h"
#include "game/camera/OrbitCamera.h"
#include "game/camera/SplinePath.h"

#include <glm/vec3.hpp>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qz::game {

/// The camera state a "camera" object restores.
struct SavedCameras {
    OrbitCamera orbit;            ///< the whole record, anchorMarkup resolved
    glm::vec3 position{0.0f};     ///< camera position and target, units
    glm::vec3 target{0.0f};
    float yaw = 0.0f;             ///< radians
    float pitch = 0.0f;
    struct UpAndFov {
        glm::vec3 up{0.0f};
        float fov = 0.0f;         ///< degrees
    };
    std::optional<UpAndFov> upAndFov; ///< when the camera object has "up"
    struct Blend {
        CameraPose from;          ///< yaw and pitch as the cameras have them
        float blendOut = 0.0f;    ///< seconds
    };
    std::optional<Blend> blend;   ///< when "blendFrom" is an array
    /// The spline camera to install; null: none (the active one is released).
    std::shared_ptr<SplineCamera> spline;
};

/// Thrown when a camera object is refused for a reason the JSON library
/// does not check (a speed history that is not 10 numbers).
class CameraStateRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qz::game
