// The sound player over a real mixer (no output device): handles, end times,
// stops and fades, scheduling on the game clock, every node kind, the
// modifiers (envelopes with loops and release, reactions), and the random
// draws replayed from a generator of the same seed written out here.
#include "audio/Mixer.h"
#include "audio/SampleConvert.h"
#include "audio/SoundPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace qz::audio::test {
namespace {

// Tree builders -------------------------------------------------------------

SoundNode kind(uint8_t k) {
    SoundNode n;
    n.kind = k;
    return n;
}
SoundNode wave(uint32_t id) {
    SoundNode n = kind(SoundNode::Wave);
    n.soundId = id;
    return n;
}
SoundNode silence(float seconds) {
    SoundNode n = kind(SoundNode::Silence);
    n.seconds = seconds;
    return n;
}
SoundNode withChildren(uint8_t k, std::vector<SoundNode> children) {
    SoundNode n = kind(k);
    n.children = std::move(children);
    return n;
}
SoundNode assignment(SoundNode child, float volume = 1, float seconds = 0) {
    SoundNode n = withChildren(SoundNode::Assignment, {std::move(child)});
    n.volume = volume;
    n.seconds = seconds;
    return n;
}
SoundNode choice(uint8_t mode, uint32_t children) {
    SoundNode n = kind(SoundNode::Choice);
    n.mode = mode;
    for (uint32_t i = 0; i < children; ++i) n.children.push_back(wave(100 + i));
    return n;
}
SoundNode oscillator(uint8_t mode, float frequency, float seconds) {
    SoundNode n = kind(SoundNode::Oscillator);
    n.mode = mode;
    n.frequency = frequency;
    n.seconds = seconds;
    return n;
}

/// An envelope node over a wave with one volume curve.
SoundNode envelope(SoundNode child, std::vector<SoundEnvelope::Key> keys, int32_t loopStart = -1,
                   int32_t loopEnd = -1, bool narrow = true) {
    SoundNode n = withChildren(SoundNode::Envelope, {std::move(child)});
    n.envelopes.push_back({0, narrow, loopStart, loopEnd, std::move(keys)});
    return n;
}

SoundNode reaction(SoundNode child, SoundReaction r) {
    SoundNode n = withChildren(SoundNode::Reaction, {std::move(child)});
    n.reactions.push_back(std::move(r));
    return n;
}

std::shared_ptr<const Pcm> tone(uint32_t frames, uint32_t rate = 48000, int64_t loopEnd = -1) {
    auto p = std::make_shared<Pcm>();
    p->sampleRate = rate;
    p->channels = 1;
    p->samples.assign(frames, 1000);
    p->loopEnd = loopEnd;
    return p;
}

// The draws of the player, written out from their recipes ------------------

struct Draws {
    std::mt19937 gen{1293};
    float unit() {
        const float u = float(gen()) * 0x1p-32f;
        return u >= 1.0f ? std::nextafter(1.0f, 0.0f) : u;
    }
    uint32_t index(uint32_t k) { // in [0, k]
        const uint64_t r = uint64_t(k) + 1;
        const uint64_t threshold = ((uint64_t(1) << 32) - r) % r;
        for (;;) {
            const uint64_t m = uint64_t(gen()) * r;
            if ((m & 0xFFFFFFFFu) >= threshold) return uint32_t(m >> 32);
        }
    }
};

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        mixer.sounds[1] = tone(4800);              // 0.1 s
        mixer.sounds[2] = tone(24000, 24000);      // 1 s
        mixer.sounds[3] = tone(4800, 48000, 2400); // looping
        mixer.sounds[4] = tone(4800, 48000, 0);    // loop end 0: plays once
        for (uint32_t i = 100; i < 140; ++i) mixer.sounds[i] = tone(480);
    }

    const Mixer::Voice* voice(size_t i) const { return i < mixer.voices.size() ? &mixer.voices[i] : nullptr; }
    SoundPlayer::Started play(const SoundNode& root, uint16_t flags = 0) { return player.play(&root, {}, flags); }
    void ticks(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) player.update(dt);
    }

    Mixer mixer;
    SoundPlayer player{&mixer};
};

