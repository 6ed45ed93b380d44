// Voice filters against sox's biquads, and the reverb's settings, impulse
// response and guards.
#include "Reference.h"

#include "audio/Dsp.h"
#include "audio/Mixer.h"
#include "audio/Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace qz::audio::test {
namespace {

std::vector<float> noise(size_t frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<float> v(2 * frames);
    for (float& x : v) x = float(int32_t(rng() % 20001) - 10000) / 10000.0f * 0.3f;
    return v;
}

std::vector<float> soxFiltered(const std::vector<float>& input, const std::vector<std::string>& effect) {
    testkit::TempDir dir;
    writeRawFloats(dir / "in.raw", input);
    std::vector<std::string> args = {"-D", "-t", "raw", "-r", "48000", "-e", "floating-point", "-b", "32", "-c", "2",
                                     (dir / "in.raw").string(), "-t", "raw", "-e", "floating-point", "-b", "32",
                                     (dir / "out.raw").string()};
    args.insert(args.end(), effect.begin(), effect.end());
    sox(args);
    return readRawFloats(dir / "out.raw");
}

TEST(Biquad, MatchesSoxWithinSinglePrecision) {
    const struct {
        DspParams params;
        std::vector<std::string> sox;
        double tolerance = 2e-5;
    } cases[] = {
        {{dsptype::kPeaking, {1000, 1.0f, 2.0f}}, {"equalizer", "1000", "1o", std::to_string(20 * std::log10(2.0))}},
        {{dsptype::kPeaking, {300, 2.5f, 0.25f}}, {"equalizer", "300", "2.5o", std::to_string(20 * std::log10(0.25))}},
        {{dsptype::kHighPass, {800, 0.707f}}, {"highpass", "-2", "800", "0.707q"}},
        {{dsptype::kLowPass, {2500, 2.0f}}, {"lowpass", "-2", "2500", "2q"}},
        // Frequencies are kept within 10 Hz .. 0.49 x rate.
        {{dsptype::kLowPass, {30000, 0.5f}}, {"lowpass", "-2", "23520", "0.5q"}},
        // Poles 0.0013 from the unit circle: the rounding of the single-precision
        // coefficients dominates.
        {{dsptype::kHighPass, {2, 1.0f}}, {"highpass", "-2", "10", "1q"}, 1e-3},
    };
    const std::vector<float> input = noise(4800, 5);
    for (const auto& c : cases) {
        const std::vector<float> ref = soxFiltered(input, c.sox);
        std::unique_ptr<Dsp> filter = makeFilter(c.params, 48000);
        ASSERT_TRUE(filter);
        std::vector<float> ours = input;
        filter->process(ours.data(), 2400); // two blocks: the state carries over
        filter->process(ours.data() + 4800, 2400);
        ASSERT_EQ(ref.size(), ours.size());
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::fabs(double(ours[i]) - ref[i]));
        EXPECT_LT(worst, c.tolerance) << c.sox[0] << " " << c.sox[c.sox.size() - 2];
    }
}

TEST(Biquad, BlockCutsChangeNoBit) {
    // The filter steps in pairs of samples; cuts inside a pair must give the
    // bits of an uncut run.
    const std::vector<float> input = noise(1000, 11);
    for (const DspParams& params : {DspParams{dsptype::kLowPass, {4000, 0.7f}}, DspParams{dsptype::kPeaking, {300, 2.5f, 0.25f}}}) {
        std::vector<float> whole = input;
        makeFilter(params, 48000)->process(whole.data(), 1000);
        for (const size_t block : {1u, 3u, 7u, 333u}) {
            std::unique_ptr<Dsp> filter = makeFilter(params, 48000);
            std::vector<float> cut = input;
            for (size_t at = 0; at < 1000; at += block) filter->process(cut.data() + 2 * at, std::min<size_t>(block, 1000 - at));
            EXPECT_EQ(cut, whole) << params.type << " in blocks of " << block;
        }
    }
}

