// Camera shakes: the definitions file, the slot rules, and the sampled sums
// against a reimplementation of the sampling in Python (shake_reference.py,
// run once; its printed rows are pasted below).

#include "game/feedback/CameraShaker.h"

#include "support/sample/Feedback.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using testkit::ShakeRecordSpec;
using testkit::ShakeSectionSpec;

std::map<uint32_t, CameraShake> parse(const std::vector<uint8_t>& file) {
    return parseCameraShakes(file.data(), file.size());
}

/// The fixture of shake_reference.py.
ShakeRecordSpec referenceRecord() {
    const float amplitude[] = {2.0f, -1.5f, 0.75f, 4.0f, 3.0f, -2.5f, 6.0f};
    const float period[] = {0.1f, 0.25f, 0.0f, 0.05f, 0.5f, -1.0f, 0.2f};
    const float noise[] = {0.0f, 25.0f, 100.0f, 50.0f, 10.0f, 0.0f, 75.0f};
    ShakeRecordSpec r;
    for (int c = 0; c < 7; ++c) {
        for (int k = 0; k < 128; ++k) r.channels[c].envelope[k] = uint8_t((3 * k * (c + 1) + 40 * c) % 256);
        r.channels[c].amplitude = amplitude[c];
        r.channels[c].period = period[c];
        r.channels[c].noise = noise[c];
    }
    return r;
}

CameraShaker shakerWith(std::map<uint32_t, CameraShake> shakes) {
    CameraShaker s;
    s.setShakes(std::move(shakes));
    return s;
}

CameraShake::Channel flatChannel(uint8_t level, float amplitude, float period, float noise) {
    CameraShake::Channel c;
    c.envelope.fill(level);
    c.amplitude = amplitude;
    c.period = period;
    c.noise = noise;
    return c;
}

TEST(CameraShakes, EveryDtpdataSectionOf992BytesIsADefinitionByIdTheLaterWinning) {
    ShakeRecordSpec first = referenceRecord();
    first.tailA = 1.5f;
    first.tailB = -2.0f;
    first.flag = 7;
    ShakeRecordSpec later = first;
    later.channels[3].amplitude = 99.0f;
    later.flag = 0;
    const std::vector<uint8_t> record = testkit::writeShakeRecord(first);
    ASSERT_EQ(record.size(), 992u);
    std::vector<uint8_t> longer = record;
    longer.push_back(0);
    const auto shakes = parse(testkit::writeCameraShakeFile({
        {7, 4, record},
        {7, 5, std::vector<uint8_t>(record.begin(), record.end() - 1)}, // 991 bytes
        {7, 6, longer},
        {11, 8, record}, // another type
        {7, 4, testkit::writeShakeRecord(later)},
        {7, 2, record},
    }));
    ASSERT_EQ(shakes.size(), 2u);
    const CameraShake& two = shakes.at(2);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(two.channels[c].envelope, first.channels[c].envelope) << c;
        EXPECT_EQ(two.channels[c].amplitude, first.channels[c].amplitude) << c;
        EXPECT_EQ(two.channels[c].period, first.channels[c].period) << c;
        EXPECT_EQ(two.channels[c].noise, first.channels[c].noise) << c;
    }
    EXPECT_EQ(two.trailing, (std::array<float, 2>{1.5f, -2.0f}));
    EXPECT_TRUE(two.trailingFlag);
    EXPECT_EQ(shakes.at(4).channels[3].amplitude, 99.0f);
    EXPECT_FALSE(shakes.at(4).trailingFlag);
    EXPECT_TRUE(parse(testkit::writeCameraShakeFile({})).empty());
}

TEST(CameraShakes, AMalformedSectionFileFailsWithTheSectionParsersError) {
    const std::vector<uint8_t> file = testkit::writeCameraShakeFile({{7, 1, testkit::writeShakeRecord({})}});
    for (std::size_t cut : {std::size_t(0), std::size_t(3), file.size() / 2, file.size() - 1})
        EXPECT_THROW(parse(std::vector<uint8_t>(file.begin(), file.begin() + cut)), vrx::FormatError) << cut;
}

struct ReferenceRow {
    ShakeValues sums;
    uint32_t noise;
};