TEST_F(Player, HandlesAndEndTimes) {
    const SoundNode w = wave(1);
    EXPECT_EQ(play(w).handle, 1u);
    const SoundPlayer::Started second = play(w);
    EXPECT_EQ(second.handle, 2u);
    EXPECT_DOUBLE_EQ(second.endTime, 0.1);
    EXPECT_TRUE(player.isActive(2));
    EXPECT_EQ(mixer.voices.size(), 2u);
    EXPECT_EQ(player.playedWaves, (std::vector<std::string>{"1", "1"}));

    ticks(6); // clock 0.1
    const SoundNode s = silence(2);
    const SoundPlayer::Started quiet = play(s);
    EXPECT_EQ(quiet.handle, 3u);
    EXPECT_NEAR(quiet.endTime, player.clock + 2, 1e-12);
    EXPECT_FALSE(player.isActive(3)); // nothing to manage, but the end time stays
    player.fadeOut(3, 0.5f);
    EXPECT_DOUBLE_EQ(player.endTimes.at(3), player.clock);

    const SoundNode nothing = wave(999); // not registered
    const SoundPlayer::Started none = play(nothing);
    EXPECT_EQ(none.handle, 0u);
    EXPECT_DOUBLE_EQ(none.endTime, player.clock);
    EXPECT_FALSE(player.endTimes.contains(4));

    ticks(61); // more than a second past every end
    EXPECT_FALSE(player.endTimes.contains(3)); // no instance: forgotten
    EXPECT_TRUE(player.endTimes.contains(1));  // still has its (unmixed) voice
}

TEST_F(Player, StopFadesPlainVoicesAndErasesTheInstance) {
    const SoundNode w = wave(2);
    const uint32_t h = play(w).handle;
    player.stop(h);
    EXPECT_FALSE(player.isActive(h));
    ASSERT_NE(voice(0), nullptr);
    EXPECT_TRUE(voice(0)->stopWhenFaded);
    EXPECT_FLOAT_EQ(voice(0)->gainStep, -1.0f / (48000 * 0.2f));
    const float step = voice(0)->gainStep;
    player.stop(h); // a second stop finds nothing
    EXPECT_EQ(voice(0)->gainStep, step);
    EXPECT_FALSE(voice(0)->finished);
}

TEST_F(Player, ClockGrowsByRepeatedAddition) {
    // 30 x 1/60 falls short of 0.5: a start due at 0.5 s comes on tick 31.
    const SoundNode late = assignment(wave(1), 1, 0.5f);
    const SoundPlayer::Started s = play(late);
    EXPECT_DOUBLE_EQ(s.endTime, 0.5);
    ticks(30);
    EXPECT_LT(player.clock, 0.5);
    EXPECT_TRUE(mixer.voices.empty());
    ticks(1);
    EXPECT_EQ(mixer.voices.size(), 1u);

    // Due exactly at the clock: starts in that tick.
    SoundPlayer exact(&mixer);
    const SoundNode quarter = assignment(wave(1), 1, 0.25f);
    exact.play(&quarter, {}, 0);
    exact.update(0.25);
    EXPECT_EQ(mixer.voices.size(), 2u);
}

