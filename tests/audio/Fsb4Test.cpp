// FSB4 banks and wave sections: header parsing, PCM and IMA decoding
// against sox and the test kit's reference decoder, loop points, bank
// registration.
#include "Reference.h"

#include "audio/Fsb4.h"
#include "audio/Mixer.h"
#include "audio/WaveSection.h"
#include "vrx/Drm.h"

#include "support/audio/AudioBank.h"
#include "support/audio/AudioIma.h"
#include "support/archive/Bytes.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace qz::audio::test {
namespace {

using testkit::FsbBankSpec;
using testkit::FsbSampleSpec;
using testkit::formatErrorOf;

FsbSampleSpec pcmSample(std::vector<int16_t> samples, uint16_t channels = 1) {
    FsbSampleSpec s;
    s.name = "s";
    s.lengthSamples = uint32_t(samples.size() / std::max<uint16_t>(channels, 1));
    s.data = testkit::pcm16Bytes(samples);
    s.channels = channels;
    return s;
}

FsbSampleSpec imaSample(uint32_t frames, size_t bytes, uint32_t mode = testkit::kFsbImaAdpcm, uint16_t channels = 1) {
    FsbSampleSpec s;
    s.lengthSamples = frames;
    s.data.assign(bytes, 0x37);
    s.mode = mode;
    s.channels = channels;
    return s;
}

std::string parseError(const std::vector<uint8_t>& bank) {
    return formatErrorOf([&] { (void)parseFsb4(bank.data(), bank.size()); });
}

std::string decodeError(const FsbBankSpec& spec) {
    const std::vector<uint8_t> bank = testkit::writeFsb4(spec);
    return formatErrorOf([&] {
        const std::vector<FsbSample> samples = parseFsb4(bank.data(), bank.size());
        (void)decodeFsbSample(bank.data(), bank.size(), samples.at(0));
    });
}

TEST(Fsb4, MalformedBanks) {
    const FsbSampleSpec one = pcmSample({1, 2, 3});
    std::vector<uint8_t> wrongMagic = testkit::writeFsb4({.samples = {one}});
    wrongMagic[3] = '3';
    std::vector<uint8_t> shortHeader = testkit::writeFsb4({.samples = {one}});
    shortHeader.resize(20);
    FsbSampleSpec short79 = one;
    short79.headerSize = 79;
    FsbSampleSpec pastArea = one;
    pastArea.headerSize = 96;

    const struct {
        const char* what;
        std::vector<uint8_t> bank;
        const char* error;
    } cases[] = {
        {"three bytes", {'F', 'S', 'B'}, "fsb4: bad magic"},
        {"wrong magic", wrongMagic, "fsb4: bad magic"},
        {"shorter than the bank header words", shortHeader, "audio: truncated"},
        {"areas past the end", testkit::writeFsb4({.samples = {one}, .dataArea = 100}), "fsb4: truncated bank"},
        {"count 2, header area 15", testkit::writeFsb4({.samples = {one}, .count = 2, .headerArea = 15}),
         "fsb4: sample count exceeds header size"},
        // 16 bytes pass the count test; the first full header then needs 80.
        {"count 2, header area 16", testkit::writeFsb4({.samples = {one}, .count = 2, .headerArea = 16}),
         "fsb4: bad sample header"},
        {"header size 79", testkit::writeFsb4({.samples = {short79}}), "fsb4: bad sample header"},
        {"header past its area", testkit::writeFsb4({.samples = {pastArea}, .headerArea = 90}),
         "fsb4: bad sample header"},
        {"basic header cut", testkit::writeFsb4({.samples = {one, one}, .bankMode = 2, .headerArea = 84}),
         "fsb4: truncated sample header"},
        {"data past its area", testkit::writeFsb4({.samples = {one}, .dataArea = 4}),
         "fsb4: sample data out of bounds"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseError(c.bank), c.error) << c.what;
}

TEST(Fsb4, FullAndBasicHeaders) {
    FsbSampleSpec first = pcmSample({10, 20, 30, 40}, 2);
    first.name = std::string(30, 'n'); // fills the field: no terminator
    first.headerSize = 96;             // 16 bytes to skip
    first.loopStart = 1;
    first.mode = testkit::kFsbPcm16 | testkit::kFsbLooped;
    first.defaultRate = 32000;
    FsbSampleSpec second = pcmSample({7, 8}, 2);
    FsbSampleSpec third = pcmSample({-1, -2, -3, -4, -5, -6}, 2);

    const std::vector<uint8_t> full = testkit::writeFsb4({.samples = {first, second}});
    const std::vector<FsbSample> a = parseFsb4(full.data(), full.size());
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].name, std::string(30, 'n'));
    EXPECT_EQ(a[0].dataOffset, 48u + 96 + 80);
    EXPECT_EQ(a[1].dataOffset, a[0].dataOffset + 8);
    EXPECT_EQ(a[1].defaultRate, 44100); // its own header

