// Closest-hit rays of the mesh against Embree's rtcIntersect1 on the same
// triangles, an independent reference: every ray of the collision
// benchmarks' sets at 1k, 10k and 100k triangles gives the same hit, the
// same face and the same distance (up to rounding).
#include "collision/CollisionMesh.h"

#include "support/collision/CollisionMeshes.h"
#include "support/collision/EmbreeScene.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace qz::collision {
namespace {

constexpr size_t kQueries = 1024; // as many as the benchmarks cycle through
constexpr float kReach = 1e4f;

class RaycastAgainstEmbree : public ::testing::TestWithParam<size_t> {};

TEST_P(RaycastAgainstEmbree, EveryBenchmarkRayGivesTheSameHitFaceAndDistance) {
    const testkit::SoupQueries set = testkit::soupQueries(GetParam(), kQueries);
    const testkit::EmbreeScene scene(set.mesh);
    int hits = 0;
    for (size_t i = 0; i < set.rays.size(); ++i) {
        const testkit::QueryRay& r = set.rays[i];
        const CollisionHit got = set.mesh.raycastStatic(0xFF, r.origin, r.direction, kReach);
        const testkit::EmbreeHit want = scene.intersect(r.origin, r.direction, kReach);
        SCOPED_TRACE("ray " + std::to_string(i));
        ASSERT_EQ(got.hit, want.hit);
        if (!want.hit) continue;
        ++hits;
        EXPECT_EQ(got.face, want.face);
        EXPECT_NEAR(got.distance, want.distance, 1e-4f * (1.0f + want.distance));
        EXPECT_LT(glm::distance(got.point, r.origin + r.direction * want.distance), 1e-3f * (1.0f + want.distance));
    }
    // The sets mix hits and misses (so both kinds of answer are compared).
    EXPECT_GT(hits, int(kQueries) / 10);
    EXPECT_LT(hits, int(kQueries));
}

INSTANTIATE_TEST_SUITE_P(BenchmarkSizes, RaycastAgainstEmbree, ::testing::Values(1000, 10000, 100000),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::to_string(info.param); });

} // namespace
} // namespace qz::collision
