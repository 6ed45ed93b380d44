#pragma once

#include <cstdint>
#include <vector>

namespace qz::audio {

/// One decoded sound: 16-bit samples with a rate, a channel count, an
/// optional loop region and optional per-channel stereo gains. Created once,
/// then shared read-only through a shared pointer to const.
struct Pcm {
    uint32_t sampleRate = 0;      ///< frames per second, Hz
    uint16_t channels = 0;        ///< channel count; 0 stands for no sound
    std::vector<int16_t> samples; ///< interleaved: frame f, channel c is element f * channels + c
    int64_t loopStart = -1;       ///< first frame of the loop; -1 = none (a looping voice restarts at 0)
    int64_t loopEnd = -1;         ///< frame at which a looping voice wraps; -1 = the end of the sound
    std::vector<float> volL;      ///< per source channel, gain into the left output; empty = none given
    std::vector<float> volR;      ///< per source channel, gain into the right output; empty = none given

    /// Whole frames: samples / channels, 0 without channels.
    uint64_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

} // namespace qz::audio
