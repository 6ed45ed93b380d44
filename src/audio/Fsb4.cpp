#include "audio/Fsb4.h"

#include "audio/AudioRead.h"
#include "audio/Ima.h"
#include "vrx/FormatError.h"

#include <cstring>

namespace qz::audio {
namespace {

using vrx::FormatError;

constexpr uint64_t kBankHeader = 48;
constexpr uint16_t kFullHeaderMin = 80;

uint16_t readU16(const uint8_t* data, size_t size, uint64_t offset) {
    if (offset > size || size - offset < 2) throw FormatError("audio: truncated");
    return uint16_t(data[offset] | data[offset + 1] << 8);
}

/// A full sample header at `at`; the caller has checked that `headerSize`
/// bytes from `at` lie inside the header area.
FsbSample readFullHeader(const uint8_t* bank, size_t size, uint64_t at) {
    FsbSample s;
    const char* name = reinterpret_cast<const char*>(bank + at + 2);
    s.name.assign(name, strnlen(name, 30));
    s.lengthSamples = audioReadU32(bank, size, at + 32);
    s.compressedBytes = audioReadU32(bank, size, at + 36);
    s.loopStart = audioReadU32(bank, size, at + 40);
    s.loopEnd = audioReadU32(bank, size, at + 44);
    s.mode = audioReadU32(bank, size, at + 48);
    s.defaultRate = int32_t(audioReadU32(bank, size, at + 52));
    s.channels = readU16(bank, size, at + 62);
    s.minDistance = audioReadU32(bank, size, at + 64);
    s.maxDistance = audioReadU32(bank, size, at + 68);
    return s;
}

void decodeIma(const uint8_t* data, const FsbSample& sample, Pcm& pcm) {
    if (pcm.channels > 1) throw FormatError("fsb4: multichannel IMA ADPCM not supported");
    const uint64_t blocks = sample.compressedBytes / kImaBlockBytes;
    if (blocks * kImaBlockFrames < sample.lengthSamples) throw FormatError("fsb4: truncated ADPCM data");
    pcm.samples.resize(size_t(blocks * kImaBlockFrames));
    for (uint64_t b = 0; b < blocks; ++b)
        decodeFsbImaBlock(data + b * kImaBlockBytes, pcm.samples.data() + b * kImaBlockFrames, 1);
    pcm.samples.resize(sample.lengthSamples);
}

void decodePcm16(const uint8_t* data, const FsbSample& sample, Pcm& pcm) {
    const uint64_t values = uint64_t(pcm.channels) * sample.lengthSamples;
    if (sample.compressedBytes < values * 2) throw FormatError("fsb4: truncated PCM data");
    pcm.samples.resize(size_t(values));
    for (uint64_t i = 0; i < values; ++i) pcm.samples[i] = int16_t(uint16_t(data[2 * i] | data[2 * i + 1] << 8));
}

} // namespace

std::vector<FsbSample> parseFsb4(const uint8_t* bank, size_t size) {
    if (size < 4 || std::memcmp(bank, "FSB4", 4) != 0) throw FormatError("fsb4: bad magic");
    const uint32_t count = audioReadU32(bank, size, 4);
    const uint32_t headerSize = audioReadU32(bank, size, 8);
    const uint32_t dataSize = audioReadU32(bank, size, 12);
    (void)audioReadU32(bank, size, 16); // version, not checked
    const uint32_t bankMode = audioReadU32(bank, size, 20);
    const uint64_t headerEnd = kBankHeader + headerSize;
    const uint64_t dataEnd = headerEnd + dataSize;
    if (size < dataEnd) throw FormatError("fsb4: truncated bank");
    if (headerSize / 8 < count) throw FormatError("fsb4: sample count exceeds header size");

    std::vector<FsbSample> samples;
    samples.reserve(count);
    uint64_t position = kBankHeader;
    uint64_t dataOffset = headerEnd;
    for (uint32_t i = 0; i < count; ++i) {
        FsbSample s;
        if (i > 0 && (bankMode & kFsbBasicHeaders)) {
            if (headerEnd < position + 8) throw FormatError("fsb4: truncated sample header");
            s = samples.front();
            s.lengthSamples = audioReadU32(bank, size, position);
            s.compressedBytes = audioReadU32(bank, size, position + 4);
            position += 8;
        } else {
            const uint16_t recordSize = readU16(bank, size, position);
            if (recordSize < kFullHeaderMin || position + recordSize > headerEnd)
                throw FormatError("fsb4: bad sample header");
            s = readFullHeader(bank, size, position);
            position += recordSize;
        }
        s.dataOffset = dataOffset;
        dataOffset += s.compressedBytes;
        if (dataOffset > dataEnd) throw FormatError("fsb4: sample data out of bounds");
        samples.push_back(std::move(s));
    }
    return samples;
}

Pcm decodeFsbSample(const uint8_t* bank, size_t size, const FsbSample& sample) {
    if (sample.dataOffset > size || size - sample.dataOffset < sample.compressedBytes)
        throw FormatError("fsb4: truncated data");
    Pcm pcm;
    pcm.sampleRate = uint32_t(sample.defaultRate);
    pcm.channels = sample.channels != 0 ? sample.channels : (sample.mode & fsbmode::kStereo) ? 2 : 1;
    if (sample.mode & fsbmode::kLooped) pcm.loopStart = sample.loopStart;
    const uint8_t* data = bank + sample.dataOffset;
    if (sample.mode & fsbmode::kImaAdpcm)
        decodeIma(data, sample, pcm);
    else if (sample.mode & fsbmode::kPcm16)
        decodePcm16(data, sample, pcm);
    else
        throw FormatError("fsb4: unsupported sample mode");
    return pcm;
}

} // namespace qz::audio