TEST_F(Player, WavesLoopOrPlayOnce) {
    const SoundNode once = wave(4), looped = wave(3);
    EXPECT_DOUBLE_EQ(play(once).endTime, 0.1);
    EXPECT_FALSE(voice(0)->loop);
    EXPECT_DOUBLE_EQ(play(looped).endTime, 1e9);
    EXPECT_TRUE(voice(1)->loop);

    const SoundNode seq = withChildren(SoundNode::Sequence, {wave(3), wave(1)});
    const uint32_t h = play(seq).handle;
    ASSERT_EQ(player.instances.at(h).scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(player.instances.at(h).scheduled[0].time, 1e9); // never continues

    // The voice request of a plain effect voice.
    const Mixer::Voice& v = *voice(0);
    EXPECT_EQ(v.bus, bus::kEffects);
    EXPECT_TRUE(v.world);
    EXPECT_FLOAT_EQ(v.minDistance, 158.028f);
    EXPECT_FLOAT_EQ(v.maxDistance, 3160.56f);
    EXPECT_FLOAT_EQ(v.pitch, 1.0f);
}

TEST_F(Player, SequencesPlayOneChildAfterAnother) {
    mixer.sounds[5] = tone(3000); // 0.0625 s: every time below is exact
    const SoundNode seq = withChildren(SoundNode::Sequence, {wave(5), silence(0.0625f), wave(4)});
    const SoundPlayer::Started s = play(seq);
    EXPECT_DOUBLE_EQ(s.endTime, 0.0625);
    const double dt = 1.0 / 32;
    ticks(1, dt);
    EXPECT_EQ(player.instances.at(s.handle).scheduled.size(), 1u);
    ticks(1, dt); // 0.0625: the silence plays and schedules the last child at 0.125
    EXPECT_EQ(player.playedWaves, (std::vector<std::string>{"5"}));
    EXPECT_DOUBLE_EQ(player.endTimes.at(s.handle), 0.125);
    ticks(2, dt);
    EXPECT_EQ(player.playedWaves, (std::vector<std::string>{"5", "4"}));
    EXPECT_DOUBLE_EQ(player.endTimes.at(s.handle), 0.125 + 0.1);
    EXPECT_TRUE(player.instances.at(s.handle).scheduled.empty());
}

TEST_F(Player, Assignments) {
    const SoundNode half = assignment(wave(1), 0.5f);
    EXPECT_DOUBLE_EQ(play(half).endTime, 0.1);
    EXPECT_FLOAT_EQ(voice(0)->volume, 0.5f);

    const SoundNode later = assignment(wave(1), 0.5f, 1.5f);
    const SoundPlayer::Started s = play(later);
    EXPECT_DOUBLE_EQ(s.endTime, 1.5);
    EXPECT_EQ(mixer.voices.size(), 1u);
    ASSERT_EQ(player.instances.at(s.handle).scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(player.instances.at(s.handle).scheduled[0].time, 1.5);

    SoundNode far = assignment(wave(1));
    far.maxDistance = 900;
    play(far);
    EXPECT_FLOAT_EQ(voice(1)->maxDistance, 900.0f);
}

TEST_F(Player, VariationsReplayTheGenerator) {
    SoundNode varied = assignment(wave(1), 0.75f, 0.5f);
    varied.volumeVariation = 0.5f;
    varied.secondsVariation = 0.25f;
    Draws draws;
    for (int i = 0; i < 5; ++i) {
        const float v = std::max(0.0f, 0.75f + 0.5f * (2 * draws.unit() - 1));
        const float d = std::max(0.0f, 0.5f + 0.25f * (2 * draws.unit() - 1));
        const SoundPlayer::Started s = play(varied);
        const SoundPlayer::Scheduled& due = player.instances.at(s.handle).scheduled.at(0);
        EXPECT_FLOAT_EQ(due.volume, v);
        EXPECT_DOUBLE_EQ(due.time, double(d));
    }

    SoundNode layers = withChildren(SoundNode::Layers, {wave(1), wave(2)});
    layers.delays = {{0, 0}, {0.25f, 0.125f}};
    const float d1 = std::max(0.0f, 0.25f + 0.125f * (2 * draws.unit() - 1));
    const SoundPlayer::Started s = play(layers);
    const SoundPlayer::Instance& in = player.instances.at(s.handle);
    ASSERT_EQ(in.scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(in.scheduled[0].time, double(d1));
    EXPECT_DOUBLE_EQ(s.endTime, std::max(0.1, double(d1)));
}

TEST_F(Player, LayersWithoutVariation) {
    SoundNode layers = withChildren(SoundNode::Layers, {wave(1), wave(4)});
    layers.delays = {{0, 0}, {0.25f, 0}};
    const SoundPlayer::Started s = play(layers);
    EXPECT_DOUBLE_EQ(s.endTime, 0.25);
    EXPECT_EQ(player.playedWaves, (std::vector<std::string>{"1"}));
    ticks(1, 0.25);
    EXPECT_EQ(player.playedWaves, (std::vector<std::string>{"1", "4"}));
}

/// The child index each play of `node` chose, from the played wave ids.
std::vector<uint32_t> choices(SoundPlayer& player, const SoundNode& node, int plays) {
    std::vector<uint32_t> out;
    for (int i = 0; i < plays; ++i) {
        player.playedWaves.clear();
        player.play(&node, {}, 0);
        out.push_back(uint32_t(std::stoul(player.playedWaves.at(0)) - 100));
    }
    return out;
}

TEST_F(Player, ChoiceModes) {
    Draws draws;
    const SoundNode random = choice(0, 5);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 20; ++i) expected.push_back(draws.index(4));
    EXPECT_EQ(choices(player, random, 20), expected);

    const SoundNode noRepeat = choice(1, 3);
    expected.clear();
    uint32_t last = 0;
    for (int i = 0; i < 20; ++i) {
        uint32_t k = draws.index(2);
        if (k == last) k = (k + 1) % 3;
        expected.push_back(last = k);
    }
    EXPECT_EQ(choices(player, noRepeat, 20), expected);

    const SoundNode inTurn = choice(3, 3);
    EXPECT_EQ(choices(player, inTurn, 7), (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0}));

    const SoundNode one = choice(1, 1);
    EXPECT_EQ(choices(player, one, 2), (std::vector<uint32_t>{0, 0}));
}

TEST_F(Player, ShuffleChoices) {
    const SoundNode shuffle = choice(2, 3);
    const std::vector<uint32_t> got = choices(player, shuffle, 12);
    for (size_t round = 0; round < 4; ++round) {
        std::vector<uint32_t> part(got.begin() + 3 * round, got.begin() + 3 * round + 3);
        std::sort(part.begin(), part.end());
        EXPECT_EQ(part, (std::vector<uint32_t>{0, 1, 2})) << "round " << round;
    }

    const SoundNode many = choice(2, 40); // past 32 children: only no immediate repeat
    const std::vector<uint32_t> long_ = choices(player, many, 200);
    bool repeated = false;
    for (size_t i = 1; i < long_.size(); ++i) {
        EXPECT_NE(long_[i], long_[i - 1]);
        repeated = repeated || std::find(long_.begin(), long_.begin() + i, long_[i]) < long_.begin() + std::ptrdiff_t(i) - 1;
    }
    EXPECT_TRUE(repeated);
}

TEST_F(Player, ChoiceStateIsSharedByInstances) {
    const SoundNode inTurn = choice(3, 3);
    SoundPlayer other(&mixer);
    player.play(&inTurn, {}, 0);
    other.play(&inTurn, {}, 0);
    player.play(&inTurn, {}, 0);
    other.play(&inTurn, {}, 0);
    EXPECT_EQ(player.playedWaves, (std::vector<std::string>{"100", "102"}));
    EXPECT_EQ(other.playedWaves, (std::vector<std::string>{"101", "100"}));
}

TEST_F(Player, Switches) {
    SoundNode s16 = withChildren(SoundNode::Switch16, {wave(100), wave(101), wave(102)});
    s16.keys = {3, 0, 5};
    SoundNode s32 = withChildren(SoundNode::Switch32, {wave(100), wave(101)});
    s32.keys = {3, 0xFFFFFFFF};
    SoundNode keyless = withChildren(SoundNode::Switch16, {wave(100)});
    keyless.keys = {7, 0}; // the key 0 has no child
    struct Case {
        const SoundNode* node;
        uint16_t flags;
        std::vector<std::string> played;
    };
    for (const Case& c : std::vector<Case>{{&s16, 5, {"102"}}, {&s16, 4, {"101"}}, {&s16, 0, {"101"}},
                                           {&s32, 3, {"101"}}, {&keyless, 1, {}}}) {
        player.playedWaves.clear();
        play(*c.node, c.flags);
        EXPECT_EQ(player.playedWaves, c.played) << c.flags;
    }
}

TEST_F(Player, ReferencesResolveThroughTheLookUp) {
    const SoundNode target = assignment(wave(1), 0.25f);
    SoundNode ref = kind(SoundNode::Reference);
    ref.soundId = 42;
    EXPECT_EQ(play(ref).handle, 0u); // no look-up installed
    player.findSound = [&](uint32_t id) { return id == 42 ? &target : nullptr; };
    EXPECT_DOUBLE_EQ(play(ref).endTime, 0.1);
    EXPECT_FLOAT_EQ(voice(0)->volume, 0.25f);
    ref.soundId = 43;
    EXPECT_EQ(play(ref).handle, 0u);
}

TEST_F(Player, StreamsPlayOnTheDialogueBusWithCaptions) {
    auto mul = std::make_shared<Mul>();
    mul->sampleRate = 24000;
    mul->pcm = *tone(12000, 24000);
    mul->subtitleList = {{0, {{0, "Hello. "}, {1, "Bonjour. "}}}, {30, {{1, "Encore."}}}, {60, {{0, "Again."}}}};
    SoundNode s = kind(SoundNode::Stream);
    s.name = "line";
    s.volume = 0.5f;
    player.loadStream = [&](const std::string& name) { return name == "line" ? mul : nullptr; };
    player.language = 1;
    const SoundNode a = assignment(s, 0.5f);
    EXPECT_DOUBLE_EQ(play(a).endTime, 0.5);
    ASSERT_NE(voice(0), nullptr);
    EXPECT_EQ(voice(0)->bus, bus::kDialogue);
    EXPECT_FLOAT_EQ(voice(0)->volume, 0.25f);
    EXPECT_EQ(voice(0)->pcm->samples, mul->pcm.samples);
    ASSERT_EQ(player.captions.size(), 1u);
    EXPECT_EQ(player.captions[0].first, "line");
    EXPECT_EQ(player.captions[0].second, "Bonjour. Encore.");
    EXPECT_EQ(player.instances.at(1).voices.at(0).baseVolume, 0.25f);

    s.name = "missing";
    EXPECT_EQ(play(s).handle, 0u);
}

TEST_F(Player, OscillatorWaveforms) {
    const SoundNode square = oscillator(1, 1000, 0.01f);
    EXPECT_DOUBLE_EQ(play(square).endTime, double(0.01f));
    ASSERT_NE(voice(0), nullptr);
    const std::vector<int16_t>& q = voice(0)->pcm->samples;
    ASSERT_EQ(q.size(), 480u);
    for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i], (i % 48) < 24 ? 32767 : -32767) << i;

    const SoundNode sine = oscillator(0, 440, 0.01f);
    play(sine);
    const std::vector<int16_t>& s = voice(1)->pcm->samples;
    for (size_t i = 0; i < s.size(); ++i)
        EXPECT_NEAR(s[i], 32767 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000), 0.5 + 1e-9) << i;

    const SoundNode triangle = oscillator(4, 100, 0.01f); // one period of 480 samples
    play(triangle);
    const std::vector<int16_t>& t = voice(2)->pcm->samples;
    EXPECT_EQ(t[0], -32767);
    EXPECT_EQ(t[120], 0);
    EXPECT_EQ(t[240], 32767);
    EXPECT_EQ(t[360], 0);
}

