#include "audio/Mul.h"

#include "audio/AudioRead.h"
#include "audio/Ima.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace qz::audio {
namespace {

using vrx::FormatError;

constexpr uint8_t kCr = 13;
constexpr uint64_t kPacketHeader = 16;
constexpr uint64_t kCineHeaderSize = 96;
constexpr uint64_t kFrameStart = 104; ///< first frame record of an audio-only first packet

float readF32(const uint8_t* data, size_t size, uint64_t offset) {
    return std::bit_cast<float>(audioReadU32(data, size, offset));
}

/// The entries of one subtitle text: language number, CR, text, CR, ...
std::vector<MulSubtitleText> parseSubtitleText(const uint8_t* text, size_t n) {
    std::vector<MulSubtitleText> out;
    size_t at = 0;
    while (at < n) {
        const uint8_t* cr = static_cast<const uint8_t*>(std::memchr(text + at, kCr, n - at));
        if (!cr) break;
        const std::string number(text + at, cr);
        if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw FormatError("mul: bad subtitle language");
        const auto language = uint32_t(std::stoull(number)); // too large: std::out_of_range
        const size_t textStart = size_t(cr - text) + 1;
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(text + textStart, kCr, n - textStart));
        const size_t textEnd = end ? size_t(end - text) : n;
        out.push_back({language, std::string(text + textStart, text + textEnd)});
        if (!end) break;
        at = textEnd + 1;
    }
    return out;
}

/// The frame records of a cinematic packet's area from `o` on.
void readFrames(const uint8_t* payload, uint64_t payloadSize, uint64_t o, Mul& mul) {
    const uint8_t* area = payload + o;
    const uint64_t areaSize = payloadSize - o;
    if (areaSize <= 7) return;
    for (uint64_t r = 0; r + 8 <= areaSize;) {
        const uint64_t size = audioReadU32(area, size_t(areaSize), r);
        if (size < 4 || r + 4 + size > areaSize) throw FormatError("mul: bad cinematic frame");
        if (size > 7) {
            const uint64_t textLength = audioReadU32(area, size_t(areaSize), r + 8);
            if (textLength != 0) {
                if (size + 4 < textLength + 12) throw FormatError("mul: bad subtitle length");
                const uint32_t frame = audioReadU32(area, size_t(areaSize), r + 4);
                mul.subtitleList.push_back({frame, parseSubtitleText(area + r + 12, size_t(textLength))});
            }
        }
        r += 4 + size;
    }
}

struct ParseState {
    uint64_t frames = 0;
    bool expectCineHeader = true;
};

void readSoundPacket(const uint8_t* payload, uint64_t payloadSize, uint32_t startFrame, Mul& mul, ParseState& st) {
    const uint64_t audioBytes = audioReadU32(payload, size_t(payloadSize), 0);
    const uint64_t channels = mul.channels;
    if (payloadSize < audioBytes + 16 || audioBytes % (kImaBlockBytes * channels) != 0)
        throw FormatError("mul: bad sound packet");
    if (startFrame != st.frames) throw FormatError("mul: sound packet out of sequence");
    const uint64_t perChannel = audioBytes / channels;
    const uint64_t blocks = perChannel / kImaBlockBytes;
    mul.pcm.samples.resize(size_t(channels * (st.frames + kImaBlockFrames * blocks)), 0);
    int16_t* first = mul.pcm.samples.data() + st.frames * channels;
    for (uint64_t c = 0; c < channels; ++c)
        for (uint64_t b = 0; b < blocks; ++b)
            decodeMulImaBlock(payload + 16 + c * perChannel + b * kImaBlockBytes,
                              first + b * kImaBlockFrames * channels + c, unsigned(channels));
    st.frames += kImaBlockFrames * blocks;
}

void readCinematicPacket(const uint8_t* payload, uint64_t payloadSize, Mul& mul, ParseState& st) {
    mul.cinePackets += 1;
    if (st.expectCineHeader) {
        if (audioReadU32(payload, size_t(payloadSize), 0) != Mul::kCinematicMagic)
            throw FormatError("mul: bad cinematic header");
        const uint64_t headerSize = audioReadU32(payload, size_t(payloadSize), 8);
        if (payloadSize < headerSize + 8) throw FormatError("mul: bad cinematic header size");
        st.expectCineHeader = false;
        // The header size is at least 96 here when it equals 96, so bytes
        // 12 to 103 lie inside the payload.
        mul.hasSceneFrames = headerSize != kCineHeaderSize ||
                             std::any_of(payload + 12, payload + kFrameStart, [](uint8_t b) { return b != 0; });
        if (!mul.hasSceneFrames) readFrames(payload, payloadSize, kFrameStart, mul);
        return;
    }
    if (!mul.hasSceneFrames) readFrames(payload, payloadSize, 0, mul);
}

void readHeader(const uint8_t* data, size_t size, Mul& mul) {
    mul.sampleRate = audioReadU32(data, size, 0);
    mul.loopStart = int32_t(audioReadU32(data, size, 4));
    mul.numSamples = audioReadU32(data, size, 8);
    mul.channels = audioReadU32(data, size, 12);
    mul.cinematic = audioReadU32(data, size, 32);
    mul.subtitles = audioReadU32(data, size, 36);
    mul.word44 = audioReadU32(data, size, 44);
    mul.mediaLength = readF32(data, size, 56);
    for (size_t c = 0; c < 12; ++c) {
        mul.volL[c] = readF32(data, size, 60 + 4 * c);
        mul.volR[c] = readF32(data, size, 108 + 4 * c);
    }
    if (mul.sampleRate - 1000u > 191000u || mul.channels - 1u > 11u) throw FormatError("mul: implausible header");
    Pcm& pcm = mul.pcm;
    pcm.sampleRate = mul.sampleRate;
    pcm.channels = uint16_t(mul.channels);
    pcm.loopStart = mul.loopStart;
    pcm.loopEnd = -1;
    pcm.volL.assign(mul.volL.begin(), mul.volL.begin() + mul.channels);
    pcm.volR.assign(mul.volR.begin(), mul.volR.begin() + mul.channels);
    pcm.samples.reserve(size_t(std::min<uint64_t>(uint64_t(mul.numSamples) * mul.channels, (size / 36) * 64)));
}

} // namespace

Mul Mul::parseHeader(const uint8_t* data, size_t size) {
    if (size < kHeaderSize) throw FormatError("mul: truncated header");
    Mul mul;
    readHeader(data, size, mul);
    return mul;
}

Mul Mul::parse(const uint8_t* data, size_t size) {
    Mul mul = parseHeader(data, size);
    ParseState st;
    for (uint64_t position = kHeaderSize; position + kPacketHeader <= size;) {
        const uint32_t type = audioReadU32(data, size, position);
        const uint64_t payloadSize = audioReadU32(data, size, position + 4);
        if (position + kPacketHeader + payloadSize > size) throw FormatError("mul: truncated packet");
        const uint8_t* payload = data + position + kPacketHeader;
        if (type == 0)
            readSoundPacket(payload, payloadSize, audioReadU32(data, size, position + 8), mul, st);
        else if (type == 1)
            readCinematicPacket(payload, payloadSize, mul, st);
        position += kPacketHeader + payloadSize;
    }
    const uint64_t kept = std::min<uint64_t>(mul.numSamples, st.frames) * mul.channels;
    mul.pcm.samples.resize(size_t(kept));
    return mul;
}

} // namespace qz::audio
