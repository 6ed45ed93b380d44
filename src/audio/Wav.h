#pragma once

#include "audio/Pcm.h"

#include <filesystem>

namespace qz::audio {

/// Writes `pcm` as a RIFF/WAVE file of 16-bit PCM: the 44-byte header
/// (RIFF size, "WAVEfmt ", a 16-byte format chunk, "data" and its size)
/// and the samples as they are, in one pass. Loop points are not written.
/// The file is replaced as a whole (AtomicFile): a write that fails or is
/// interrupted leaves the old file, or none.
/// Throws std::runtime_error "cannot write <path>" when the file cannot be
/// written, and for a sound whose data no longer fits the 32-bit sizes.
void writeWav(const std::filesystem::path& path, const Pcm& pcm);

} // namespace qz::audio