TEST_F(Player, OscillatorNoiseIsSeededFromTheGenerator) {
    Draws draws;
    (void)draws.unit(); // a sine draws one value too
    const SoundNode sine = oscillator(0, 440, 0.001f);
    play(sine);
    const uint32_t seed = uint32_t(draws.gen());
    const SoundNode noise = oscillator(9, 1, 0.01f);
    play(noise);
    std::minstd_rand reference((seed | 1u) % 2147483647u);
    const std::vector<int16_t>& n = voice(1)->pcm->samples;
    ASSERT_EQ(n.size(), 480u);
    for (size_t i = 0; i < n.size(); ++i) {
        const double y = double(reference()) / 2147483646.0 * 2 - 1;
        ASSERT_EQ(n[i], int16_t(std::lround(y * 32767))) << i;
    }
}

TEST_F(Player, OscillatorOutOfReachPlaysNothing) {
    const SoundNode huge = oscillator(0, 440, 1e9f);
    const SoundPlayer::Started s = play(huge);
    EXPECT_DOUBLE_EQ(s.endTime, 1e9);
    EXPECT_TRUE(mixer.voices.empty());
    const SoundNode none = oscillator(0, 0, 1);
    EXPECT_EQ(play(none).handle, 0u);
}

TEST_F(Player, EffectFiltersThenTheCategoryChain) {
    DspParams lowPass{dsptype::kLowPass, {2000, 0.7f}};
    DspParams highPass{dsptype::kHighPass, {100, 0.7f}};
    player.categories = {{-1, {}}, {-1, highPass}, {1, {}}};
    SoundNode a = assignment(wave(1));
    a.category = 2;
    SoundNode e = withChildren(SoundNode::Effect, {a});
    e.dsp = lowPass;
    play(e);
    ASSERT_NE(voice(0), nullptr);
    EXPECT_EQ(voice(0)->dsp, (std::vector<DspParams>{lowPass, highPass}));

    // Parents that loop are followed at most 64 times; a negative category
    // has no chain.
    player.categories = {{-1, {}}, {2, highPass}, {1, lowPass}};
    play(a);
    EXPECT_EQ(voice(1)->dsp.size(), 64u);
    a.category = 0xFFFFFFFF;
    play(a);
    EXPECT_TRUE(voice(2)->dsp.empty());
}

