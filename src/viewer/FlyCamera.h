#pragma once

#include "render/camera/Camera.h"
#include "scene/model/SceneData.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string_view>

namespace qz::viewer {

/// Length of one camera tick: the camera moves in fixed steps of 1/60 s.
inline constexpr double kTickSeconds = 1.0 / 60.0;
/// At most this many ticks run in one frame; a longer stall is dropped.
inline constexpr unsigned kMaxTicksPerFrame = 8;
/// Pitch limit, radians (about 89 degrees), either way.
inline constexpr float kPitchLimit = 1.553343f;
/// Mouse look, radians per pixel of relative motion.
inline constexpr float kMouseLookRate = 0.0025f;
/// Gamepad look, radians per second at full deflection.
inline constexpr float kStickLookRate = 2.5f;
/// Speed factor of either Shift key.
inline constexpr float kFastFactor = 4.0f;
/// Speed factor of one mouse-wheel step.
inline constexpr float kWheelFactor = 1.25f;

/// The viewer's free-flying camera: the render camera, its fly speed and the
/// fixed-tick state that moves it.
struct FlyCamera {
    /// position (the interpolated one once `interpolate` ran), yaw and pitch
    /// in radians, field of view in degrees, near 1 and far 100000 unless
    /// the framing widened them, up (0, 0, 1), no jitter or clip plane.
    render::Camera camera;
    float speed = 500.0f;     ///< world units per second
    glm::vec3 current{0.0f};  ///< position after the last tick
    glm::vec3 previous{0.0f}; ///< position before the last tick
    double accumulator = 0.0; ///< seconds not yet run as ticks, [0, kTickSeconds) after a frame
    uint64_t ticks = 0;       ///< ticks run since the start
    uint64_t clockDrops = 0;  ///< frames whose time exceeded kMaxTicksPerFrame ticks

    /// Sets the camera's position and both tick positions to `position`.
    void place(glm::vec3 position);
};

/// The start camera for a scene. A description beginning "PLACEHOLDER
/// SCENE": from (-1100, -1300, 700) towards (0, 0, 100), speed 500.
/// Otherwise framed on the world-space bounds of every vertex (model
/// matrices applied): with centre c and r = max(1, half the diagonal), from
/// c + (-1.26 r, -1.68 r, 0.98 r) towards c, speed r / 4, far plane
/// max(100000, 20 r), near plane far / 100000; a scene without vertices
/// leaves the camera at the origin looking along +x at speed 500.
FlyCamera frameCamera(const scene::SceneData& scene, std::string_view description, float fovDeg);

/// Mouse look: yaw and pitch turned by relative motion `dx`, `dy` (pixels,
/// +y down) at kMouseLookRate; pitch is left for clampPitch.
void mouseLook(render::Camera& camera, float dx, float dy);

/// `pitch` held within [-kPitchLimit, kPitchLimit].
float clampPitch(float pitch);

/// The fly speed after `steps` wheel steps (positive away from the user):
/// each step up multiplies it by kWheelFactor, each step down divides it.
float wheelSpeed(float speed, float steps);

/// A gamepad axis (-32768..32767) as -1..1: 0 inside the dead zone of 0.15,
/// the rest rescaled so that full deflection gives 1.
float stickValue(int16_t raw);

/// The unit-or-shorter move direction for the move axes (forward, right, up;
/// each typically -1..1) at yaw and pitch: forward along the view, right
/// level and to the right, up along +z; normalised when longer than 1.
glm::vec3 moveDirection(float yaw, float pitch, float forward, float right, float up);

/// The camera's velocity, world units per second: moveDirection at the
/// camera's yaw and pitch times the fly speed, times kFastFactor when
/// `fast` (either Shift key).
glm::vec3 flyVelocity(const FlyCamera& fly, float forward, float right, float up, bool fast);

/// Runs the camera ticks that `dt` seconds (negative counts as 0) complete:
/// each tick moves the camera by `velocity` x kTickSeconds (the previous
/// position taking the value before). Past kMaxTicksPerFrame ticks, exactly
/// that many run, the accumulator is cleared and one clock drop counted.
/// Returns the number of ticks run.
unsigned runTicks(FlyCamera& fly, double dt, glm::vec3 velocity);

/// Sets the camera's position between the last two tick positions by the
/// accumulator's share of a tick: current x alpha + previous x (1 - alpha).
void interpolate(FlyCamera& fly);

} // namespace qz::viewer
