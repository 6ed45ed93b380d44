#pragma once

#include "audio/DspParams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qz::audio {

/// A filter on one voice's block of interleaved stereo frames. Owned by its
/// voice and deleted through the virtual destructor.
class Dsp {
public:
    virtual ~Dsp() = default;
    /// Filters `frames` stereo frames (left, right interleaved) in place.
    virtual void process(float* frames, size_t frameCount) = 0;
};

/// The filter a voice builds for `params` at `sampleRate` Hz: a biquad
/// (peaking equaliser, high-pass or low-pass, the audio-equaliser cookbook
/// forms) for types 5, 7 and 8; null for every other type, and null when the
/// parameters give coefficients that are not finite (such a filter would turn
/// its voice, and through the reverb every later block, into NaN).
std::unique_ptr<Dsp> makeFilter(const DspParams& params, uint32_t sampleRate);

} // namespace qz::audio