TEST_F(Player, NestingDeeperThan32LevelsPlaysNothing) {
    // Level k is a Layers node holding the wave 100 + k and level k + 1; the
    // wave of level k sits at depth k + 1.
    SoundNode level = wave(139);
    for (int k = 38; k >= 0; --k) level = withChildren(SoundNode::Layers, {wave(100 + uint32_t(k)), level});
    play(level);
    std::vector<std::string> expected;
    for (int k = 0; k < 32; ++k) expected.push_back(std::to_string(100 + k));
    EXPECT_EQ(player.playedWaves, expected);
}

TEST_F(Player, SelfReferencesAreBoundedByTheNodeBudget) {
    SoundNode self = withChildren(SoundNode::Layers, {wave(1)});
    SoundNode ref = kind(SoundNode::Reference);
    ref.soundId = 7;
    for (int i = 0; i < 8; ++i) self.children.push_back(ref);
    player.findSound = [&](uint32_t) { return &self; };
    play(self);
    EXPECT_LE(mixer.voices.size(), size_t(SoundPlayer::kNodeBudget));
    EXPECT_GT(mixer.voices.size(), 500u);
    const size_t voices = mixer.voices.size();
    play(self); // a new call has its own budget
    EXPECT_EQ(mixer.voices.size(), 2 * voices);
}

