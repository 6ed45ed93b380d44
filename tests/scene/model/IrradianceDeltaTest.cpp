#include "scene/model/IrradianceDelta.h"

#include <gtest/gtest.h>

#include <vector>

namespace qz::formats {
namespace {

/// A probe whose coefficient i is base + i.
IrradianceProbe probe(glm::vec3 position, float base, std::vector<uint32_t> neighbours = {}) {
    IrradianceProbe p;
    p.position = position;
    for (int i = 0; i < 27; ++i) p.coefficients[i] = base + float(i);
    p.neighbours = std::move(neighbours);
    return p;
}

std::array<float, 27> filled(float v) {
    std::array<float, 27> a;
    a.fill(v);
    return a;
}

TEST(IrradianceDelta, NothingToMoveToward) {
    const std::vector<IrradianceProbe> probes = {probe({0, 0, 0}, 0, {1}), probe({2, 0, 0}, 4),
                                                 probe({5, 5, 5}, 0)};
    auto out = filled(7.0f);
    // At the probe itself every ratio is 0.
    EXPECT_EQ(irradianceDelta(probes, probes[0], out, true, {0, 0}, 0), nullptr);
    EXPECT_EQ(out, filled(7.0f));
    // A probe without neighbours.
    EXPECT_EQ(irradianceDelta(probes, probes[2], out, true, {9, 9}, 9), nullptr);
    EXPECT_EQ(out, filled(7.0f));
    // Behind the only neighbour: a negative ratio does not count.
    EXPECT_EQ(irradianceDelta(probes, probes[0], out, true, {-1, 0}, 0), nullptr);
    EXPECT_EQ(out, filled(7.0f));
}

TEST(IrradianceDelta, AlongX) {
    // Neighbour at +x, distance 2; target 1 past the probe: ratio 0.5.
    const std::vector<IrradianceProbe> probes = {probe({0, 0, 0}, 0, {1}), probe({2, 0, 0}, 4)};
    auto out = filled(0.0f);
    EXPECT_EQ(irradianceDelta(probes, probes[0], out, false, {1, 0}, 0), nullptr);
    EXPECT_EQ(out, filled(2.0f));
}

TEST(IrradianceDelta, AlongYThroughTheNeighboursNeighbour) {
    // P at the origin, X at +x, Y at +y whose neighbour Z lies at +x of it;
    // target (1, 1, 0): all ratios 0.5.
    std::vector<IrradianceProbe> probes = {probe({0, 0, 0}, 0, {1, 2}), probe({2, 0, 0}, 4),
                                           probe({0, 2, 0}, 8, {0, 1, 3}), probe({2, 2, 0}, 16)};
    auto out = filled(0.0f);
    EXPECT_EQ(irradianceDelta(probes, probes[0], out, false, {1, 1}, 0), nullptr);
    // ((16 - 8) 0.5 + 8 - 0) 0.5 + (4 0.5) (1 - 0.5)
    EXPECT_EQ(out, filled(7.0f));
    // Without Z (Y's other neighbours being P and X, which is excluded) the
    // y step adds nothing.
    probes[2].neighbours = {0, 1};
    out = filled(0.0f);
    irradianceDelta(probes, probes[0], out, false, {1, 1}, 0);
    EXPECT_EQ(out, filled(2.0f));
}

TEST(IrradianceDelta, VerticalNeighbour) {
    const std::vector<IrradianceProbe> probes = {probe({0, 0, 0}, 0, {1, 2}), probe({0, 0, 10}, 1),
                                                 probe({0, 0, -10}, 2)};
    auto out = filled(3.0f);
    EXPECT_EQ(irradianceDelta(probes, probes[0], out, false, {0, 0}, 4), nullptr);
    EXPECT_EQ(irradianceDelta(probes, probes[0], out, true, {0, 0}, 4), &probes[1]);
    EXPECT_EQ(irradianceDelta(probes, probes[0], out, true, {0, 0}, -4), &probes[2]);
    EXPECT_EQ(out, filled(3.0f)) << "no x or y neighbour";
}

TEST(IrradianceDelta, EqualRatiosPickTheEarlierAndBadIndicesAreIgnored) {
    const std::vector<IrradianceProbe> probes = {probe({0, 0, 0}, 0, {7, 3, 1, 2, 3}),
                                                 probe({2, 0, 0}, 4), probe({2, 0, 0}, 40),
                                                 probe({0, 0, 0}, 100)};
    auto out = filled(0.0f);
    irradianceDelta(probes, probes[0], out, true, {1, 0}, 0);
    EXPECT_EQ(out, filled(2.0f)) << "the first of the two equal neighbours";
}

} // namespace
} // namespace qz::formats
