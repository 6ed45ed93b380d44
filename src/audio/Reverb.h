#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qz::audio {

/// The 13 reverb values as the game stores them (byte offset = 4 x index):
/// 1 room level (mB), 2 room high-frequency level (mB), 4 decay time (s),
/// 5 decay high-frequency ratio, 6 reflections level (mB), 7 reflections
/// delay (s), 8 reverb level (mB), 9 reverb delay (s), 10 diffusion (%),
/// 12 high-frequency reference (Hz); 0, 3 and 11 are kept but not read.
/// A level of -10000 mB or less is silence.
struct ReverbProperties {
    std::array<float, 13> values{};
    float& operator[](size_t i) { return values[i]; }
    float operator[](size_t i) const { return values[i]; }
    friend bool operator==(const ReverbProperties&, const ReverbProperties&) = default;

    /// The off preset: the mixer's default and the record applied when no
    /// reverb zone is in force. Both reverb gains are 0 with it.
    static ReverbProperties off();
};

/// The room reverb behind all voices: an input low-pass, a pre-delay line
/// with an early and a late tap, 16 damped comb filters (8 per side) and
/// 8 all-pass filters (4 per side), delay lengths scaled from the classic
/// 44.1 kHz tunings to 48 kHz. Runs under the mixer's mutex.
struct Reverb {
    struct Comb {
        std::vector<float> buffer; ///< the delay line, zeroed at construction
        uint64_t index = 0;        ///< read/write position
        float store = 0;           ///< the damping filter's memory
        float feedback = 0;        ///< loop gain
        float damp = 0;            ///< damping, 0 to 0.95
    };
    struct Allpass {
        std::vector<float> buffer;
        uint64_t index = 0;
    };

    static constexpr size_t kPreDelay = 19202; ///< pre-delay line length in samples (0.4 s)

    /// Builds the delay lines for 48000 Hz and applies the off preset.
    Reverb();

    /// Stores `p` and recomputes gains, comb feedback and damping, the input
    /// low-pass, the all-pass feedback and the two taps. The contents of the
    /// delay lines are kept, so a change does not cut the tail. A value that
    /// is not finite is taken as the off preset's value at its index.
    void setProperties(const ReverbProperties& p);

    /// True when either output gain is above 0; only then does the mix feed
    /// and run the reverb.
    bool active() const { return lateGain > 0 || earlyGain > 0; }

    /// Runs `frames` stereo frames of the send block and adds the reverb's
    /// output to `out`.
    void process(const float* send, float* out, size_t frames);

    uint32_t sampleRate = 48000;
    ReverbProperties properties;        ///< the last applied record, as given
    std::array<Comb, 16> combs;         ///< 0-7 left, 8-15 right
    std::array<Allpass, 8> allpasses;   ///< 0-3 left chain, 4-7 right chain
    std::vector<float> preDelay;        ///< kPreDelay samples
    uint64_t writeIndex = 0;
    uint64_t earlyTap = 1;              ///< samples behind the write position, 1 to kPreDelay - 1
    uint64_t lateTap = 1;
    float lateGain = 0;                 ///< gain of the comb/all-pass tail
    float earlyGain = 0;                ///< gain of the early reflection tap
    float lowpassCoefficient = 1;
    float lowpassState = 0;
    float allpassFeedback = 0.5f;
};

} // namespace qz::audio
