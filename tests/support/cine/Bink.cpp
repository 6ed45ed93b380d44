#include "support/cine/Bink.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

/// Upper band edges in Hz of the coding's critical bands.
constexpr uint32_t kCriticalFrequencies[25] = {100,  200,  300,  400,  510,  630,  770,  920,  1080,
                                               1270, 1480, 1720, 2000, 2320, 2700, 3150, 3700, 4400,
                                               5300, 6400, 7700, 9500, 12000, 15500, 24500};

struct Coding {
    uint32_t frameLength = 0;  ///< coefficients per coded channel
    uint32_t codedChannels = 0;
    uint32_t bands = 0;
};

Coding codingOf(const BinkTrackSpec& t) {
    const uint32_t channels = t.stereo ? 2 : 1;
    uint32_t bits = t.sampleRate < 22050 ? 9 : t.sampleRate < 44100 ? 10 : 11;
    uint32_t rate = t.sampleRate;
    Coding c;
    c.codedChannels = channels;
    if (!t.dct) { // RDFT: the channels are interleaved into one
        rate *= channels;
        bits += channels == 2 ? 1 : 0;
        c.codedChannels = 1;
    }
    c.frameLength = 1u << bits;
    const uint32_t half = (rate + 1) / 2;
    c.bands = 1;
    while (c.bands < 25 && half > kCriticalFrequencies[c.bands - 1]) ++c.bands;
    return c;
}

uint32_t packetBytesOf(const BinkTrackSpec& t) {
    return t.packetBytes.value_or(4 + t.blocksPerFrame * binkSilentBlockBytes(t));
}

} // namespace

uint32_t binkSilentBlockBytes(const BinkTrackSpec& track) {
    const Coding c = codingOf(track);
    const uint32_t perChannel = 64 + 8 * c.bands + 5 * ((c.frameLength - 2 + 7) / 8);
    const uint32_t bits = c.codedChannels * perChannel;
    return (bits + 31) / 32 * 4;
}

uint32_t binkBlockSamples(const BinkTrackSpec& track) {
    const Coding c = codingOf(track);
    const uint32_t block = c.frameLength - c.frameLength / 16;
    return track.dct ? block : block / (track.stereo ? 2 : 1);
}

std::vector<uint8_t> writeBink(const BinkSpec& spec) {
    uint32_t frameBytes = spec.videoBytes;
    for (const BinkTrackSpec& t : spec.tracks) frameBytes += 4 + packetBytesOf(t);

    Bytes b;
    b.u8('B').u8('I').u8('K').u8(uint8_t(spec.revision));
    b.u32(0).u32(spec.frames).u32(frameBytes).u32(spec.frames);
    b.u32(spec.width).u32(spec.height).u32(spec.fpsNumerator).u32(spec.fpsDenominator).u32(spec.videoFlags);
    b.u32(uint32_t(spec.tracks.size()));
    if (!spec.tracks.empty() && spec.revision == 'k') b.u32(0); // the later revision's extra word
    for (const BinkTrackSpec& t : spec.tracks)
        b.u32(t.blocksPerFrame * binkBlockSamples(t) * (t.stereo ? 2 : 1) * 2);
    for (const BinkTrackSpec& t : spec.tracks)
        b.u16(t.sampleRate).u16(uint16_t((t.stereo ? 0x2000 : 0) | (t.dct ? 0x1000 : 0)));
    for (const BinkTrackSpec& t : spec.tracks) b.u32(t.id);

    const uint32_t first = uint32_t(b.size() + 4 * (size_t(spec.frames) + 1));
    for (uint32_t f = 0; f <= spec.frames; ++f) {
        const uint32_t at = first + f * frameBytes;
        b.u32(f == 0 ? at | 1 : at);
    }
    for (uint32_t f = 0; f < spec.frames; ++f) {
        for (const BinkTrackSpec& t : spec.tracks) {
            const uint32_t bytes = packetBytesOf(t);
            b.u32(bytes);
            if (bytes >= 4) b.u32(t.blocksPerFrame * binkBlockSamples(t) * (t.stereo ? 2 : 1) * 2).zeros(bytes - 4);
            else b.zeros(bytes);
        }
        b.zeros(spec.videoBytes);
    }
    b.putU32(4, uint32_t(b.size() - 8));
    return std::move(b).data();
}

} // namespace qz::testkit
