#pragma once

// A plain double-precision mixer written from the mixing rules, one voice
// and one output frame at a time, as the reference of the tests and the
// baseline of the benchmarks. No filters, no reverb, no ramps.

#include "audio/Pcm.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace qz::audio::test {

struct NaiveVoice {
    std::shared_ptr<const Pcm> pcm;
    double volume = 1, pan = 0, pitch = 1;
    bool loop = false;
    unsigned bus = 0;
    bool positional = false;
    glm::dvec3 position{0.0};
    double minDistance = 1, maxDistance = 10000;
    double cursor = 0;
    bool finished = false;
};

struct NaiveMixer {
    double sampleRate = 48000;
    double busGain[3] = {1, 1, 1};
    glm::dvec3 listener{0.0}, forward{0, 1, 0}, up{0, 0, 1};
    std::vector<NaiveVoice> voices;

    /// Adds `frames` stereo frames of every voice to `out` (2 x frames).
    void mix(std::vector<double>& out, size_t frames);
};

} // namespace qz::audio::test
