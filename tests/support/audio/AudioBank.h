#pragma once

#include "support/archive/Drm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::testkit {

/// FSB4 sample mode bits.
inline constexpr uint32_t kFsbLooped = 0x2;
inline constexpr uint32_t kFsbPcm16 = 0x10;
inline constexpr uint32_t kFsbStereo = 0x40;
inline constexpr uint32_t kFsbImaAdpcm = 0x400000;

/// One sample of a synthetic FSB4 bank: its header fields and coded data.
struct FsbSampleSpec {
    std::string name{};             ///< written into the 30-byte name field (cut at 30)
    uint32_t lengthSamples = 0;     ///< frames
    std::vector<uint8_t> data{};    ///< coded bytes, written to the data area
    std::optional<uint32_t> compressedBytes{}; ///< claimed coded length; default data.size()
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t mode = kFsbPcm16;
    int32_t defaultRate = 44100;
    uint16_t channels = 1;          ///< 0 = from the mode bits
    uint32_t minDistance = 0x3F800000; ///< 1.0f
    uint32_t maxDistance = 0x461C4000; ///< 10000.0f
    uint16_t headerSize = 80;       ///< size field of a full header; extra bytes are zero
};

/// A synthetic FSB4 bank. With bank mode bit 0x2 every sample after the
/// first gets an 8-byte basic header.
struct FsbBankSpec {
    std::vector<FsbSampleSpec> samples{};
    uint32_t bankMode = 0;
    uint32_t version = 0x00040000;
    std::optional<uint32_t> count{};      ///< sample count field; default samples.size()
    std::optional<uint32_t> headerArea{}; ///< header-area size field; default the headers' bytes
    std::optional<uint32_t> dataArea{};   ///< data-area size field; default the data bytes
};

/// The bank: 48-byte header, the sample headers, then each sample's data.
std::vector<uint8_t> writeFsb4(const FsbBankSpec& bank);

/// Little-endian bytes of 16-bit samples.
std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples);

/// A wave section's data: rate, loop start, loop end, the fourth word, then the bank.
std::vector<uint8_t> writeWaveSection(uint32_t sampleRate, uint32_t loopStart, uint32_t loopEnd, uint32_t fourth,
                                      const std::vector<uint8_t>& bank);

/// A section of type 6 with `data`.
DrmSection waveDrmSection(uint32_t id, std::vector<uint8_t> data);

/// A wave section of one 16-bit PCM mono sample at `rate` Hz with no loop.
std::vector<uint8_t> pcmWave(uint32_t rate, const std::vector<int16_t>& samples);

/// `count` samples of a sine of `hz` at `rate` Hz with peak `amplitude`.
std::vector<int16_t> sineSamples(size_t count, double hz, uint32_t rate, double amplitude);

} // namespace qz::testkit
