#pragma once

#include "audio/Dsp.h"
#include "audio/Pcm.h"
#include "audio/Reverb.h"
#include "audio/VoiceParams.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qz::vrx {
struct Drm;
}

namespace qz::audio {

/// The software mixer: renders every voice into one interleaved stereo stream
/// of 32-bit floats at 48000 Hz. The audio callback thread and the game thread
/// meet here; `mutex` guards every field below it. Other components read and
/// write the fields while holding `mutex`, and release it before calling a
/// mixer operation (the mutex is not recursive).
struct Mixer {
    /// The listener, written by the game loop each frame from the camera.
    struct Listener {
        glm::vec3 position{0.0f, 0.0f, 0.0f};
        glm::vec3 forward{0.0f, 1.0f, 0.0f};
        glm::vec3 up{0.0f, 0.0f, 1.0f};
    };

    /// One playing sound.
    struct Voice {
        uint32_t id = 0;                ///< never 0
        std::shared_ptr<const Pcm> pcm; ///< shared with the sound map, a cache or a slot
        float volume = 1.0f;
        float pan = 0.0f;
        float pitch = 1.0f;
        bool loop = false;
        uint8_t bus = 0;
        glm::vec3 position{0.0f};
        bool positional = false;
        float minDistance = 1.0f;
        float maxDistance = 10000.0f;
        bool world = false;             ///< paused by holdWorld, sent to the reverb
        std::vector<DspParams> dsp;     ///< the effect descriptions it was started with
        double cursor = 0;              ///< read position in source frames: sinceAnchor frames of anchorStep past the anchor
        double step = 1;                ///< source frames per output frame, recomputed at every mix
        double anchor = 0;              ///< where the positions since the last wrap or change of step count from
        uint64_t sinceAnchor = 0;       ///< output frames since the anchor
        double anchorStep = 0;          ///< the step counted with since the anchor (0: none yet)
        double played = 0;              ///< source frames advanced since the start
        float gain = 1;                 ///< fade ramp: current gain
        float targetGain = 1;           ///< fade ramp: where the ramp stops
        float gainStep = 0;             ///< fade ramp: gain change per output frame
        bool stopWhenFaded = false;     ///< end when a ramp reaches a target of 0 or less
        bool finished = false;          ///< done; removed at the end of the next mix
        std::vector<float> stemGains;   ///< gain per channel pair (stem), used by music
        std::vector<std::unique_ptr<Dsp>> effects; ///< filters run in order on the voice's block
    };

    /// The highest channel count a voice is heard with; later channels are silent.
    static constexpr unsigned kHeardChannels = 12;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// Starts a voice on the registered sound `soundId`. 0 when the id is not
    /// registered or its sound holds no whole frame.
    int playSound(uint32_t soundId, const VoiceParams& params);
    /// Starts a voice on `pcm`; 0 when it is null or holds no whole frame.
    int playPcm(std::shared_ptr<const Pcm> pcm, const VoiceParams& params);
    /// Starts a music voice: bus 2, world, volume and pitch 1, looping when
    /// the sound's loopStart is 0 or more, gain and target gain `gain`, the
    /// given stem gains. Returns the id, or 0.
    int playMusic(std::shared_ptr<const Pcm> pcm, std::vector<float> stemGains, float gain);
    /// Fades the voice out linearly over `seconds` and ends it at silence; at
    /// once when `seconds` is not above 0 or its gain is already 0.
    void stop(int voice, float seconds);
    /// Silences and ends the voice at once.
    void stopImmediately(int voice);
    /// Seconds of source material played by the voice (played / its rate);
    /// empty when no unfinished voice has the id or its rate is 0.
    std::optional<double> voiceTime(int voice);

    /// Renders `frames` stereo frames into `out` (overwriting it). Not
    /// clamped. Removes the voices that finished.
    void mix(float* out, size_t frames);

    /// The output callback (the platform's pull signature): renders
    /// len / 8 frames through `mix` into `stream`.
    static void audioCallback(void* mixer, uint8_t* stream, int len);

    /// Decodes every wave section (type 6) of `drm`, in section order, and
    /// registers each sound under its section id, replacing an earlier one.
    /// Decoding runs outside the lock. A malformed section throws
    /// FormatError; the sections before it stay registered.
    void loadBank(const vrx::Drm& drm);

    uint32_t sampleRate = 48000;
    std::mutex mutex;
    std::vector<Voice> voices;                                            ///< start order
    std::unordered_map<uint32_t, std::shared_ptr<const Pcm>> sounds;      ///< by section id
    uint32_t nextVoiceId = 1;
    Listener listener;
    std::array<float, 3> busGain{1.0f, 1.0f, 1.0f};                       ///< effects, dialogue, music
    bool holdWorld = false;                                               ///< pause world voices outside bus 1
    std::function<float(float distance, float minDistance, float maxDistance)> distanceGain;
    uint32_t stream = 0;                     ///< the open output device; 0 = none
    std::vector<float> outBuffer;            ///< the callback's block (2 floats a frame)
    std::vector<float> voiceBuffer;          ///< one voice's block
    std::vector<float> sendBuffer;           ///< the reverb send block
    Reverb reverb;

private:
    int startVoice(std::shared_ptr<const Pcm> pcm, const VoiceParams& params); // caller holds mutex
    Voice* findLive(int voice);                                                // caller holds mutex
    void renderVoice(Voice& voice, float* out, size_t frames, const glm::vec3& right, bool reverbOn);
};

/// The game's distance curve of positional voices: 0 from `maxDistance` on,
/// 1 up to `minDistance`, ((max - d) / (max - min))^2 between.
float distanceRolloff(float distance, float minDistance, float maxDistance);

} // namespace qz::audio
