// .mul streams: header checks, sound packets decoded with the stream's own
// IMA variant (against hand-computed blocks and the formula), cinematic
// packets and subtitles.
#include "audio/Mul.h"

#include "support/audio/AudioIma.h"
#include "support/audio/AudioMul.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <random>

namespace qz::audio::test {
namespace {

using testkit::MulHeaderSpec;
using testkit::MulPacketSpec;
using testkit::formatErrorOf;

Mul parse(const std::vector<uint8_t>& bytes) { return Mul::parse(bytes.data(), bytes.size()); }
std::string parseError(const std::vector<uint8_t>& bytes) {
    return formatErrorOf([&] { (void)parse(bytes); });
}

MulHeaderSpec header(uint32_t channels, uint32_t numSamples = 1000) {
    MulHeaderSpec h;
    h.channels = channels;
    h.numSamples = numSamples;
    return h;
}

std::vector<uint8_t> zeroBlocks(size_t count) { return std::vector<uint8_t>(36 * count, 0); }

TEST(Mul, HeaderChecks) {
    EXPECT_EQ(parseError(std::vector<uint8_t>(2047)), "mul: truncated header");
    const struct {
        uint32_t rate, channels;
        bool ok;
    } headers[] = {{999, 1, false}, {192001, 1, false}, {48000, 0, false}, {48000, 13, false},
                   {1000, 1, true}, {192000, 12, true}};
    for (const auto& h : headers) {
        MulHeaderSpec spec = header(h.channels);
        spec.sampleRate = h.rate;
        EXPECT_EQ(parseError(testkit::writeMul(spec, {})), h.ok ? "no error" : "mul: implausible header")
            << h.rate << " Hz " << h.channels << " ch";
    }

    MulHeaderSpec spec = header(2);
    spec.sampleRate = 32000;
    spec.loopStart = -1; // 0xFFFFFFFF
    spec.volL[0] = 0.5f;
    spec.volR[1] = 0.25f;
    spec.volL[2] = 9; // beyond the channel count: not in the sound
    spec.cinematic = 3;
    spec.subtitles = 4;
    spec.word44 = 5;
    spec.mediaLength = 1234.5f;
    const Mul mul = parse(testkit::writeMul(spec, {}));
    EXPECT_EQ(mul.pcm.sampleRate, 32000u);
    EXPECT_EQ(mul.pcm.channels, 2);
    EXPECT_TRUE(mul.pcm.samples.empty());
    EXPECT_EQ(mul.pcm.loopStart, -1);
    EXPECT_EQ(mul.pcm.volL, (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(mul.pcm.volR, (std::vector<float>{0.0f, 0.25f}));
    EXPECT_EQ(mul.volL[2], 9.0f);
    EXPECT_EQ(mul.cinematic, 3u);
    EXPECT_EQ(mul.subtitles, 4u);
    EXPECT_EQ(mul.word44, 5u);
    EXPECT_EQ(mul.mediaLength, 1234.5f);
    EXPECT_TRUE(mul.subtitleList.empty());
}

TEST(Mul, PacketChecks) {
    const std::vector<uint8_t> stereoBlocks = zeroBlocks(2);
    const auto stereo = [&](std::vector<MulPacketSpec> packets) { return testkit::writeMul(header(2), packets); };
    MulPacketSpec odd = testkit::mulSoundPacket(0, {zeroBlocks(1), zeroBlocks(1)});
    odd.payload[0] = 108; // three blocks of a stereo stream: not a multiple of 72
    MulPacketSpec late = testkit::mulSoundPacket(64, {stereoBlocks, stereoBlocks});
    MulPacketSpec shortPayload = testkit::mulSoundPacket(0, {stereoBlocks, stereoBlocks});
    shortPayload.payload[0] = 180; // claims more audio than the payload holds
    MulPacketSpec cut = testkit::mulSoundPacket(0, {stereoBlocks, stereoBlocks});
    cut.size = uint32_t(cut.payload.size() + 1);
    MulPacketSpec huge = testkit::mulSoundPacket(0, {stereoBlocks, stereoBlocks});
    huge.payload[0] = huge.payload[1] = huge.payload[2] = huge.payload[3] = 0xF0; // near 2^32: no wrap past the check

    EXPECT_EQ(parseError(stereo({odd})), "mul: bad sound packet");
    EXPECT_EQ(parseError(stereo({late})), "mul: sound packet out of sequence");
    EXPECT_EQ(parseError(stereo({shortPayload})), "mul: bad sound packet");
    EXPECT_EQ(parseError(stereo({huge})), "mul: bad sound packet");
    EXPECT_EQ(parseError(stereo({cut})), "mul: truncated packet");

    // 144 bytes: two blocks per channel, 128 frames; a foreign packet between
    // two sound packets is skipped and the sequence continues.
    const Mul mul = parse(testkit::writeMul(header(2, 1000), {testkit::mulSoundPacket(0, {stereoBlocks, stereoBlocks}),
                                                              {7, 0, {1, 2, 3}, std::nullopt},
                                                              testkit::mulSoundPacket(128, {stereoBlocks, stereoBlocks})}));
    EXPECT_EQ(mul.pcm.frames(), 256u);
    // A trailing partial packet header (under 16 bytes) is not a packet.
    std::vector<uint8_t> tail = testkit::writeMul(header(1), {});
    tail.resize(tail.size() + 15, 0xEE);
    EXPECT_EQ(parseError(tail), "no error");
}

TEST(Mul, FrameCountFollowsNumSamples) {
    const std::vector<uint8_t> two = zeroBlocks(2);
    EXPECT_EQ(parse(testkit::writeMul(header(1, 100), {testkit::mulSoundPacket(0, {two})})).pcm.frames(), 100u);
    EXPECT_EQ(parse(testkit::writeMul(header(1, 200), {testkit::mulSoundPacket(0, {two})})).pcm.frames(), 128u);
}

/// The stream's IMA variant from its formula, one step.
int32_t mulStep(int32_t predictor, int index, unsigned code) {
    return testkit::imaNext(testkit::ImaCoding::Mul, predictor, index, code);
}

TEST(Mul, HandComputedBlocks) {
    // All codes 0 at step index 0: code 0 adds (7 x 2048 x 4) >> 16 = 0.
    const std::vector<uint8_t> flat = testkit::imaBlock(1234, 0, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(parse(testkit::writeMul(header(1, 64), {testkit::mulSoundPacket(0, {flat})})).pcm.samples,
              std::vector<int16_t>(64, 1234));

    // Codes 0 (unused), then 7, 7, 15: at index 0 the step is 7, m = 2048 +
    // 4096 + 8192 + 16384 = 30720, diff = (7 x 30720 x 4) >> 16 = 13; the
    // index rises by 8 to 8 (step 16): diff = (16 x 30720 x 4) >> 16 = 30;
    // index 16 (step 34), code 15 negates: (-34 x 30720 x 4) >> 16 = -64
    // (rounded towards minus infinity from -63.75).
    std::vector<uint8_t> codes(64, 0);
    codes[0] = 9; // never used
    codes[1] = 7;
    codes[2] = 7;
    codes[3] = 15;
    const Mul mul = parse(testkit::writeMul(header(1, 64), {testkit::mulSoundPacket(0, {testkit::imaBlock(100, 0, codes)})}));
    ASSERT_EQ(mul.pcm.samples.size(), 64u);
    EXPECT_EQ(mul.pcm.samples[0], 100);
    EXPECT_EQ(mul.pcm.samples[1], 113);
    EXPECT_EQ(mul.pcm.samples[2], 143);
    EXPECT_EQ(mul.pcm.samples[3], 79);
    // Index 24 (step 73) after +8, code 0 adds (73 x 2048 x 4) >> 16 = 9.
    EXPECT_EQ(mul.pcm.samples[4], 88);

    // A step above 8191 is capped: index 88 (32767) with code 7 at the top clamps.
    std::vector<uint8_t> loud(64, 0);
    loud[1] = 7;
    const Mul capped = parse(testkit::writeMul(header(1, 64), {testkit::mulSoundPacket(0, {testkit::imaBlock(0, 88, loud)})}));
    EXPECT_EQ(capped.pcm.samples[1], (8191 * 30720 * 4) >> 16);
}

TEST(Mul, ChannelsInterleaveAndMatchTheFormula) {
    std::mt19937 rng(3);
    std::vector<std::vector<uint8_t>> channels(3);
    for (auto& c : channels) {
        for (int b = 0; b < 6; ++b) {
            std::vector<uint8_t> codes(64);
            for (uint8_t& x : codes) x = uint8_t(rng() & 15);
            const std::vector<uint8_t> block = testkit::imaBlock(int16_t(rng()), uint8_t(rng() % 100), codes);
            c.insert(c.end(), block.begin(), block.end());
        }
    }
    const Mul mul = parse(testkit::writeMul(header(3, 6 * 64), testkit::mulSoundPackets(channels, 4)));
    ASSERT_EQ(mul.pcm.samples.size(), 3u * 6 * 64);
    for (size_t c = 0; c < 3; ++c) {
        const std::vector<int16_t> ref = testkit::imaDecode(testkit::ImaCoding::Mul, channels[c]);
        for (size_t f = 0; f < ref.size(); ++f) ASSERT_EQ(mul.pcm.samples[f * 3 + c], ref[f]) << c << " " << f;
    }
    (void)mulStep;
}

TEST(Mul, CinematicPacketsAndSubtitles) {
    using testkit::mulSubtitleFrame;
    using testkit::mulSubtitleText;
    const std::string two = mulSubtitleText({{0, "Hello"}, {1, "Hallo"}}, false);
    std::vector<uint8_t> frames = mulSubtitleFrame(30, two);
    const std::vector<uint8_t> silent = mulSubtitleFrame(45, ""); // text length 0: no subtitle frame
    frames.insert(frames.end(), silent.begin(), silent.end());
    const std::vector<uint8_t> skipped = {4, 0, 0, 0, 9, 9, 9, 9}; // size 4 to 7: skipped
    frames.insert(frames.end(), skipped.begin(), skipped.end());
    const std::vector<uint8_t> later = mulSubtitleFrame(60, "no carriage return");

    const Mul mul = parse(testkit::writeMul(header(1), {testkit::mulCinematicHeaderPacket(frames),
                                                        testkit::mulCinematicPacket(later)}));
    EXPECT_EQ(mul.cinePackets, 2u);
    EXPECT_FALSE(mul.hasSceneFrames);
    ASSERT_EQ(mul.subtitleList.size(), 2u);
    EXPECT_EQ(mul.subtitleList[0].frame, 30u);
    ASSERT_EQ(mul.subtitleList[0].texts.size(), 2u);
    EXPECT_EQ(mul.subtitleList[0].texts[0].language, 0u);
    EXPECT_EQ(mul.subtitleList[0].texts[0].text, "Hello");
    EXPECT_EQ(mul.subtitleList[0].texts[1].language, 1u);
    EXPECT_EQ(mul.subtitleList[0].texts[1].text, "Hallo");
    EXPECT_EQ(mul.subtitleList[1].frame, 60u);
    EXPECT_TRUE(mul.subtitleList[1].texts.empty());

    // One non-zero header-body byte: scene frames, and no subtitles from any packet.
    const Mul scene = parse(testkit::writeMul(header(1), {testkit::mulCinematicHeaderPacket(frames, 50),
                                                          testkit::mulCinematicPacket(later)}));
    EXPECT_TRUE(scene.hasSceneFrames);
    EXPECT_EQ(scene.cinePackets, 2u);
    EXPECT_TRUE(scene.subtitleList.empty());
    EXPECT_TRUE(parse(testkit::writeMul(header(1), {testkit::mulCinematicHeaderPacket(frames, {}, 100)})).hasSceneFrames);
}

TEST(Mul, CinematicErrors) {
    const auto one = [](const MulPacketSpec& p) { return testkit::writeMul(header(1), {p}); };
    MulPacketSpec badMagic = testkit::mulCinematicHeaderPacket({});
    badMagic.payload[0] = 0;
    MulPacketSpec frame3 = testkit::mulCinematicHeaderPacket({3, 0, 0, 0, 1, 2, 3, 4});
    MulPacketSpec overrun = testkit::mulCinematicHeaderPacket({40, 0, 0, 0, 1, 2, 3, 4});
    std::vector<uint8_t> longText = testkit::mulSubtitleFrame(1, "0\rabc");
    longText[8] = 50; // text length beyond the record
    const struct {
        MulPacketSpec packet;
        const char* error;
    } cases[] = {
        {badMagic, "mul: bad cinematic header"},
        {testkit::mulCinematicHeaderPacket({}, {}, 200), "mul: bad cinematic header size"},
        {frame3, "mul: bad cinematic frame"},
        {overrun, "mul: bad cinematic frame"},
        {testkit::mulCinematicHeaderPacket(longText), "mul: bad subtitle length"},
        {testkit::mulCinematicHeaderPacket(testkit::mulSubtitleFrame(1, "\rHello")), "mul: bad subtitle language"},
        {testkit::mulCinematicHeaderPacket(testkit::mulSubtitleFrame(1, "1x\rHello")), "mul: bad subtitle language"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseError(one(c.packet)), c.error);

    // A language number beyond 64 bits: the conversion's own range error.
    const std::vector<uint8_t> big = one(testkit::mulCinematicHeaderPacket(
        testkit::mulSubtitleFrame(1, "99999999999999999999999\rx")));
    EXPECT_THROW((void)parse(big), std::out_of_range);
}

} // namespace
} // namespace qz::audio::test
