#pragma once

// Camera and feedback state the world holds: the orbit camera, the spline
// camera, camera shakes and gamepad rumble. Their steps are the cameras and
// feedback code's.

#include "game/world/seams/SeamCall.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// The player's third-person camera.
struct OrbitCamera {
    float yaw = 0.0f;   ///< radians
    float pitch = 0.0f; ///< radians
    float swing = 0.0f;
    float fov = 60.0f;  ///< degrees
    glm::vec3 position{0.0f};
    glm::vec3 target{0.0f};
    glm::vec3 up{0.0f, 0.0f, 1.0f};
    glm::vec3 previousPosition{0.0f}; ///< the previous tick's view, for drawing between ticks
    glm::vec3 previousTarget{0.0f};
    glm::vec3 previousUp{0.0f, 0.0f, 1.0f};

    /// Makes the previous-tick view the current one (no interpolation).
    void keepView() {
        previousPosition = position;
        previousTarget = target;
        previousUp = up;
    }
};

/// A running spline camera (from a unit's camera record).
struct SplineCamera {
    bool endRequest = false; ///< asks the camera to end
};

/// One channel of a rumble effect: kind 0 none, 1 ramp, 2 step.
struct RumbleChannel {
    int kind = 0;
    float scale = 0.0f;
    float bias = 0.0f;
    std::vector<std::pair<float, float>> keys; ///< (time, value), time order
};

struct RumbleEffect {
    std::string name;
    bool looping = false;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    std::vector<RumbleChannel> channels;
};

/// A running rumble effect.
struct RumbleSlot {
    const RumbleEffect* effect = nullptr; ///< into the World's rumbleEffects
    bool active = false;
    bool released = false;
    float time = 0.0f;
    float speed = 1.0f;
    float gain = 1.0f;
};

/// Direct motor pulses: a timer counts down and adds its level while positive.
struct RumblePulses {
    std::array<float, 2> timers{};
    std::array<float, 2> levels{};
};

/// A shake definition of the shake library.
struct ShakeDefinition {};
/// A camera shake being played.
struct ShakeSlot {
    const ShakeDefinition* shake = nullptr; ///< into the shaker's definitions; null: free
    float elapsed = 0.0f;                   ///< seconds
    float duration = 0.0f;                  ///< seconds
    std::array<float, 7> values{};          ///< x, y, z offsets and four angles of the last sample
};

/// The camera-shake player.
struct CameraShaker {
    static constexpr uint32_t kNoiseSeed = 625341585;
    std::map<std::string, ShakeDefinition> definitions;
    std::array<ShakeSlot, 8> slots{};
    glm::vec3 offset{0.0f};          ///< this tick's summed offset, world units
    std::array<float, 4> angles{};   ///< this tick's summed angles, radians
    glm::vec3 previousOffset{0.0f};  ///< the previous tick's
    std::array<float, 4> previousAngles{};
    uint32_t noise = kNoiseSeed;                          ///< the noise generator's state
};

} // namespace qz::game
