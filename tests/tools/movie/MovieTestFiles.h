#pragma once

// Movie files for the decoder and qz-movie tests: Bink containers from the
// test kit, and files that the ffmpeg program writes at test time (lossless
// FFV1 RGB with PCM in Matroska, MPEG-TS with chosen stream ids, raw MJPEG).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::tools::movie::test {

/// A fresh directory under the system's temporary directory.
std::filesystem::path freshDir(const std::string& name);

/// Runs ffmpeg (quiet, overwriting) with `args`; throws on failure.
void ffmpeg(const std::vector<std::string>& args);

/// 30 frames (1 s at 30 fps) of ffmpeg's "testsrc" at 64 x 48 in FFV1 RGB,
/// with a 440 Hz tone, 22050 Hz mono PCM, in Matroska.
std::filesystem::path writeFfv1(const std::filesystem::path& dir);

/// 1 s of MPEG-2 video at 25 fps with three MP2 audio streams whose
/// stream ids (PIDs) are 0x101, 0x105 and 0x109, in MPEG-TS.
std::filesystem::path writeTsTracks(const std::filesystem::path& dir);

/// Every frame of `movie` decoded by ffmpeg as RGBA rows.
std::vector<uint8_t> ffmpegRgba(const std::filesystem::path& movie);

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace qz::tools::movie::test
