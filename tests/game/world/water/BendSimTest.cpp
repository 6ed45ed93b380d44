// Wind gusts against the unit's draw sequence, rebuilds keeping state, the
// spring under a push with the unit-disc limit, and boxes without extent.
#include "game/world/water/BendSim.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

UnitData::Zone gust(std::array<float, 9> values, bool on = true) { return {on, values}; }

/// The unit's sequence in double: s = sin(u pi).
struct Draws {
    uint32_t rng = 0;
    double next() {
        rng = rng * 1103515245u + 12345u;
        return std::sin(double((rng >> 16) & 0x7FFF) / 32767.0 * 3.14159265358979);
    }
};

TEST(BendWind, FirstTickRetargetsFromTheUnitsSequenceAndASteadyGustBlowsAtItsStrength) {
    // period 0.5-1.5 s, strength 1-3, angle 10-50 degrees, speed 0, frequency 0.
    const std::vector<UnitData::Zone> gusts = {gust({0.5f, 1.5f, 1, 3, 10, 50, 0, 0, 0}),
                                               gust({1, 1, 9, 9, 0, 0, 0, 0, 0}, false)};
    BendSim sim;
    const BendSource source{.unit = "u", .gusts = &gusts};
    sim.rebuild(&source, 1);
    EXPECT_EQ(sim.windAt("u", 0, 0), glm::vec2(0.0f)); // every gust at zero
    sim.tick({}, 0, {}, 0);
    Draws d;
    const double s1 = d.next(), s2 = d.next(), s3 = d.next();
    const Gust& g = sim.winds_.at("u").gusts[0];
    const int frames = int((0.5 + s1) * 60.0);
    EXPECT_EQ(g.framesLeft, frames);
    EXPECT_NEAR(g.strengthTarget, (1 + 2 * s2) * 8, 1e-4);
    EXPECT_NEAR(g.strength, (1 + 2 * s2) * 8 / frames, 1e-4); // one step of the way
    EXPECT_NEAR(g.angleTarget, (10 + 40 * s3) * 3.14159265358979 / 180, 1e-5);
    // Phase 0: S = 1, the gust blows steadily at its strength.
    const glm::vec2 w = sim.windAt("u", 123, -45);
    EXPECT_NEAR(w.x, g.strength * std::cos(g.angle), 1e-5);
    EXPECT_NEAR(w.y, g.strength * std::sin(g.angle), 1e-5);
    EXPECT_EQ(sim.windAt("other", 0, 0), glm::vec2(0.0f));
    EXPECT_EQ(sim.winds_.at("u").gusts[1].framesLeft, 0); // disabled: never changes
}

TEST(BendWind, AShortPeriodRetargetsEveryTickAndAPulsingGustFollowsItsPhase) {
    const std::vector<UnitData::Zone> gusts = {gust({0, 0, 2, 2, 0, 0, 0, 0, 0.25f})};
    BendSim sim;
    const BendSource source{.unit = "u", .gusts = &gusts};
    sim.rebuild(&source, 1);
    for (int i = 0; i < 10; ++i) {
        sim.tick({}, 0, {}, 0);
        EXPECT_EQ(sim.winds_.at("u").gusts[0].framesLeft, 0);
    }
    // Strength 16 reached on the first tick (step over n = 1); phase = 10 x 2 pi / 60 x 0.25.
    const double phase = 10 * 0.10471976 * 0.25;
    EXPECT_NEAR(sim.windAt("u", 0, 0).x, 16 * std::sin(phase), 1e-4);
}

std::shared_ptr<const BendType> plant(bool boxTest, glm::vec3 boxMin, glm::vec3 boxMax, int32_t segment = 0) {
    BendType t;
    t.flag = boxTest;
    BendType::BendRecord r;
    r.segment = segment;
    // mass, gain, curve, frequency, damping, push strength, radius, reach, wind response
    r.params = {1.0f, 2.0f, 0.5f, 3.0f, 0.2f, 50.0f, 200.0f, 0.0f, 1.0f};
    r.centre = {0, 0, 50};
    r.boundsMin = boxMin;
    r.boundsMax = boxMax;
    r.inverseSize = glm::vec2(0.5f);
    t.records = {r};
    t.segmentCount = 1;
    return std::make_shared<const BendType>(t);
}