// Modifiers ---------------------------------------------------------------------

SoundReaction rangeReaction(uint8_t input, uint32_t flagsHigh) {
    SoundReaction r;
    r.input = input;
    r.magnitude = (flagsHigh & 0x3000) == 0;
    r.negate = (flagsHigh & 0x3000) == 0x2000;
    r.cutBelow = flagsHigh & 0x4000;
    r.cutAbove = flagsHigh & 0x8000;
    r.low = 0;
    r.high = 1000;
    r.randomLow = 0.5f;
    r.randomHigh = 1;
    return r;
}

TEST_F(Player, ReactionsScaleTheVolume) {
    struct Case {
        float parameter;
        uint32_t flags; ///< bits 12 to 15 of the flag word
        float factor;
    };
    const std::vector<Case> cases = {
        {500, 0, 0.75f},
        {-10, 0, 0.505f},    // no flags: the magnitude, 10
        {-10, 0x1000, 0.0f}, // bit 12: the value itself, below 0
        {10, 0x2000, 0.0f},  // negated: below 0
        {-10, 0x2000, 0.505f},
        {2000, 0, 1.0f},     // above the range: the top
        {2000, 0x8000, 0.0f}, // cut above
        {0, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SoundPlayer p(&mixer);
        const SoundNode node = reaction(wave(1), rangeReaction(2, c.flags));
        const uint32_t h = p.play(&node, {}, 0).handle;
        p.instances.at(h).parameters[2] = c.parameter;
        p.update(1.0 / 60);
        EXPECT_FLOAT_EQ(mixer.voices.back().volume, c.factor) << c.parameter << " flags " << c.flags;
    }
}

TEST_F(Player, ReactionCurvesAndCuts) {
    SoundReaction r = rangeReaction(0, 0x4000);
    r.low = 10;
    r.high = 20;
    r.randomLow = 0;
    r.randomHigh = 2;
    r.keys = {{0, 0}, {0.5f, 0.25f}, {1, 1}};
    const SoundNode node = reaction(wave(1), r);
    const uint32_t h = play(node).handle;
    struct Case {
        float x, factor;
    };
    for (const Case& c : std::vector<Case>{{5, 0}, {12.5f, 0.25f}, {15, 0.5f}, {17.5f, 1.25f}, {30, 2}}) {
        player.instances.at(h).parameters[0] = c.x;
        player.update(1.0 / 60);
        EXPECT_FLOAT_EQ(voice(0)->volume, c.factor) << c.x;
    }
}

TEST_F(Player, PitchReactionsAndRandomReactions) {
    SoundReaction up;
    up.selector = 1;
    up.random = true;
    up.randomLow = up.randomHigh = 12;
    const SoundNode octave = reaction(wave(1), up);
    play(octave);
    EXPECT_FLOAT_EQ(voice(0)->pitch, 2.0f);
    player.instances.at(1).basePitch = -12;
    player.update(1.0 / 60);
    EXPECT_FLOAT_EQ(voice(0)->pitch, 1.0f);

    SoundPlayer fresh(&mixer);
    SoundReaction wobble;
    wobble.random = true;
    wobble.randomLow = 0.25f;
    wobble.randomHigh = 0.75f;
    const SoundNode node = reaction(wave(2), wobble);
    Draws draws;
    fresh.play(&node, {}, 0);
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_FLOAT_EQ(mixer.voices.back().volume, 0.25f + 0.5f * draws.unit()) << tick;
        fresh.update(1.0 / 60);
    }
}