// shake_reference.py: the reference definition played for 0.2 s in slot 0
// and for 0.1 s in slot 1, 14 ticks of 1/60 s.
const ReferenceRow kReference[] = {
    {{{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}, 2827953879u},
    {{{2.01792097f, -2.07229376f, -1.76616955f, 0.0110646021f, 0.030081816f, 0.0833734721f, 0.117567696f}}, 4009683501u},
    {{{4.07877588f, -3.37608957f, 1.16681767f, 0.0202642605f, -0.0389729403f, -0.0668872148f, 0.13506934f}}, 1504031763u},
    {{{-3.98629754e-06f, -6.16240501f, 1.05257786e-05f, 0.0265306663f, -7.24814342e-08f, 8.5011294e-08f, 0.117108919f}}, 3953434121u},
    {{{-8.17901993f, -1.43243098f, -2.25708723f, 0.0273424294f, 0.0566072352f, 0.0469737388f, 0.0633336455f}}, 874235279u},
    {{{-4.70132494f, -3.90752935f, 0.275618613f, 0.0718895346f, -0.0274143759f, -0.0584288724f, 0.0606199652f}}, 3315182629u},
    {{{8.23481457e-07f, -2.19296527f, 1.4870576e-06f, 0.0186327044f, -2.91288895e-08f, 1.31105553e-08f, -7.4715012e-10f}}, 894675910u},
    {{{4.76572752f, -1.06476879f, -1.73173928f, 0.0461603999f, 0.0343792886f, 0.0312539227f, -0.000561457477f}}, 1893963595u},
    {{{5.45267868f, 0.134079307f, 0.984614193f, 0.028306352f, -0.0278589111f, -0.0257418882f, -0.0894884691f}}, 2472097732u},
    {{{-1.71446111e-08f, 1.0398432f, 2.35418574e-05f, 0.0109279733f, -1.64246231e-07f, 2.61521937e-09f, -0.048902601f}}, 1060040833u},
    {{{-1.30950236f, 2.04490948f, -0.024805218f, 0.0339313783f, 0.00844666082f, 0.0133338906f, -0.0219555479f}}, 402931730u},
    {{{-1.99645293f, 3.74670696f, 0.893366396f, 0.0157334413f, -0.0207460262f, -0.0751144886f, -0.0236917902f}}, 1948493127u},
    {{{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}, 1948493127u},
    {{{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}}, 1948493127u},
};

TEST(CameraShaker, SumsMatchThePythonReferenceTickByTick) {
    CameraShaker s = shakerWith(parse(testkit::writeCameraShakeFile({{7, 3, testkit::writeShakeRecord(referenceRecord())}})));
    EXPECT_EQ(s.noiseState(), 0x2545F491u);
    s.start(3, 0.2f);
    s.start(3, 0.1f);
    ShakeValues before{};
    for (std::size_t t = 0; t < std::size(kReference); ++t) {
        s.tick(1.0f / 60.0f);
        EXPECT_EQ(s.previous(), before) << "tick " << t;
        for (std::size_t v = 0; v < 7; ++v) {
            const float want = kReference[t].sums[v];
            // sin in single precision against Python's rounded double: a few
            // units in the last place, and more near its zeros.
            EXPECT_NEAR(s.current()[v], want, 2e-6f * std::max(1.0f, std::abs(want))) << "tick " << t << " value " << v;
        }
        EXPECT_EQ(s.noiseState(), kReference[t].noise) << "tick " << t;
        before = s.current();
    }
    EXPECT_EQ(s.slots()[0].shake, nullptr);
    EXPECT_EQ(s.slots()[0].duration, 0.0f) << "a freed slot has every field 0";
}

// The first tick samples at time 0: sin 0 makes every value 0 whatever the
// envelope and noise, and the noise still moves on by seven draws.
TEST(CameraShaker, TheFirstTickAddsNothingButDrawsSevenTimes) {
    CameraShake loud;
    loud.channels.fill(flatChannel(255, 50, 0.3f, 100));
    CameraShaker s = shakerWith({{1, loud}});
    s.start(1, 5);
    s.tick(1.0f / 60.0f);
    EXPECT_EQ(s.current(), ShakeValues{});
    uint32_t state = CameraShaker::kNoiseSeed;
    for (int i = 0; i < 7; ++i) state = state * 1664525u + 1013904223u;
    EXPECT_EQ(s.noiseState(), state);
}

// sampleChannel's parts one at a time: a flat full envelope, no noise and a
// quarter period give amplitude x scale exactly.
TEST(CameraShaker, SampleChannelEnvelopeNoiseAndPeriodRules) {
    CameraShaker s;
    const float quarter = 0.25f * 0.4f; // sin at a quarter of the 0.4 s period
    EXPECT_NEAR(s.sampleChannel(flatChannel(255, 2, 0.4f, 0), quarter, 0.5f, 3), 6.0f, 1e-5f);
    // Periods of 0 or below are 0.01 s.
    for (float period : {0.0f, -3.0f, 0.01f})
        EXPECT_NEAR(s.sampleChannel(flatChannel(255, 1, period, 0), 0.0025f, 0, 1), 1.0f, 1e-5f) << period;

    // Envelope steps: progress x 127 between steps blends them, truncated
    // to a whole level; progress outside 0..1 reads step 0 or 127.
    CameraShake::Channel ramp = flatChannel(0, 1, 0.4f, 0);
    for (int k = 0; k < 128; ++k) ramp.envelope[k] = uint8_t(k * 2);
    ramp.envelope[127] = 255;
    const struct {
        float progress;
        int level;
    } steps[] = {{-1.0f, 0}, {0.0f, 0}, {10.25f / 127, 20}, {10.75f / 127, 21}, {126.5f / 127, 253},
                 {1.0f, 255}, {3.0f, 255}, {std::nanf(""), 0}};
    for (const auto& c : steps)
        EXPECT_NEAR(s.sampleChannel(ramp, quarter, c.progress, 1), c.level / 255.0f, 1e-6f) << c.progress;

    // Noise n %: factor = r x 2n/100 + 1 - n/100 with r the next draw / 8388607.
    for (float noise : {0.0f, 100.0f, 40.0f}) {
        const uint32_t next = s.noiseState() * 1664525u + 1013904223u;
        const double r = double(next >> 9) / 8388607.0;
        const double factor = r * 2 * noise / 100 + 1 - noise / 100;
        EXPECT_NEAR(s.sampleChannel(flatChannel(255, 1, 0.4f, noise), quarter, 0, 1), factor, 1e-6) << noise;
        EXPECT_EQ(s.noiseState(), next);
    }
}

TEST(CameraShaker, StartsNeedAPositiveDurationAKnownIdAndAFreeSlot) {
    CameraShaker s = shakerWith({{1, CameraShake{}}, {2, CameraShake{}}});
    s.start(9, 1);
    s.start(1, 0);
    s.start(1, -1);
    s.start(1, std::nanf(""));
    for (const auto& slot : s.slots()) EXPECT_EQ(slot.shake, nullptr);
    for (int i = 0; i < 8; ++i) s.start(1, 1);
    s.start(2, 1); // a ninth: ignored
    for (const auto& slot : s.slots()) EXPECT_EQ(slot.id, 1u);

    // A slot whose shake has run out is free before the tick clears it.
    CameraShaker t = shakerWith({{1, CameraShake{}}, {2, CameraShake{}}});
    t.start(1, 1.0f / 60.0f);
    t.start(1, 5);
    t.tick(1.0f / 60.0f);
    EXPECT_NE(t.slots()[0].shake, nullptr);
    t.start(2, 5);
    EXPECT_EQ(t.slots()[0].id, 2u);
    EXPECT_EQ(t.slots()[0].elapsed, 0.0f);

    t.start(1, 5);
    t.stop(1); // every slot with that id
    EXPECT_EQ(t.slots()[0].id, 2u);
    for (std::size_t i = 1; i < 8; ++i) EXPECT_EQ(t.slots()[i].shake, nullptr) << i;
    t.stop(7);
    EXPECT_NE(t.slots()[0].shake, nullptr);
}

TEST(CameraShaker, ANewLibraryFreesEverySlotAndZeroesTheSumsButKeepsTheNoise) {
    CameraShake loud;
    loud.channels.fill(flatChannel(255, 5, 0.3f, 50));
    CameraShaker s = shakerWith({{1, loud}});
    s.start(1, 5);
    s.tick(0.1f);
    s.tick(0.1f);
    ASSERT_NE(s.current(), ShakeValues{});
    const uint32_t noise = s.noiseState();
    s.setShakes({{1, loud}});
    EXPECT_EQ(s.current(), ShakeValues{});
    EXPECT_EQ(s.previous(), ShakeValues{});
    EXPECT_EQ(s.slots()[0].shake, nullptr);
    EXPECT_EQ(s.noiseState(), noise);
}

} // namespace
} // namespace qz::game
