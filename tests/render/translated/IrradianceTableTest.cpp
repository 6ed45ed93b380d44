#include "render/translated/IrradianceTable.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qz::render {
namespace {

formats::IrradianceProbe probe(glm::vec3 position, float base, int32_t region = 0,
                               std::vector<uint32_t> neighbours = {}) {
    formats::IrradianceProbe p;
    p.position = position;
    for (int i = 0; i < 27; ++i) p.coefficients[i] = base + 0.01f * float(i);
    p.neighbours = std::move(neighbours);
    p.region = region;
    return p;
}

scene::Environment withProbes(std::vector<formats::IrradianceProbe> probes) {
    scene::Environment env;
    env.probes = std::move(probes);
    env.regions.push_back(formats::IrradianceRegion{});
    return env;
}

/// The shader's evaluation of channel c of an entry for a unit normal.
float evaluate(const IrradianceTable::Entry& e, int c, const glm::vec3& n) {
    return glm::dot(e[c], glm::vec4(n.x * n.y, n.x * n.z, n.y * n.z, n.z * n.z)) +
           glm::dot(e[3 + c], glm::vec4(n.x, n.y, n.z, n.x * n.x - n.y * n.y)) + e[6][c];
}

/// Ramamoorthi and Hanrahan's irradiance for coefficients L (index 3k + c,
/// basis 1, y, z, x, xy, yz, 3z^2 - 1, xz, x^2 - y^2).
float irradiance(const std::array<float, 27>& L, int c, const glm::vec3& n) {
    auto l = [&](int k) { return L[size_t(3 * k + c)]; };
    const float c1 = 0.429043f, c2 = 0.511664f, c3 = 0.743125f, c4 = 0.886227f, c5 = 0.247708f;
    return c1 * l(8) * (n.x * n.x - n.y * n.y) + c3 * l(6) * n.z * n.z + c4 * l(0) - c5 * l(6) +
           2 * c1 * (l(4) * n.x * n.y + l(7) * n.x * n.z + l(5) * n.y * n.z) +
           2 * c2 * (l(3) * n.x + l(1) * n.y + l(2) * n.z);
}

TEST(IrradianceTable, EntryIsTheIrradianceOfTheScaledProbe) {
    scene::Environment env = withProbes({probe({0, 0, 0}, 0.5f), probe({1000, 0, 0}, 3.0f)});
    env.regions[0].colour = glm::vec3(1.0f, 0.5f, 2.0f);
    env.regions[0].value80 = 2.0f;  // intensity
    env.regions[0].value84 = 0.1f;  // offset of the constant term
    IrradianceTable table;
    table.reset(1);
    ASSERT_EQ(table.slotFor(env, 0, glm::vec3(10, 20, 30)), 1);
    std::array<float, 27> scaled = env.probes[0].coefficients;
    for (size_t i = 0; i < 27; ++i) scaled[i] *= env.regions[0].colour[i % 3] * 2.0f;
    for (int c = 0; c < 3; ++c) scaled[size_t(c)] += 0.1f;
    const IrradianceTable::Entry& e = table.entries()[0];
    for (const glm::vec3 n : {glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, -1, 0),
                              glm::normalize(glm::vec3(1, 2, -3))})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(evaluate(e, c, n), irradiance(scaled, c, n), 1e-5f) << c;
    EXPECT_EQ(e[6].w, 0.0f);
    EXPECT_EQ(table.objects()[0].position, glm::vec3(10, 20, 30));
}

TEST(IrradianceTable, VerticalNeighbourBlends) {
    // P below, Q above; half way up the blend is the mean of the two.
    scene::Environment env = withProbes({probe({0, 0, 0}, 1.0f, 0, {1}), probe({0, 0, 10}, 3.0f, 0, {0})});
    IrradianceTable table;
    table.reset(1);
    ASSERT_EQ(table.slotFor(env, 0, glm::vec3(0, 0, 5)), 1) << "equal distances: the earlier probe";
    scene::Environment mean = withProbes({probe({0, 0, 0}, 2.0f)});
    IrradianceTable reference;
    reference.reset(1);
    reference.slotFor(mean, 0, glm::vec3(0, 0, 5));
    for (int r = 0; r < 7; ++r)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(table.entries()[0][r][i], reference.entries()[0][r][i], 1e-5f);
}

