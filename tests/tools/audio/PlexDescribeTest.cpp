// Sound-plex description (the scan's feature texts, the effect search) and
// the WAV writer's header on its own.
#include "tools/audio/PlexDescribe.h"

#include "audio/Wav.h"

#include "support/archive/Archive.h"

#include <gtest/gtest.h>

namespace qz::tools::audio::test {
namespace {

using qz::audio::SoundNode;

SoundNode node(uint8_t kind, std::vector<SoundNode> children = {}) {
    SoundNode n;
    n.kind = kind;
    n.children = std::move(children);
    return n;
}

SoundNode effect(uint32_t type, std::array<float, 8> params, std::vector<SoundNode> children = {}) {
    SoundNode n = node(SoundNode::Effect, std::move(children));
    n.dsp = {type, params};
    return n;
}

SoundNode oscillator(uint8_t wave, float hz, float seconds) {
    SoundNode n = node(SoundNode::Oscillator);
    n.mode = wave;
    n.frequency = hz;
    n.seconds = seconds;
    return n;
}

TEST(PlexDescribe, CountsFeatures) {
    SoundNode a = node(SoundNode::Assignment);
    a.category = 7;
    FeatureCounts one;
    describePlexNode(one, a);
    EXPECT_EQ(one, (FeatureCounts{{"Plex Assignment category 7", 1}, {"Plex node type 4", 1}}));

    const SoundNode tree = node(SoundNode::Layers, {effect(3, {1, 0.5f}), oscillator(2, 440, 0.25f),
                                                    oscillator(2, 440, 0.25f)});
    FeatureCounts f;
    describePlexNode(f, tree);
    describePlexNode(f, oscillator(2, 440, 0.25f)); // another file adds to the same entries
    EXPECT_EQ(f, (FeatureCounts{
                     {"Plex Effect 3: 1.000000 0.500000 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000", 1},
                     {"Plex Effect DSP type 3", 1},
                     {"Plex Oscillator wave 2 440.0 Hz 0.25 s", 3},
                     {"Plex node type 11", 1},
                     {"Plex node type 12", 1},
                     {"Plex node type 13", 3},
                 }));

    FeatureCounts longText; // printf texts keep at most 63 characters
    describePlexNode(longText, oscillator(255, 3.0e38f, 3.0e38f));
    for (const auto& [text, count] : longText)
        if (text.rfind("Plex Oscillator", 0) == 0) EXPECT_EQ(text.size(), 63u) << text;
}

TEST(PlexDescribe, FindsTheFirstEffectInPreOrder) {
    const SoundNode rootEffect = effect(8, {100}, {effect(7, {200})});
    ASSERT_NE(findEffectNode(rootEffect), nullptr);
    EXPECT_EQ(findEffectNode(rootEffect)->type, 8u);

    const SoundNode deep = node(SoundNode::Sequence, {node(SoundNode::Layers, {node(SoundNode::Wave)}),
                                                      node(SoundNode::Assignment, {effect(5, {1}), effect(7, {2})}),
                                                      effect(8, {3})});
    EXPECT_EQ(findEffectNode(deep)->type, 5u);
    EXPECT_EQ(findEffectNode(node(SoundNode::Wave)), nullptr);
}

TEST(Wav, EmptySound) {
    testkit::TempDir dir;
    qz::audio::Pcm pcm;
    pcm.sampleRate = 48000;
    pcm.channels = 2;
    writeWav(dir / "empty.wav", pcm);
    const std::vector<uint8_t> b = testkit::readFile(dir / "empty.wav");
    ASSERT_EQ(b.size(), 44u);
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 36);
    EXPECT_EQ(b[40] | b[41] << 8 | b[42] << 16 | b[43] << 24, 0);
    EXPECT_EQ(b[28] | b[29] << 8 | b[30] << 16 | b[31] << 24, 48000 * 4);
    EXPECT_EQ(b[32], 4);
}

} // namespace
} // namespace qz::tools::audio::test
