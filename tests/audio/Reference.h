#pragma once

// Independent references for the audio tests: sox writes and converts
// sound files, Python's wave module reads them back.

#include "support/archive/Archive.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::audio::test {

/// A WAV file as Python's wave module reads it.
struct WavData {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t sampleWidth = 0;
    std::vector<int16_t> samples; ///< interleaved, for 16-bit files
};

/// Runs sox with `args`; fails the test when it does not exit 0.
void sox(const std::vector<std::string>& args);

/// Reads `path` with Python's wave module.
WavData readWavPython(const std::filesystem::path& path);

/// Writes interleaved floats as a raw 32-bit float file (for sox's input).
void writeRawFloats(const std::filesystem::path& path, const std::vector<float>& values);
/// Reads a raw 32-bit float file.
std::vector<float> readRawFloats(const std::filesystem::path& path);

} // namespace qz::audio::test
