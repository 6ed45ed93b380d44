#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace qz::app {

/// The capture's sample rate, Hz: the mixer's rate with "--music-wav".
inline constexpr uint32_t kCaptureRate = 48000;

/// The capture of "--music-wav" as a RIFF/WAVE file: a 44-byte header and
/// one signed 16-bit little-endian sample per float of `samples`
/// (interleaved stereo at 48000 Hz), each clamp(x, -1, 1) x 32767 rounded
/// half away from zero. Header sizes are computed in 32 bits.
std::vector<uint8_t> waveFileBytes(std::span<const float> samples);

/// Writes waveFileBytes(samples) to `path`, replacing the file as a whole
/// (AtomicFile); false when the file cannot be written, which leaves the old
/// file, or none.
bool writeWaveFile(const std::filesystem::path& path, std::span<const float> samples);

} // namespace qz::app
