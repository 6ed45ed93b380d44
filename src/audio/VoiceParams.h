#pragma once

#include "audio/DspParams.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::audio {

/// Mixer buses, each with a master gain.
namespace bus {
inline constexpr uint8_t kEffects = 0;  ///< sound effects
inline constexpr uint8_t kDialogue = 1; ///< dialogue streams and cinematics; never held
inline constexpr uint8_t kMusic = 2;    ///< music; never sent to the reverb
} // namespace bus

/// A voice request of `Mixer::playSound` and `Mixer::playPcm`. Callers fill
/// every field; the defaults are a plain, centred, non-positional effect.
struct VoiceParams {
    float volume = 1.0f;          ///< linear gain
    float pan = 0.0f;             ///< -1 left ... +1 right
    float pitch = 1.0f;           ///< playback rate factor; 1 = unchanged speed
    bool loop = false;
    uint8_t bus = bus::kEffects;  ///< 0, 1 or 2
    glm::vec3 position{0.0f};     ///< world position of a positional voice
    bool positional = false;
    float minDistance = 1.0f;     ///< full level up to this distance
    float maxDistance = 10000.0f; ///< silent from this distance (with a distance curve)
    bool world = false;           ///< a world sound: held by Mixer::holdWorld, sent to the reverb
    std::vector<DspParams> dsp;   ///< effect descriptions; types 5, 7 and 8 build filters
};

} // namespace qz::audio
