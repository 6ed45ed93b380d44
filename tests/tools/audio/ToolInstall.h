#pragma once

// The install the audio tool tests run on: the sample install with a few
// entries of its own (levels of known RMS, a two-channel stream, a section
// file under another name, a music script without sequences).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::tools::audio::test {

inline constexpr const char* kLevels = "pc-w\\levels.drm";
inline constexpr uint32_t kSilentWave = 1;  ///< 48000 Hz, 7200 zero samples
inline constexpr uint32_t kSquareWave = 2;  ///< 48000 Hz, 4800 samples of +-32767, 24 each
inline constexpr uint32_t kMonoWave = 3;    ///< 22050 Hz, 22050 frames of a 500 Hz sine
inline constexpr uint32_t kLateDtp = 30;    ///< an Assignment 0.5 s late over the square wave
inline constexpr const char* kTwoChannels = "pc-w\\audio\\streams\\two.mul";
inline constexpr const char* kSoundsCopy = "pc-w\\sounds_copy.bin"; ///< a section file, named otherwise
inline constexpr const char* kNoSequences = "empty";                ///< pc-w\music\empty\empty.mus

/// The samples of kMonoWave.
std::vector<int16_t> monoWaveSamples();

/// Writes the install into `dir`.
void writeToolInstall(const std::filesystem::path& dir);

} // namespace qz::tools::audio::test