TEST(Biquad, UnityEqualiserOtherTypesAndBadParameters) {
    std::unique_ptr<Dsp> unity = makeFilter({dsptype::kPeaking, {1000, 1, 1}}, 48000);
    std::vector<float> x = noise(256, 9);
    std::vector<float> y = x;
    unity->process(y.data(), 256);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-6);
    for (uint32_t type : {0u, 1u, 6u, 9u, 11u, 12u}) EXPECT_FALSE(makeFilter({type, {1000, 1, 1}}, 48000)) << type;
    EXPECT_TRUE(makeFilter({0x105, {1000, 1, 1}}, 48000)); // the low byte names the type
    EXPECT_FALSE(makeFilter({dsptype::kLowPass, {1000, NAN}}, 48000));
    // A NaN frequency falls to the upper bound and filters finitely.
    std::unique_ptr<Dsp> top = makeFilter({dsptype::kLowPass, {NAN, 1}}, 48000);
    ASSERT_TRUE(top);
    top->process(y.data(), 256);
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    EXPECT_FALSE(makeFilter({dsptype::kPeaking, {1000, 1, INFINITY}}, 48000));
}

double gainOf(double mB) { return mB <= -10000 ? 0.0 : std::pow(10.0, mB / 2000.0); }

ReverbProperties room(float roomMb, float reverbMb, float reflectionsMb) {
    ReverbProperties p = ReverbProperties::off();
    p[1] = roomMb;
    p[8] = reverbMb;
    p[6] = reflectionsMb;
    return p;
}

TEST(Reverb, SettingsFromTheProperties) {
    Reverb r;
    EXPECT_EQ(r.properties, ReverbProperties::off());
    EXPECT_FALSE(r.active());
    const size_t lengths[16] = {1215, 1294, 1390, 1476, 1548, 1623, 1695, 1761,
                                1240, 1319, 1415, 1501, 1573, 1648, 1720, 1786};
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(r.combs[i].buffer.size(), lengths[i]);
    const size_t allpass[8] = {606, 481, 372, 245, 631, 506, 397, 270};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r.allpasses[i].buffer.size(), allpass[i]);

    const struct {
        float roomMb, reverbMb, reflectionsMb;
    } gains[] = {{0, 0, -10000}, {-1000, -500, -2000}, {-250, 300, 0}, {-10000, 0, 0}};
    for (const auto& g : gains) {
        r.setProperties(room(g.roomMb, g.reverbMb, g.reflectionsMb));
        EXPECT_NEAR(r.lateGain, gainOf(g.roomMb) * gainOf(g.reverbMb), 1e-6 * (1 + r.lateGain));
        EXPECT_NEAR(r.earlyGain, gainOf(g.roomMb) * gainOf(g.reflectionsMb), 1e-6 * (1 + r.earlyGain));
    }
    r.setProperties(room(0, 0, -10000));
    EXPECT_EQ(r.lateGain, 1.0f);
    EXPECT_EQ(r.earlyGain, 0.0f);

    ReverbProperties p = room(0, 0, 0);
    p[4] = 0;  // decay 0: taken as 0.1 s
    p[5] = 5;  // high-frequency ratio 5: taken as 2
    r.setProperties(p);
    for (const Reverb::Comb& c : r.combs) {
        const double t = double(c.buffer.size()) / 48000 * -3;
        EXPECT_NEAR(c.feedback, std::pow(10.0, t / 0.1), 1e-5);
        const double h = std::pow(10.0, t / 0.2);
        EXPECT_NEAR(c.damp, std::min(std::max(0.0, 1 - h / std::pow(10.0, t / 0.1)), 0.95), 1e-5);
    }
    p = room(0, 0, 0);
    p[2] = 0;  // room high-frequency level 0 mB: the low-pass opens to 0.49 x rate
    p[7] = 1;  // reflections delay 1 s: the tap stays inside the line
    p[9] = -5; // a negative total delay: one sample
    p[10] = 150;
    r.setProperties(p);
    EXPECT_NEAR(r.lowpassCoefficient, 1 - std::exp(-2 * std::numbers::pi * 23520 / 48000), 1e-6);
    EXPECT_EQ(r.earlyTap, 19201u);
    EXPECT_EQ(r.lateTap, 1u);
    EXPECT_EQ(r.allpassFeedback, 0.5f);
    p[2] = -10000; // silence: the cut-off for B = 0.001
    p[12] = 5000;
    p[7] = 0.02f;
    p[9] = 0.04f;
    r.setProperties(p);
    EXPECT_NEAR(r.lowpassCoefficient, 1 - std::exp(-2 * std::numbers::pi * (5000 / 999.99945) / 48000), 1e-6);
    EXPECT_EQ(r.earlyTap, 960u);
    EXPECT_EQ(r.lateTap, 2880u);
}

