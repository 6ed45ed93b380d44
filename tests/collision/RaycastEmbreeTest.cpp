// Closest-hit rays of the mesh against Embree's rtcIntersect1 on the same
// triangles, an independent reference: every ray of the collision
// benchmarks' sets at 1k, 10k and 100k triangles gives the same hit, the
// same face and the same distance (up to rounding).
#include "collision/CollisionMesh.h"

#include "support/collision/CollisionMeshes.h"

#include <embree3/rtcore.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace qz::collision {
namespace {

constexpr size_t kQueries = 1024; // as many as the benchmarks cycle through
constexpr float kReach = 1e4f;

struct EmbreeHit {
    bool hit = false;
    float distance = 0.0f;
    uint32_t face = 0;
};

// A scene of one triangle geometry whose primitive ids are the mesh's face
// indices.
class EmbreeScene {
public:
    explicit EmbreeScene(const CollisionMesh& mesh) : device_(rtcNewDevice(nullptr)), scene_(rtcNewScene(device_)) {
        RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.vertices.size()));
        for (size_t i = 0; i < mesh.vertices.size(); ++i)
            for (int axis = 0; axis < 3; ++axis) vertices[3 * i + size_t(axis)] = mesh.vertices[i][axis];
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.faces.size()));
        for (size_t i = 0; i < mesh.faces.size(); ++i) {
            indices[3 * i] = mesh.faces[i].a;
            indices[3 * i + 1] = mesh.faces[i].b;
            indices[3 * i + 2] = mesh.faces[i].c;
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene_, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene_);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene_);
        rtcReleaseDevice(device_);
    }
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    EmbreeHit intersect(const testkit::QueryRay& r) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit query{};
        query.ray.org_x = r.origin.x;
        query.ray.org_y = r.origin.y;
        query.ray.org_z = r.origin.z;
        query.ray.dir_x = r.direction.x;
        query.ray.dir_y = r.direction.y;
        query.ray.dir_z = r.direction.z;
        query.ray.tnear = 0.0f;
        query.ray.tfar = kReach;
        query.ray.mask = ~0u;
        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene_, &context, &query);
        if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) return {};
        return {true, query.ray.tfar, query.hit.primID};
    }

private:
    RTCDevice device_;
    RTCScene scene_;
};

class RaycastAgainstEmbree : public ::testing::TestWithParam<size_t> {};

TEST_P(RaycastAgainstEmbree, EveryBenchmarkRayGivesTheSameHitFaceAndDistance) {
    const testkit::SoupQueries set = testkit::soupQueries(GetParam(), kQueries);
    const EmbreeScene scene(set.mesh);
    int hits = 0;
    for (size_t i = 0; i < set.rays.size(); ++i) {
        const testkit::QueryRay& r = set.rays[i];
        const CollisionHit got = set.mesh.raycastStatic(0xFF, r.origin, r.direction, kReach);
        const EmbreeHit want = scene.intersect(r);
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