    const std::vector<uint8_t> basic = testkit::writeFsb4({.samples = {first, second, third}, .bankMode = 2});
    const std::vector<FsbSample> b = parseFsb4(basic.data(), basic.size());
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2].name, std::string(30, 'n')); // copied from the first header
    EXPECT_EQ(b[2].defaultRate, 32000);
    EXPECT_EQ(b[2].lengthSamples, 3u);
    EXPECT_EQ(b[2].dataOffset, 48u + 96 + 16 + 8 + 4);
    const Pcm pcm = decodeFsbSample(basic.data(), basic.size(), b[2]);
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{-1, -2, -3, -4, -5, -6}));
    EXPECT_EQ(pcm.loopStart, 1); // the looped mode bit is copied too
    EXPECT_EQ(pcm.loopEnd, -1);

    const std::vector<uint8_t> none = testkit::writeFsb4({});
    EXPECT_TRUE(parseFsb4(none.data(), none.size()).empty());
}

TEST(Fsb4, DecodeErrorsAndModes) {
    EXPECT_EQ(decodeError({.samples = {imaSample(100, 36)}}), "fsb4: truncated ADPCM data");
    EXPECT_EQ(decodeError({.samples = {imaSample(2, 72, 0x400040, 0)}}), "fsb4: multichannel IMA ADPCM not supported");
    EXPECT_EQ(decodeError({.samples = {imaSample(2, 72, 0x400000, 2)}}), "fsb4: multichannel IMA ADPCM not supported");
    FsbSampleSpec shortPcm = pcmSample({1, 2, 3, 4});
    shortPcm.lengthSamples = 5;
    EXPECT_EQ(decodeError({.samples = {shortPcm}}), "fsb4: truncated PCM data");
    FsbSampleSpec eightBit = pcmSample({1, 2});
    eightBit.mode = 0x8;
    EXPECT_EQ(decodeError({.samples = {eightBit}}), "fsb4: unsupported sample mode");

    const std::vector<uint8_t> bank = testkit::writeFsb4({.samples = {pcmSample({1, 2})}});
    FsbSample past = parseFsb4(bank.data(), bank.size()).at(0);
    past.dataOffset = bank.size() - 2;
    EXPECT_EQ(formatErrorOf([&] { (void)decodeFsbSample(bank.data(), bank.size(), past); }), "fsb4: truncated data");

    // 100 frames from two blocks keep 100; bits 0x10 with 0x400000 decode as ADPCM.
    const std::vector<uint8_t> two = testkit::writeFsb4({.samples = {imaSample(100, 72, 0x400010)}});
    const Pcm pcm = decodeFsbSample(two.data(), two.size(), parseFsb4(two.data(), two.size()).at(0));
    std::vector<int16_t> expected = testkit::imaDecode(testkit::ImaCoding::Fsb4, std::vector<uint8_t>(72, 0x37));
    expected.resize(100);
    EXPECT_EQ(pcm.samples, expected);
    EXPECT_EQ(pcm.channels, 1);
}

