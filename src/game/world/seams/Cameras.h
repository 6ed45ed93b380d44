#pragma once

// Feedback state the world holds: camera shakes and gamepad rumble. Their
// steps are the feedback code's. (The cameras themselves are game/camera/.)

#include "game/world/seams/SeamCall.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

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
