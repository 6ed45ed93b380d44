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

} // namespace
} // namespace qz::fx