TEST(Fsb4, ImaBlocksMatchTheReferenceDecoder) {
    std::mt19937 rng(7);
    std::vector<uint8_t> bytes;
    for (int b = 0; b < 40; ++b) {
        std::vector<uint8_t> codes(64);
        for (uint8_t& c : codes) c = uint8_t(rng() & 15);
        const std::vector<uint8_t> block =
            testkit::imaBlock(int16_t(rng()), uint8_t(b == 5 ? 200 : rng() % 89), codes);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    FsbSampleSpec s = imaSample(40 * 64, bytes.size());
    s.data = bytes;
    const std::vector<uint8_t> bank = testkit::writeFsb4({.samples = {s}});
    const Pcm pcm = decodeFsbSample(bank.data(), bank.size(), parseFsb4(bank.data(), bank.size()).at(0));
    EXPECT_EQ(pcm.samples, testkit::imaDecode(testkit::ImaCoding::Fsb4, bytes));

    // Step index 200 decodes as 88.
    std::vector<uint8_t> clamped(bytes.begin() + 5 * 36, bytes.begin() + 6 * 36);
    clamped[2] = 88;
    const std::vector<int16_t> block88 = testkit::imaDecode(testkit::ImaCoding::Fsb4, clamped);
    EXPECT_TRUE(std::equal(block88.begin(), block88.end(), pcm.samples.begin() + 5 * 64));
}

/// An IMA ADPCM WAV file (format 0x11) of mono 36-byte blocks of 65 samples.
std::vector<uint8_t> imaWav(const std::vector<uint8_t>& blocks, uint32_t rate) {
    testkit::Bytes b;
    const uint32_t blockCount = uint32_t(blocks.size() / 36);
    b.str("RIFF", false).u32(uint32_t(4 + 28 + 12 + 8 + 12 + 8 + blocks.size())).str("WAVE", false);
    b.str("fmt ", false).u32(20).u16(0x11).u16(1).u32(rate).u32(rate * 36 / 65).u16(36).u16(4).u16(2).u16(65);
    b.str("fact", false).u32(4).u32(blockCount * 65);
    b.str("data", false).u32(uint32_t(blocks.size())).raw(blocks);
    return std::move(b).data();
}

TEST(Fsb4, ImaBlocksMatchSox) {
    const std::vector<uint8_t> blocks = testkit::imaEncode(testkit::ImaCoding::Fsb4,
                                                           testkit::sineSamples(64 * 30, 500, 22050, 20000));
    testkit::TempDir dir;
    testkit::writeFile(dir / "ima.wav", imaWav(blocks, 22050));
    sox({(dir / "ima.wav").string(), "-e", "signed-integer", "-b", "16", (dir / "pcm.wav").string()});
    const WavData ref = readWavPython(dir / "pcm.wav");
    ASSERT_EQ(ref.samples.size(), 30u * 65);

    FsbSampleSpec s = imaSample(30 * 64, blocks.size());
    s.data = blocks;
    const std::vector<uint8_t> bank = testkit::writeFsb4({.samples = {s}});
    const Pcm pcm = decodeFsbSample(bank.data(), bank.size(), parseFsb4(bank.data(), bank.size()).at(0));
    for (size_t b = 0; b < 30; ++b)
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(pcm.samples[b * 64 + i], ref.samples[b * 65 + i]) << "block " << b << " frame " << i;
}

TEST(Fsb4, Pcm16MatchesSoxBitForBit) {
    testkit::TempDir dir;
    sox({"-n", "-r", "22050", "-c", "2", "-b", "16", (dir / "tone.wav").string(), "synth", "0.05", "sine", "440",
         "sine", "1234", "gain", "-1"});
    const WavData ref = readWavPython(dir / "tone.wav");
    ASSERT_EQ(ref.channels, 2u);
    ASSERT_EQ(ref.sampleWidth, 2u);
    FsbSampleSpec s = pcmSample(ref.samples, 0);
    s.lengthSamples = uint32_t(ref.samples.size() / 2);
    s.mode = testkit::kFsbPcm16 | testkit::kFsbStereo; // channel count from the mode bits
    s.defaultRate = int32_t(ref.rate);
    const std::vector<uint8_t> bank = testkit::writeFsb4({.samples = {s}});
    const Pcm pcm = decodeFsbSample(bank.data(), bank.size(), parseFsb4(bank.data(), bank.size()).at(0));
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.sampleRate, 22050u);
    EXPECT_EQ(pcm.samples, ref.samples);
}

