#include "render/camera/Bounds.h"
#include "render/camera/Scissor.h"
#include "scene/model/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz::render {
namespace {

scene::Mesh cubeMesh(const glm::mat4& transform) {
    scene::Mesh mesh;
    for (int i = 0; i < 8; ++i) {
        scene::Vertex v;
        v.position = glm::vec3(i & 1 ? 1.0f : -1.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 3.0f : 0.0f);
        mesh.vertices.push_back(v);
    }
    mesh.transform = transform;
    return mesh;
}

TEST(MeshBounds, TransformedBoxAndEmptyBox) {
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(10, 20, 30)),
                                   glm::vec3(2.0f, 1.0f, -1.0f));
    const Aabb box = meshBounds(cubeMesh(m));
    EXPECT_EQ(box.min, glm::vec3(8.0f, 18.0f, 27.0f));
    EXPECT_EQ(box.max, glm::vec3(12.0f, 22.0f, 30.0f));
    const Aabb empty = meshBounds(scene::Mesh{});
    EXPECT_EQ(empty.min, glm::vec3(1e30f));
    EXPECT_EQ(empty.max, glm::vec3(-1e30f));
}

TEST(BoundingSphere, CentreAndHalfDiagonal) {
    const scene::Mesh mesh = cubeMesh(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 100)));
    const glm::vec4 s = boundingSphere(mesh.vertices.data(), mesh.vertices.size(), mesh.transform);
    EXPECT_EQ(glm::vec3(s), glm::vec3(0.0f, 0.0f, 101.5f));
    EXPECT_FLOAT_EQ(s.w, std::sqrt(4.0f + 16.0f + 9.0f) / 2.0f);
    EXPECT_EQ(boundingSphere(nullptr, 0, mesh.transform), glm::vec4(0.0f));
}

TEST(CullSphereXY, AgainstAnOrthographicLightMatrix) {
    // x and y map -100..100 to -1..1.
    const glm::mat4 light = glm::orthoRH_ZO(-100.0f, 100.0f, -100.0f, 100.0f, 0.0f, 1000.0f);
    struct Case {
        glm::vec3 centre;
        float radius;
        bool culled;
    };
    const Case cases[] = {
        {{0, 0, -50}, 10, false},
        {{150, 0, -50}, 10, true},   // right of the box
        {{0, -150, -50}, 10, true},  // below (row 1 rejects)
        {{105, 0, -50}, 10, false},  // overlaps the edge
        {{110.05f, 0, -50}, 10, false}, // kept by the 0.001 slack
        {{110.3f, 0, -50}, 10, true},
        {{0, 0, 5000}, 1, false},    // depth is not tested
    };
    for (const Case& c : cases)
        EXPECT_EQ(cullSphereXY(light, c.centre, c.radius), c.culled)
            << c.centre.x << " " << c.centre.y;
}

TEST(ScissorFromNdc, Cases) {
    struct Case {
        const char* what;
        int32_t w, h;
        bool flip;
        float x0, y0, x1, y1;
        ScissorBox expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"full screen", 1920, 1080, false, -1, -1, 1, 1, {0, 0, 1920, 1080}},
        {"full screen flipped", 1920, 1080, true, -1, -1, 1, 1, {0, 0, 1920, 1080}},
        {"inverted", 1920, 1080, false, 0.5f, -1, -0.5f, 1, {}},
        {"inverted rows", 1920, 1080, false, -1, 0.5f, 1, 0.4f, {}},
        {"centre half, a spare pixel each side", 100, 100, false, -0.5f, -0.5f, 0.5f, 0.5f,
         {24, 24, 52, 52}},
        {"top band, flipped to row 0 at the top", 100, 100, true, -1, 0.5f, 1, 1, {0, 0, 100, 26}},
        {"top band", 100, 100, false, -1, 0.5f, 1, 1, {0, 74, 100, 26}},
        {"beyond the screen", 100, 100, false, 2, 2, 3, 3, {}},
        {"NaN", 100, 100, false, nan, nan, nan, nan, {}},
        {"huge", 100, 100, false, -1e30f, -1e30f, 1e30f, 1e30f, {0, 0, 100, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scissorFromNdc(c.w, c.h, c.flip, c.x0, c.y0, c.x1, c.y1), c.expected) << c.what;
}

} // namespace
} // namespace qz::render