TEST(Reverb, NonFiniteValuesTakeTheOffPreset) {
    Reverb a, b;
    ReverbProperties p = room(-100, -200, -300);
    p[4] = 2.0f;
    ReverbProperties bad = p;
    bad[4] = NAN;      // decay: 1.0 s of the off preset
    bad[7] = INFINITY; // reflections delay: 0.02 s
    bad[10] = -INFINITY;
    ReverbProperties good = p;
    good[4] = 1.0f;
    good[7] = 0.02f;
    good[10] = 100;
    a.setProperties(bad);
    b.setProperties(good);
    EXPECT_TRUE(std::isnan(a.properties[4])); // the record is stored as given
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(a.combs[i].feedback, b.combs[i].feedback);
    EXPECT_EQ(a.earlyTap, b.earlyTap);
    EXPECT_EQ(a.allpassFeedback, b.allpassFeedback);
    ReverbProperties silent = p;
    silent[1] = NAN; // room level: -10000, silence
    a.setProperties(silent);
    EXPECT_FALSE(a.active());
}

/// The reverb's response to a one-frame impulse sent through it.
std::vector<float> impulseResponse(const ReverbProperties& p, size_t frames) {
    Reverb r;
    r.setProperties(p);
    std::vector<float> send(2 * frames, 0.0f), out(2 * frames, 0.0f);
    send[0] = send[1] = 1.0f;
    r.process(send.data(), out.data(), frames);
    return out;
}

double rms(const std::vector<float>& v, size_t firstFrame, size_t frames) {
    double sum = 0;
    for (size_t i = 2 * firstFrame; i < 2 * (firstFrame + frames); ++i) sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(2 * frames));
}

TEST(Reverb, TailFallsSixtyDecibelsOverTheDecayTime) {
    for (float decay : {0.5f, 1.0f}) {
        ReverbProperties p = room(0, 0, -10000);
        p[2] = 0;     // no input low-pass
        p[4] = decay;
        p[5] = 1.0f;  // ratio 1: no damping
        const size_t T = size_t(decay * 48000);
        const std::vector<float> out = impulseResponse(p, 9600 + T + 4800);
        const double drop = 20 * std::log10(rms(out, 9600 + T, 4800) / rms(out, 9600, 4800));
        EXPECT_NEAR(drop, -60.0, 2.0) << decay << " s";
    }
}

TEST(Reverb, LevelsAboveTwoThousandMillibelsCountAsTwoThousand) {
    // A stray level from a file (1e30 mB overflows a float gain) stays
    // finite: the gain of +2000 mB, 10 for each level.
    Reverb r;
    r.setProperties(room(1e30f, 1e30f, 5000));
    EXPECT_EQ(r.lateGain, 100.0f);
    EXPECT_EQ(r.earlyGain, 100.0f);
    ReverbProperties p = room(1e30f, 1e30f, 1e30f);
    p[2] = 0;
    const std::vector<float> out = impulseResponse(p, 9600);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_GT(rms(out, 0, 9600), 0.0);
}

TEST(Reverb, ChangingPropertiesKeepsTheTail) {
    ReverbProperties p = room(0, 0, -10000);
    Reverb r;
    r.setProperties(p);
    std::vector<float> send(2 * 4800, 0.0f), out(2 * 4800, 0.0f);
    send[0] = send[1] = 1.0f;
    r.process(send.data(), out.data(), 4800);
    ReverbProperties louder = p;
    louder[8] = 600;
    r.setProperties(louder);
    std::fill(send.begin(), send.end(), 0.0f);
    std::fill(out.begin(), out.end(), 0.0f);
    r.process(send.data(), out.data(), 4800);
    EXPECT_GT(rms(out, 0, 4800), 1e-4); // the tail sounds on
    r.setProperties(ReverbProperties::off());
    EXPECT_FALSE(r.active());
    r.setProperties(p); // resumes where it was
    std::fill(out.begin(), out.end(), 0.0f);
    r.process(send.data(), out.data(), 480);
    EXPECT_GT(rms(out, 0, 480), 1e-5);
}

} // namespace
} // namespace qz::audio::test