TEST(BendSprings, APushStaysInTheUnitDiscAndWritesTheBendAmounts) {
    const std::vector<UnitData::BendObject> placed = {{.uid = 4, .position = {100, 0, 0}, .type = plant(false, {-10, -10, 0}, {10, 10, 100})}};
    BendSim sim;
    const BendSource source{.unit = "u", .offset = {0, 0, 0}, .objects = &placed};
    sim.rebuild(&source, 1);
    ASSERT_EQ(sim.instanceIndex_.at(4), 0u);
    // The player right beside it, standing still: the distance test's factor 1.
    for (int i = 0; i < 200; ++i) sim.tick({60, 0}, 50, {60, 0}, 50);
    const BendPartState& s = sim.instances_[0].parts[0];
    EXPECT_GT(s.offset.x, 0.0f); // pushed away from the player
    EXPECT_LE(glm::length(s.offset), 1.0f + 1e-6f);
    const glm::vec4 e = sim.instances_[0].bones[0];
    const float x = s.offset.x;
    EXPECT_NEAR(e[0], x * x * 0.5f / -20.0f, 1e-6f);
    EXPECT_NEAR(e[2], x * 2.0f - 0.5f * x * std::fabs(x) * 0.5f, 1e-6f);

    // A huge push on both axes ends on the disc at (0.7071, 0.7071), the outward velocity stopped.
    BendSim hard;
    const std::vector<UnitData::BendObject> strong = {{.uid = 5, .position = {0, 0, 0}, .type = plant(false, {-10, -10, 0}, {10, 10, 100})}};
    const BendSource s2{.unit = "u", .objects = &strong};
    hard.rebuild(&s2, 1);
    hard.instances_[0].parts[0].velocity = {1e6f, 1e6f};
    hard.tick({5000, 5000}, 0, {5000, 5000}, 0);
    EXPECT_NEAR(hard.instances_[0].parts[0].offset.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(hard.instances_[0].parts[0].offset.y, 0.70710677f, 1e-6f);
    EXPECT_EQ(hard.instances_[0].parts[0].velocity, glm::vec2(0.0f));
}

TEST(BendSprings, ABoxWithoutExtentBendsByNothingRatherThanNaN) {
    const std::vector<UnitData::BendObject> placed = {{.uid = 4, .position = {0, 0, 0}, .type = plant(true, {0, 0, 0}, {0, 0, 0})}};
    BendSim sim;
    const BendSource source{.unit = "u", .objects = &placed};
    sim.rebuild(&source, 1);
    sim.instances_[0].parts[0].velocity = {30, -30};
    sim.tick({}, 0, {}, 0);
    const glm::vec4 e = sim.instances_[0].bones[0];
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(e[k])) << k;
    EXPECT_EQ(e[0], 0.0f);
    EXPECT_EQ(e[1], 0.0f);
}

TEST(BendRebuild, KeepsStateOfIdsAndWindsStillLoadedAndTheFirstSourceOfANameWins) {
    const std::vector<UnitData::Zone> gustsA = {gust({1, 1, 1, 1, 0, 0, 0, 0, 0})}, gustsB = {};
    const std::vector<UnitData::BendObject> placed = {{.uid = 4, .position = {10, 0, 0}, .type = plant(false, {-1, -1, 0}, {1, 1, 1})}};
    BendSim sim;
    const BendSource first[] = {{.unit = "a", .objects = &placed, .gusts = &gustsA}, {.unit = "a", .gusts = &gustsB}};
    sim.rebuild(first, 2);
    ASSERT_EQ(sim.winds_.at("a").gusts.size(), 1u);
    sim.instances_[0].parts[0].offset = {0.25f, 0.0f};
    sim.tick({}, 0, {}, 0);
    const uint32_t rng = sim.winds_.at("a").rng;
    const glm::vec2 offset = sim.instances_[0].parts[0].offset;
    // The unit moved: the old instance keeps its place and swing; a new id starts at rest.
    std::vector<UnitData::BendObject> more = placed;
    more.push_back({.uid = 8, .position = {0, 0, 0}, .type = placed[0].type});
    const BendSource second{.unit = "a", .offset = {500, 0, 0}, .objects = &more, .gusts = &gustsB};
    sim.rebuild(&second, 1);
    EXPECT_EQ(sim.winds_.at("a").rng, rng);
    EXPECT_EQ(sim.instances_[0].parts[0].offset, offset);
    EXPECT_EQ(sim.instances_[0].position, glm::vec2(10, 0));
    EXPECT_EQ(sim.instances_[1].position, glm::vec2(500, 0));
    EXPECT_EQ(sim.instances_[1].bones, std::vector<glm::vec4>(1, glm::vec4(0.0f)));
    const BendSource none{.unit = "b"};
    sim.rebuild(&none, 1);
    EXPECT_TRUE(sim.instances_.empty());
    EXPECT_FALSE(sim.winds_.contains("a"));
    EXPECT_EQ(sim.windAt("b", 0, 0), glm::vec2(0.0f));
}

} // namespace
} // namespace qz::game
