#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

namespace qz::render {

/// The camera of a frame, filled by its user (the defaults are no usable
/// camera). World space is right-handed with Z up; matrices are column-major
/// and transform column vectors.
struct Camera {
    glm::vec3 position{0.0f};   ///< eye, world units
    float yaw = 0.0f;           ///< radians about Z; 0 looks along +X
    float pitch = 0.0f;         ///< radians; positive looks up
    float fovDeg = 0.0f;        ///< vertical field of view, degrees
    float zNear = 0.0f;         ///< near plane distance, world units
    float zFar = 0.0f;          ///< far plane distance, world units
    glm::vec3 up{0.0f, 0.0f, 1.0f}; ///< up vector of the view matrix
    glm::vec2 jitter{0.0f};     ///< sub-pixel projection offset in clip units
    glm::vec4 clipPlane{0.0f};  ///< world-space plane (a, b, c, d); all zero = no oblique clipping

    /// (cos pitch cos yaw, cos pitch sin yaw, sin pitch).
    glm::vec3 forward() const;
    /// Right-handed look-at from `position` along forward() with `up`.
    glm::mat4 view() const;
    /// Perspective projection with clip depth -1..1, jitter and the oblique
    /// near plane of `clipPlane`. `aspect` is width / height.
    glm::mat4 projection(float aspect) const;
    /// The projection with clip depth 0..1 times view().
    glm::mat4 viewProjectionZeroOne(float aspect) const;
    /// Turns yaw and pitch toward `target`; nothing changes when the target
    /// is within 0.001 of the eye.
    void lookAt(const glm::vec3& target);
};

/// A planar reflection: the camera mirrored in the plane z = planeZ and the
/// matrix that maps a world vector to the reflection texture (divide the
/// first two results by the third).
struct MirrorCamera {
    Camera camera;
    std::array<glm::vec4, 3> textureMatrix{}; ///< three columns
};

/// Mirrors `camera` in z = planeZ. `yUp` is true when texture v grows upward
/// (OpenGL) and false otherwise (Vulkan).
MirrorCamera mirrorCamera(const Camera& camera, bool yUp, float aspect, float planeZ);

} // namespace qz::render