TEST(WaveSection, HeaderAndLoopPoints) {
    EXPECT_EQ(formatErrorOf([] { std::vector<uint8_t> d(15); (void)readWaveSection(d.data(), d.size()); }),
              "audio: truncated");
    for (size_t count : {0u, 2u}) {
        const std::vector<FsbSampleSpec> samples(count, pcmSample({1, 2}));
        const std::vector<uint8_t> d = testkit::writeWaveSection(8000, 0, 0, 0, testkit::writeFsb4({.samples = samples}));
        EXPECT_EQ(formatErrorOf([&] { (void)readWaveSection(d.data(), d.size()); }), "wave: expected one FSB4 sample");
    }

    FsbSampleSpec s = pcmSample(std::vector<int16_t>(20, 5));
    s.mode = testkit::kFsbPcm16 | testkit::kFsbLooped;
    s.loopStart = 3;
    s.defaultRate = 11025;
    const std::vector<uint8_t> bank = testkit::writeFsb4({.samples = {s}});
    const struct {
        uint32_t start, end;
        int64_t loopStart, loopEnd;
    } loops[] = {
        {0, 0, 3, -1},   // no loop from the header: the FSB4 loop start stays
        {10, 5, 3, -1},  // start after end: none either
        {4, 20, 4, 20},  // end at the frame count is accepted
        {4, 21, 3, -1},  // one past it is not
    };
    for (const auto& l : loops) {
        const std::vector<uint8_t> d = testkit::writeWaveSection(22050, l.start, l.end, 9, bank);
        const WaveSection w = readWaveSection(d.data(), d.size());
        EXPECT_EQ(w.unknown, 9u);
        const Pcm pcm = decodeWave(d.data(), d.size());
        EXPECT_EQ(pcm.sampleRate, 22050u); // the header's rate replaces 11025
        EXPECT_EQ(pcm.loopStart, l.loopStart) << l.start << ".." << l.end;
        EXPECT_EQ(pcm.loopEnd, l.loopEnd) << l.start << ".." << l.end;
    }
}

TEST(WaveSection, LoadBankRegistersBySectionIdAndStopsAtABadSection) {
    testkit::DrmFile first;
    first.sections = {testkit::waveDrmSection(7, testkit::pcmWave(8000, {1, 2, 3})),
                      testkit::waveDrmSection(8, testkit::pcmWave(8000, {4}))};
    testkit::DrmFile second;
    second.sections = {testkit::waveDrmSection(9, testkit::pcmWave(8000, {5})),
                       testkit::waveDrmSection(7, testkit::pcmWave(16000, {9, 9})),
                       testkit::waveDrmSection(10, std::vector<uint8_t>(15)),
                       testkit::waveDrmSection(11, testkit::pcmWave(8000, {6}))};
    Mixer mixer;
    mixer.loadBank(vrx::parseDrm(testkit::writeDrm(first)));
    const std::shared_ptr<const Pcm> old = mixer.sounds.at(7);
    EXPECT_EQ(formatErrorOf([&] { mixer.loadBank(vrx::parseDrm(testkit::writeDrm(second))); }), "audio: truncated");
    EXPECT_EQ(mixer.sounds.at(7)->samples, (std::vector<int16_t>{9, 9})); // the second bank's sound
    EXPECT_EQ(old->samples, (std::vector<int16_t>{1, 2, 3}));           // still alive for its holders
    EXPECT_TRUE(mixer.sounds.contains(9));
    EXPECT_FALSE(mixer.sounds.contains(11)); // after the bad section: not read
    EXPECT_EQ(mixer.sounds.size(), 3u);
}

} // namespace
} // namespace qz::audio::test
