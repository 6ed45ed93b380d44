#pragma once

#include "audio/Pcm.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qz::audio {

/// Sample mode bits of an FSB4 sample header that the decoder reads.
namespace fsbmode {
inline constexpr uint32_t kLooped = 0x2;        ///< take the header's loop start
inline constexpr uint32_t kPcm16 = 0x10;        ///< 16-bit little-endian PCM
inline constexpr uint32_t kStereo = 0x40;       ///< two channels when the count field is 0
inline constexpr uint32_t kImaAdpcm = 0x400000; ///< mono IMA ADPCM, 36-byte blocks of 64 frames
} // namespace fsbmode

/// Bank mode bit: the samples after the first carry 8-byte basic headers.
inline constexpr uint32_t kFsbBasicHeaders = 0x2;

/// One parsed FSB4 sample header (transient).
struct FsbSample {
    std::string name;             ///< at most 30 characters
    uint32_t lengthSamples = 0;   ///< length in frames
    uint32_t compressedBytes = 0; ///< length in bytes of the coded data
    uint32_t loopStart = 0;       ///< loop start frame (used with fsbmode::kLooped)
    uint32_t loopEnd = 0;         ///< loop end frame, kept only
    uint32_t mode = 0;            ///< fsbmode bits
    int32_t defaultRate = 0;      ///< Hz
    uint16_t channels = 0;        ///< 0 = take it from the mode bits
    uint32_t minDistance = 0;     ///< kept as read (bits of a float)
    uint32_t maxDistance = 0;     ///< kept as read (bits of a float)
    uint64_t dataOffset = 0;      ///< from the start of the bank
};

/// The sample headers of an FSB4 bank, in bank order, with their data offsets.
/// Throws FormatError "fsb4: ..." (or "audio: truncated") for a malformed bank.
std::vector<FsbSample> parseFsb4(const uint8_t* bank, size_t size);

/// The frames of one sample of the bank (16-bit PCM or mono IMA ADPCM), with
/// the header's default rate and, for a looped sample, its loop start.
/// Throws FormatError "fsb4: ..." for data the bank does not hold or a coding
/// that is not decoded.
Pcm decodeFsbSample(const uint8_t* bank, size_t size, const FsbSample& sample);

} // namespace qz::audio
