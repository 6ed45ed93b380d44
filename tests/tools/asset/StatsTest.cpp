#include "tools/asset/Stats.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qz::tools::asset {
namespace {

scene::Vertex vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv = {}) {
    scene::Vertex v;
    v.position = position;
    v.normal = normal;
    v.uv = uv;
    return v;
}

std::string report(const scene::SceneData& scene) {
    std::ostringstream out;
    printStats(scene, out);
    return out.str();
}

TEST(StatsTest, CountsBadDegenerateAndAgreeingTriangles) {
    scene::Mesh m;
    m.name = "quad";
    m.vertices = {vertex({0, 0, 0}, {0, 0, 1}, {0.5f, -1}), vertex({1, 0, 0}, {0, 0, 2}, {2, 0}),
                  vertex({1, 1, 0}, {0, 0, 1}), vertex({0, 1, 0}, {0, 0.5f, 0})};
    m.indices = {0, 1, 2,  // counter-clockwise seen from +z: agrees
                 0, 0, 1,  // degenerate
                 0, 1, 9,  // bad index
                 2, 1, 0,  // clockwise: the first vertex's normal disagrees
                 3, 2, 1,  // the first vertex's normal is perpendicular: not agreeing
                 3};       // an incomplete triangle is not examined
    m.subMeshes.resize(2);
    const MeshStats s = meshStats(m);
    EXPECT_EQ(s.triangles, 5u);
    EXPECT_EQ(s.badIndices, 1u);
    EXPECT_EQ(s.degenerate, 1u);
    EXPECT_EQ(s.examined, 3u);
    EXPECT_EQ(s.agreeing, 1u);
    scene::SceneData scene;
    scene.meshes = {m};
    scene.warnings = {"one", "two"};
    EXPECT_EQ(report(scene), "quad: 4 verts, 5 tris, 2 submeshes\n"
                             "  bbox (0.0 0.0 0.0)-(1.0 1.0 0.0)\n"
                             "  |n| 0.500..2.000, uv (0.000 -1.000)-(2.000 0.000)\n"
                             "  bad idx 1, degenerate 1, vertex normal agrees with CCW face normal: 33.3%\n"
                             "warning: one\n"
                             "warning: two\n");
}

TEST(StatsTest, EmptyMeshesReportTheStartingValues) {
    scene::Mesh empty;
    empty.name = "empty";
    scene::Mesh two;
    two.name = "two";
    two.vertices = {vertex({1, 2, 3}, {0, 0, 1}), vertex({1, 2, 3}, {0, 0, 1})};
    two.indices = {0, 1};
    scene::SceneData scene;
    scene.meshes = {empty, two};
    EXPECT_EQ(report(scene), "empty: 0 verts, 0 tris, 0 submeshes\n"
                             "  bbox (inf inf inf)-(-inf -inf -inf)\n"
                             "  |n| 1000000000.000..0.000, uv (inf inf)-(-inf -inf)\n"
                             "  bad idx 0, degenerate 0, vertex normal agrees with CCW face normal: 0.0%\n"
                             "two: 2 verts, 0 tris, 0 submeshes\n"
                             "  bbox (1.0 2.0 3.0)-(1.0 2.0 3.0)\n"
                             "  |n| 1.000..1.000, uv (0.000 0.000)-(0.000 0.000)\n"
                             "  bad idx 0, degenerate 0, vertex normal agrees with CCW face normal: 0.0%\n");
}

} // namespace
} // namespace qz::tools::asset