TEST_F(Player, EnvelopeWithoutLoopEndsAtItsLastKey) {
    const SoundNode fade = envelope(wave(2), {{0, 1}, {0.5f, 0}});
    const uint32_t h = play(fade).handle;
    EXPECT_FLOAT_EQ(voice(0)->volume, 1.0f);
    // The elapsed time is taken in f32: the voice ends in the first tick
    // whose clock, so converted, reaches the last key.
    double clock = 0;
    int endTick = 0;
    while (float(clock) < 0.5f) {
        clock += 1.0 / 60;
        ++endTick;
    }
    ticks(endTick - 1);
    EXPECT_FALSE(voice(0)->stopWhenFaded);
    EXPECT_NEAR(voice(0)->volume, 1 - float(player.clock) / 0.5f, 1e-5);
    ticks(1);
    EXPECT_TRUE(voice(0)->stopWhenFaded);
    EXPECT_FLOAT_EQ(voice(0)->gainStep, -1.0f / (48000 * 0.02f));
    EXPECT_FALSE(player.isActive(h));
}

TEST_F(Player, LoopingEnvelopeSustainsAndReleases) {
    // Times on a 1/16 s grid, ticks of 1/16 s: every value is exact.
    const SoundNode env = envelope(wave(3), {{0, 0}, {0.125f, 1}, {0.25f, 0.5f}, {0.375f, 0.25f}, {0.625f, 0}}, 1, 2);
    const uint32_t h = play(env).handle;
    const double dt = 1.0 / 16;
    std::vector<float> levels;
    for (int i = 0; i < 5; ++i) {
        ticks(1, dt);
        levels.push_back(voice(0)->volume);
    }
    // 0.0625 .. 0.3125: up the attack, then the loop 0.125..0.25 wraps.
    EXPECT_EQ(levels, (std::vector<float>{0.5f, 1, 0.75f, 1, 0.75f}));
    player.stop(h);
    EXPECT_TRUE(player.isActive(h));
    EXPECT_FALSE(voice(0)->stopWhenFaded); // sustaining: goes into its release
    levels.clear();
    for (int i = 0; i < 4; ++i) {
        ticks(1, dt);
        levels.push_back(voice(0)->volume);
    }
    // The release runs from the loop end on, from the level at the stop.
    EXPECT_EQ(levels, (std::vector<float>{0.5f, 0.25f, 0.1875f, 0.125f}));
    ticks(1, dt);
    EXPECT_FALSE(voice(0)->stopWhenFaded);
    EXPECT_FLOAT_EQ(voice(0)->volume, 0.0625f);
    ticks(1, dt); // release time passes the last key
    EXPECT_TRUE(voice(0)->stopWhenFaded);
    EXPECT_FALSE(player.isActive(h));
}

