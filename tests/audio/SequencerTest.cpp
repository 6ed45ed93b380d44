// The music sequencer: the stream clock, loops, jumps and sections,
// variables, stem gains and fades.
#include "audio/MusSequencer.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>

namespace qz::audio::test {
namespace {

struct Ev {
    uint8_t type;
    std::vector<uint8_t> data{};
    uint32_t delta = 0;
};

/// A script of one track whose events sit at positions 0, 10, 20, ...
/// (labels name them by index x 10), with `stems` stems of gain, fader and
/// quick gain 1 and beat length 500 ms.
MusFile script(const std::vector<Ev>& events, std::vector<uint32_t> labels = {}, size_t stems = 2) {
    MusFile f;
    f.bpmClock = 120;
    MusSequence s;
    s.id = 1;
    s.tempo = 500000;
    s.ppqnWord = 480;
    std::vector<MusEvent> track;
    for (size_t i = 0; i < events.size(); ++i)
        track.push_back({uint32_t(i * 10), events[i].delta, 0xFF, events[i].type, events[i].data});
    s.tracks.push_back(std::move(track));
    f.sequences.push_back(std::move(s));
    MusStem stem;
    stem.w24 = 500;
    stem.w28 = stem.w32 = stem.w52 = std::bit_cast<uint32_t>(1.0f);
    f.stems.assign(stems, stem);
    f.labels = std::move(labels);
    return f;
}

float f32(uint32_t bits) { return std::bit_cast<float>(bits); }

TEST(MusSequencer, StreamClockToTicks) {
    MusFile f = script({{'D', {}, 1000000}});
    MusSequencer seq(f);
    std::array<uint8_t, 256> v{};
    seq.advance(1000, v.data(), 0);
    EXPECT_EQ(seq.tick, 960u); // ((1000 x 65536) / (K / 120) x 480) >> 8: two beats
    seq.advance(1, v.data(), 0);
    EXPECT_EQ(seq.tick, 0u);   // (65536 / 128000) = 0
    f.bpmClock = 0;            // outside 1..K: the sequence tempo in double precision
    MusSequencer tempo(f);
    tempo.advance(1000, v.data(), 0);
    EXPECT_EQ(tempo.tick, 960u);
    tempo.advance(1001, v.data(), 0);
    EXPECT_EQ(tempo.tick, 960u); // 1001 / 500 x 480 = 960.96, truncated
}

/// Advances at increasing positions until the track stops or `calls` runs out.
void run(MusSequencer& seq, uint8_t* vars, int calls = 100) {
    for (int i = 1; i <= calls && seq.tracks[0].active; ++i) seq.advance(uint64_t(i) * 10, vars, 0);
}

TEST(MusSequencer, CountedAndEndlessLoops) {
    std::array<uint8_t, 256> v{};
    const MusFile counted = script({{'.', {3}}, {'5', {1, 0x10}}, {'/'}, {'D'}});
    MusSequencer three(counted);
    run(three, v.data());
    EXPECT_EQ(v[0x10], 3);
    EXPECT_FALSE(three.tracks[0].active);
    EXPECT_TRUE(three.tracks[0].loops.empty());

    // Endless until variable 0x10 reaches 5: the conditional jumps to the break.
    v = {};
    const MusFile endless = script({{'.', {0}}, {'5', {1, 0x10}}, {'9', {0x10, 5, 0}}, {'/'}, {'0', {50, 0, 0}},
                                    {'D'}},
                                   {40});
    MusSequencer forever(endless);
    run(forever, v.data());
    EXPECT_EQ(v[0x10], 5);
    EXPECT_FALSE(forever.tracks[0].active);
    EXPECT_TRUE(forever.tracks[0].loops.empty());
    EXPECT_EQ(forever.section, 0);
}

TEST(MusSequencer, ConditionalJumpSetsTheSection) {
    for (uint8_t value : {uint8_t(1), uint8_t(2)}) {
        const MusFile f = script({{'9', {0x7B, 2, 4}}, {'3', {9, 0x20}}, {'D'}, {'3', {7, 0x20}}, {'D'}},
                                 {0, 0, 0, 0, 30});
        MusSequencer seq(f);
        std::array<uint8_t, 256> v{};
        v[0x7B] = value;
        run(seq, v.data());
        EXPECT_EQ(seq.section, value == 2 ? 4 : -1);
        EXPECT_EQ(v[0x20], value == 2 ? 7 : 9);
    }
    // A label beyond the list does nothing; a jump to a position without an
    // event ends the track.
    const MusFile missing = script({{'2', {9}}, {'3', {1, 0x21}}, {'2', {0}}, {'3', {1, 0x22}}, {'D'}}, {15});
    MusSequencer seq(missing);
    std::array<uint8_t, 256> v{};
    run(seq, v.data());
    EXPECT_EQ(v[0x21], 1);
    EXPECT_EQ(v[0x22], 0);
    EXPECT_EQ(seq.section, 0);
    EXPECT_EQ(seq.tracks[0].next, 5);
}

TEST(MusSequencer, VariableArithmeticAndIndirection) {
    std::array<uint8_t, 256> v{};
    v[0x01] = 250;
    v[0x02] = 7;
    v[0x05] = 0x99;
    v[0x06] = 100;
    v[0x07] = 50;
    const MusFile f = script({{'5', {10, 0x01}},         // 250 + 10 wraps to 4
                              {'A'}, {'3', {0x05, 0x03}}, // V[3] = V[5], not 5
                              {'4', {0x02, 0x04}},        // V[4] = V[2]
                              {'6', {8, 0x06}},           // 92
                              {'7', {0x0F, 0x07}},        // 50 | 15 = 63
                              {'8', {0x03, 0x07}},        // 63 & ~3 = 60
                              {'P', {3, 0x07}},           // 180
                              {'Q', {0, 0x07}},           // division by 0: unchanged
                              {'Q', {7, 0x07}},           // 25
                              {'D'}});
    MusSequencer seq(f);
    seq.advance(0, v.data(), 0);
    EXPECT_EQ(v[0x01], 4);
    EXPECT_EQ(v[0x03], 0x99);
    EXPECT_EQ(v[0x04], 7);
    EXPECT_EQ(v[0x06], 92);
    EXPECT_EQ(v[0x07], 25);
    EXPECT_FALSE(seq.tracks[0].active);
}

TEST(MusSequencer, StemGainsAndFades) {
    std::array<uint8_t, 256> v{};
    v[0x30] = 9; // names a stem the script lacks: that event is skipped
    const MusFile f = script({{'`', {0, 127}}, {'`', {1, 0}}, {'b', {0, 4, 0}}, {'A'}, {'`', {0x30, 5}},
                              {'D', {}, 100000}});
    MusSequencer seq(f);
    seq.advance(0, v.data(), 0);
    EXPECT_EQ(seq.stemGains(), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(seq.fades[0].remaining, 2.0f); // 500 ms x 4 beats
    seq.advance(1, v.data(), 1.0f);
    EXPECT_FLOAT_EQ(f32(seq.stems[0].w32), 0.5f);
    seq.advance(2, v.data(), 1.5f); // past the end: the target, and the fade stops
    EXPECT_EQ(f32(seq.stems[0].w32), 0.0f);
    EXPECT_FALSE(seq.fades[0].active);

    // A zero beat length sets the fader at once; d and e set the beat length.
    MusFile g = script({{'b', {0, 4, 127}}, {'d', {1, 0x07, 0xA1, 0x20}}, {'e', {0, 7}}, {'`', {1, 64}}});
    g.stems[0].w24 = 0;
    MusSequence other;
    other.id = 7;
    other.tempo = 750000;
    g.sequences.push_back(other);
    MusSequencer quick(g);
    quick.advance(0, v.data(), 0);
    EXPECT_EQ(f32(quick.stems[0].w32), 1.0f);
    EXPECT_FALSE(quick.fades[0].active);
    EXPECT_EQ(quick.stems[0].w24, 750u); // the tempo of sequence 7, in ms
    EXPECT_EQ(quick.stems[1].w24, 500u); // (0x07A120 = 500000) / 1000
    EXPECT_NEAR(quick.stemGains()[1], 64.0f / 127.0f, 1e-7);
}

TEST(MusSequencer, QuickGainStepsOncePerAdvance) {
    const MusFile f = script({{'h', {1}}, {'h', {1}}, {'D', {}, 100000}});
    MusSequencer seq(f);
    std::array<uint8_t, 256> v{};
    seq.advance(0, v.data(), 0); // both events run; the fall starts next advance
    EXPECT_EQ(f32(seq.stems[1].w52), 1.0f);
    for (float expected : {0.8f, 0.6f, 0.4f, 0.2f}) {
        seq.advance(1, v.data(), 0.5f);
        EXPECT_NEAR(f32(seq.stems[1].w52), expected, 1e-6);
    }
    seq.advance(1, v.data(), 0);
    seq.advance(1, v.data(), 0);
    EXPECT_EQ(f32(seq.stems[1].w52), 0.0f);
    EXPECT_EQ(seq.fades[1].quickRate, 0.0f);
}

} // namespace
} // namespace qz::audio::test
