// How a ray-tracing build merges static meshes into groups, checked without
// a device: the groups of the draw-distance bands, their members' order and
// the band test.
#include "render/vk/resources/RtMerge.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <vector>

namespace qz::render::vk {
namespace {

MergeCandidate candidate(uint32_t mesh, uint64_t source, std::array<float, 2> band, glm::vec3 centre,
                         uint64_t version) {
    return {mesh, source, band, centre, version};
}

TEST(RtMergePlan, TwoBandsAtOnePlaceSplitAndSingleBandsJoinTheCommonGroup) {
    const glm::vec3 here{10.0f, 0.0f, 0.0f};
    const std::vector<MergeCandidate> c{
        candidate(0, 7, {0.0f, 50.0f}, here, 1),                  // near variant
        candidate(1, 7, {50.0f, 400.0f}, here, 2),                // far variant at the same place
        candidate(2, 7, {0.0f, 80.0f}, {99.0f, 0.0f, 0.0f}, 3),   // a single band elsewhere
        candidate(3, 7, {0.0f, FLT_MAX}, {5.0f, 5.0f, 5.0f}, 4),  // no band
        candidate(4, kNoIdentitySource, {0.0f, FLT_MAX}, {}, 5),  // no identity
    };
    const std::vector<MergePlan> plans = planMerges(c);
    ASSERT_EQ(plans.size(), 4u);
    // Source 7: the common key (band min 0, max FLT_MAX) comes before the
    // banded keys (min 0 < 50, and for min 0 the max 50 < FLT_MAX).
    EXPECT_EQ(plans[0].key.source, 7u);
    EXPECT_EQ(plans[0].key.band, (std::array<float, 2>{0.0f, 50.0f}));
    EXPECT_EQ(plans[0].key.centre, (std::array<float, 3>{10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(plans[0].members, (std::vector<uint32_t>{0}));
    EXPECT_EQ(plans[1].key.band, (std::array<float, 2>{0.0f, FLT_MAX}));
    EXPECT_EQ(plans[1].key.centre, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(plans[1].members, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(plans[2].key.band, (std::array<float, 2>{50.0f, 400.0f}));
    EXPECT_EQ(plans[2].members, (std::vector<uint32_t>{1}));
    // All ones sorts last as an unsigned key.
    EXPECT_EQ(plans[3].key.source, kNoIdentitySource);
    EXPECT_EQ(plans[3].members, (std::vector<uint32_t>{4}));
}

TEST(RtMergePlan, BandsOfOtherSourcesDoNotCountAndMembersAreSortedByVersion) {
    const glm::vec3 here{1.0f, 2.0f, 3.0f};
    // Same place, different sources: each source sees a single band there.
    const std::vector<MergeCandidate> c{
        candidate(0, 1, {0.0f, 50.0f}, here, 9),
        candidate(1, 2, {50.0f, 100.0f}, here, 3),
        candidate(2, 1, {0.0f, FLT_MAX}, {}, 4),
        candidate(3, 1, {0.0f, FLT_MAX}, {}, 4),  // equal versions keep candidate order
    };
    const std::vector<MergePlan> plans = planMerges(c);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0].key.source, 1u);
    EXPECT_EQ(plans[0].members, (std::vector<uint32_t>{2, 3, 0}));
    EXPECT_EQ(plans[1].key.source, 2u);
    EXPECT_EQ(plans[1].members, (std::vector<uint32_t>{1}));
    EXPECT_TRUE(planMerges({}).empty());
}

TEST(RtBand, InRangeAtTheEdgesAndAlwaysWithoutABand) {
    struct Case {
        std::array<float, 2> band;
        float distance;
        bool in;
    };
    const Case cases[] = {
        {{0.0f, FLT_MAX}, 1e30f, true},  {{10.0f, 20.0f}, 10.0f, true}, {{10.0f, 20.0f}, 9.99f, false},
        {{10.0f, 20.0f}, 20.0f, true},   {{10.0f, 20.0f}, 20.01f, false}, {{0.0f, 20.0f}, 0.0f, true},
        {{-1.0f, FLT_MAX}, 5.0f, true},
    };
    const glm::vec3 centre{3.0f, -4.0f, 2.0f};
    for (Case const& c : cases)
        EXPECT_EQ(bandInRange(c.band, centre, centre + glm::vec3(0.0f, c.distance, 0.0f)), c.in)
            << c.band[0] << ".." << c.band[1] << " at " << c.distance;
}

}  // namespace
}  // namespace qz::render::vk
