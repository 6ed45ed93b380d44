#pragma once

#include "audio/Fsb4.h"
#include "audio/Pcm.h"

#include <cstddef>
#include <cstdint>

namespace qz::audio {

/// A parsed wave section (section type 6): a 16-byte header, then an FSB4
/// bank of exactly one sample. Transient: `bank` points into the section.
struct WaveSection {
    uint32_t sampleRate = 0; ///< Hz; replaces the FSB4 sample's default rate
    uint32_t loopStart = 0;  ///< loop start frame
    uint32_t loopEnd = 0;    ///< loop end frame
    uint32_t unknown = 0;    ///< the fourth header word, not interpreted
    FsbSample sample;        ///< the bank's one sample
    const uint8_t* bank = nullptr; ///< the bank's bytes
    size_t bankSize = 0;           ///< the bank's length
};

/// Reads the header and the bank of a wave section. Throws FormatError
/// ("audio: truncated", "fsb4: ...", "wave: expected one FSB4 sample").
WaveSection readWaveSection(const uint8_t* data, size_t size);

/// The section's one sample decoded, with the header's rate and, when the
/// header's loop region is valid for the sound, its loop points.
Pcm decodeWave(const uint8_t* data, size_t size);

} // namespace qz::audio
