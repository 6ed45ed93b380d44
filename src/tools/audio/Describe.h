#pragma once

#include "audio/Pcm.h"
#include "vrx/BigfileSet.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qz::tools::audio {

/// The bytes of archive entry `path`; throws std::runtime_error "not in
/// bigfile: <path>" when the set has none.
std::vector<uint8_t> readEntry(const vrx::BigfileSet& archives, const std::string& path);

/// Reads entry `path` and returns the sound it names: an FSB4 bank's sample
/// `id` (0 without an id), the Wave section of id `id` of a `.drm` (no sound
/// without an id), or a `.mul` stream's decoded audio. With `verbose` every
/// sample, Wave section or the stream's header and subtitles are described
/// on `out` first. Throws "not in bigfile: ...", "no such sample", "no Wave
/// section with that id" and the parsers' FormatErrors.
qz::audio::Pcm loadAudio(const vrx::BigfileSet& archives, const std::string& path, uint32_t id, bool idGiven,
                         bool verbose, std::ostream& out);

/// One line: rate, channels, frames, seconds, loop start and the RMS level
/// in dBFS (-999.0 for silence).
void printPcmInfo(const qz::audio::Pcm& pcm, std::ostream& out);

} // namespace qz::tools::audio