TEST_F(Player, WideEnvelopeWithoutLoopHasNoRelease) {
    const SoundNode env = envelope(wave(2), {{0, 1}, {2, 1}}, -1, -1, false);
    const uint32_t h = play(env).handle;
    player.stop(h);
    EXPECT_TRUE(voice(0)->stopWhenFaded);
    EXPECT_FALSE(player.isActive(h));
}

TEST_F(Player, SecondStopEndsReleasingVoices) {
    const SoundNode env = envelope(wave(3), {{0, 1}, {1, 1}, {2, 0}}, 0, 1);
    const uint32_t h = play(env).handle;
    player.stop(h);
    EXPECT_TRUE(player.isActive(h));
    player.fadeOut(h, 0.5f);
    EXPECT_FALSE(player.isActive(h));
    EXPECT_FLOAT_EQ(voice(0)->gainStep, -1.0f / (48000 * 0.5f));
}

TEST_F(Player, LoopIndicesBeyondTheKeysCountAsNone) {
    // Only a node built by hand can hold such indices; they must not be read.
    const SoundNode env = envelope(wave(3), {{0, 1}, {0.25f, 1}, {0.5f, 0}}, 1, 7);
    const uint32_t h = play(env).handle;
    ticks(2, 0.125);
    EXPECT_FLOAT_EQ(voice(0)->volume, 1.0f);
    ticks(1, 0.125);
    EXPECT_FLOAT_EQ(voice(0)->volume, 0.5f);
    ticks(1, 0.125); // the last key, as without a loop
    EXPECT_FALSE(player.isActive(h));
}

TEST_F(Player, FinishedVoicesLeaveTheirInstance) {
    const SoundNode w = wave(1);
    const uint32_t h = play(w).handle;
    float block[2 * 480];
    for (int i = 0; i < 11; ++i) mixer.mix(block, 480); // 0.11 s: the voice has run out
    player.update(1.0 / 60);
    EXPECT_FALSE(player.isActive(h));
}

TEST_F(Player, MoveToMovesPositionalInstances) {
    const SoundNode w = wave(2);
    const uint32_t placed = player.play(&w, {{1, 2, 3}, true}, 0).handle;
    const uint32_t plain = play(w).handle;
    EXPECT_TRUE(voice(0)->positional);
    EXPECT_EQ(voice(0)->position, glm::vec3(1, 2, 3));
    player.moveTo(placed, {4, 5, 6});
    player.moveTo(plain, {7, 8, 9});
    EXPECT_EQ(voice(0)->position, glm::vec3(4, 5, 6));
    EXPECT_FALSE(voice(1)->positional);
    EXPECT_EQ(player.instances.at(placed).position, glm::vec3(4, 5, 6));
}

TEST(SampleConvert, RoundsClampsAndMapsNaNToZero) {
    struct Case {
        float in;
        int16_t out;
    };
    for (const Case& c : std::vector<Case>{{0, 0},
                                           {1, 32767},
                                           {-1, -32767},
                                           {2, 32767},
                                           {-3, -32767},
                                           {std::nanf(""), 0},
                                           {INFINITY, 32767},
                                           {-INFINITY, -32767}})
        EXPECT_EQ(mixToSample16(c.in), c.out) << c.in;
    EXPECT_EQ(toSample16(std::nan("")), 0);
    EXPECT_EQ(toSample16(0.5), 1); // halves away from zero
    EXPECT_EQ(toSample16(-2.5), -3);
    EXPECT_EQ(toSample16(1.49), 1);
    EXPECT_EQ(toSample16(40000), 32767);
    EXPECT_EQ(toSample16(-40000), -32768);
}

} // namespace
} // namespace qz::audio::test
