// Shade accumulation of screen filters.

#include "fx/frame/FilterAccumulator.h"

#include <gtest/gtest.h>

namespace qz::fx {
namespace {

TEST(FilterAccumulator, WeightZeroKeepsTheBaseAndFullWeightOnlyTheSum) {
    const float base[5] = {0.5f, 0.25f, 1.0f, 100.0f, 900.0f};
    FilterAccumulator none;
    const render::ShadeParams kept = none.apply(base);
    EXPECT_FLOAT_EQ(kept.colour[0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(kept.colour[1], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(kept.colour[2], 1.0f);
    EXPECT_FLOAT_EQ(kept.fogStart, 100.0f);
    EXPECT_FLOAT_EQ(kept.fogEnd, 900.0f);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(kept.curve[size_t(i)], i);

    FilterResource r;
    r.shadeOn = 1;
    r.shadeColour = 0x204060;
    r.fogStartOffset = 50.0f;
    r.fogEndOffset = 2000.0f;
    r.shadeCurve.fill(10);
    FilterAccumulator full;
    full.add(r, 1.5f);
    const render::ShadeParams summed = full.apply(base);
    EXPECT_FLOAT_EQ(summed.colour[0], 144.0f / 255.0f); // 0x60 x 1.5
    EXPECT_EQ(summed.curve[200], 15);
    EXPECT_FLOAT_EQ(summed.fogStart, 75.0f);
    EXPECT_FLOAT_EQ(summed.fogEnd, 900.0f); // min(base end, end offset)

    FilterResource nearFog = r;
    nearFog.fogStartOffset = 500.0f;
    nearFog.fogEndOffset = 400.0f;
    FilterAccumulator tight;
    tight.add(nearFog, 1.0f);
    const render::ShadeParams s = tight.apply(base);
    EXPECT_FLOAT_EQ(s.fogEnd, s.fogStart + 1.0f);
}

TEST(FilterAccumulator, CurveBytesSaturate) {
    FilterResource a;
    a.shadeCurve.fill(200);
    FilterResource b;
    b.shadeCurve.fill(100);
    FilterAccumulator acc;
    acc.add(a, 1.0f);
    acc.add(b, 1.0f);
    EXPECT_EQ(acc.curve[0], 255);
    FilterAccumulator halves;
    FilterResource odd;
    odd.shadeCurve.fill(5);
    halves.add(odd, 0.5f); // 2.5 rounds away from zero
    EXPECT_EQ(halves.curve[0], 3);
}

// The frame's shade sums the water filters and the running filters: two
// sums added field by field, the bytes clamped.
TEST(FilterAccumulator, TwoSumsAddFieldByField) {
    FilterResource r;
    r.shadeColour = 0x00C08040u;
    r.fogStartOffset = 100.0f;
    r.fogEndOffset = 50.0f;
    r.shadeCurve.fill(220);
    FilterAccumulator sum, running;
    sum.add(r, 0.5f);
    running.add(r, 0.75f);
    sum.add(running);
    EXPECT_FLOAT_EQ(sum.weight, 1.25f);
    EXPECT_FLOAT_EQ(sum.fogStartOffset, 125.0f);
    EXPECT_FLOAT_EQ(sum.fogEndOffset, 62.5f);
    EXPECT_EQ(sum.colour, (std::array<uint8_t, 3>{80, 160, 240})); // 32 + 48, 64 + 96, 96 + 144
    EXPECT_EQ(sum.curve[0], 255);                                   // 110 + 165, clamped
}

} // namespace
} // namespace qz::fx