TEST(IrradianceTable, CachedUntilTheMeshMoves) {
    scene::Environment env = withProbes({probe({0, 0, 0}, 1.0f)});
    IrradianceTable table;
    table.reset(2);
    EXPECT_EQ(table.slotFor(env, 0, glm::vec3(5, 0, 0)), 1);
    const IrradianceTable::Entry first = table.entries()[0];
    env.probes[0].coefficients.fill(9.0f);
    table.reset(2);
    EXPECT_EQ(table.slotFor(env, 0, glm::vec3(5, 0, 0)), 1);
    EXPECT_EQ(table.entries()[0], first) << "not searched again";
    table.reset(2);
    EXPECT_EQ(table.slotFor(env, 0, glm::vec3(5, 0, 0.001f)), 1);
    EXPECT_NE(table.entries()[0], first) << "moved: recomputed";
    // A changed mesh count drops every cached entry.
    table.reset(3);
    EXPECT_TRUE(std::isnan(table.objects()[0].position.x));
    EXPECT_EQ(table.slots(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(table.entries().empty());
}

TEST(IrradianceTable, SharedEntriesAndAFullList) {
    scene::Environment env = withProbes({});
    for (int i = 0; i < 130; ++i) env.probes.push_back(probe({float(i) * 100, 0, 0}, float(i)));
    IrradianceTable table;
    table.reset(131);
    // Two meshes near the same probe share one entry.
    EXPECT_EQ(table.slotFor(env, 0, glm::vec3(0, 0, 1)), 1);
    EXPECT_EQ(table.slotFor(env, 1, glm::vec3(0, 0, -1)), 1);
    for (int i = 1; i < 127; ++i) EXPECT_EQ(table.slotFor(env, size_t(i + 1), glm::vec3(i * 100, 0, 0)), i + 1);
    ASSERT_EQ(table.entries().size(), 127u);
    EXPECT_EQ(table.slotFor(env, 128, glm::vec3(12900, 0, 0)), 0) << "list full";
    EXPECT_EQ(table.slotFor(env, 129, glm::vec3(300, 1, 0)), 4) << "equal to entry 4";
    EXPECT_EQ(table.slotFor(env, 500, glm::vec3(0.0f)), 0) << "no such mesh";
    auto block = std::make_unique<QzFrame>();
    table.writeTo(*block);
    for (size_t r = 0; r < 7; ++r) {
        EXPECT_EQ(block->irradiance[r], glm::vec4(0.0f)) << "entry 0 is the frame block's";
        EXPECT_EQ(block->irradiance[7 + r], table.entries()[0][r]);
        EXPECT_EQ(block->irradiance[127 * 7 + r], table.entries()[126][r]);
    }
}

TEST(IrradianceTable, NoProbes) {
    const scene::Environment env = withProbes({});
    IrradianceTable table;
    table.reset(1);
    EXPECT_EQ(table.slotFor(env, 0, glm::vec3(1, 2, 3)), 0);
    EXPECT_TRUE(std::isnan(table.objects()[0].position.x)) << "left uncomputed";
}

TEST(IrradianceTable, ProbeWithABadRegionIsSkippedWithOneWarning) {
    // The nearest probe names region 4 of 1: it is passed over (the farther
    // probe lights the mesh) and reported once, however often it is met.
    scene::Environment env = withProbes({probe({0, 0, 0}, 1.0f, 4), probe({100, 0, 0}, 2.0f, 0)});
    scene::Environment good = withProbes({probe({100, 0, 0}, 2.0f, 0)});
    IrradianceTable table, reference;
    reference.reset(1);
    reference.slotFor(good, 0, glm::vec3(1, 0, 0));
    testing::internal::CaptureStderr();
    table.reset(2);
    EXPECT_EQ(table.slotFor(env, 0, glm::vec3(1, 0, 0)), 1);
    EXPECT_EQ(table.slotFor(env, 1, glm::vec3(2, 0, 0)), 1);
    table.reset(2);
    EXPECT_EQ(table.slotFor(env, 0, glm::vec3(3, 0, 0)), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qz: irradiance probe 0 names region 4 of 1; probe skipped\n");
    EXPECT_EQ(table.entries()[0], reference.entries()[0]);
    // Only bad probes: no entry, and no exception out of the frame.
    scene::Environment bad = withProbes({probe({0, 0, 0}, 1.0f, -1), probe({5, 0, 0}, 1.0f, 1)});
    testing::internal::CaptureStderr();
    IrradianceTable other;
    other.reset(1);
    EXPECT_EQ(other.slotFor(bad, 0, glm::vec3(0.0f)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "qz: irradiance probe 0 names region -1 of 1; probe skipped\n");
}

} // namespace
} // namespace qz::render
