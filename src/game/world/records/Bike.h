#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace qz::game {

/// One motorcycle of the world. Its handling belongs to the motorcycle code;
/// the world places the bikes of newly loaded units and resets their
/// previous-tick pose.
struct Bike {
    int uid = 0;
    std::string unit;          ///< the unit it stands in, empty for none
    glm::vec3 position{0.0f};  ///< relative to its unit
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float speed = 0.0f;        ///< units per second
    bool airborne = false;     ///< no wheel touches the ground (the motorcycle code sets it each tick)
    uint8_t rideMode = 0;      ///< 2: ridden under physics
    /// The previous tick's pose in world space (where drawing interpolates from).
    glm::vec3 previousPosition{0.0f};
    float previousYaw = 0.0f;
    float previousPitch = 0.0f;
    float previousRoll = 0.0f;
    /// Steering and wheel angles of this tick and the previous one, radians
    /// (the render scene poses the bike's bones from them).
    float steer = 0.0f;
    float previousSteer = 0.0f;
    float frontWheel = 0.0f;
    float previousFrontWheel = 0.0f;
    float rearWheel = 0.0f;
    float previousRearWheel = 0.0f;
};

} // namespace qz::game
