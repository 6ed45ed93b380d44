#include "render/shadow/ShadowSplits.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qz::render {
namespace {

using original::fillShadowRegisters;
using original::ShadowSplits;
using original::sunShadowSplits;

Camera camera() {
    Camera cam;
    cam.position = glm::vec3(1000.0f, -2000.0f, 300.0f);
    cam.yaw = 0.6f;
    cam.pitch = -0.2f;
    cam.fovDeg = 60.0f;
    cam.zNear = 5.0f;
    cam.zFar = 20000.0f;
    return cam;
}

/// A sun from above and to the side with orthonormal axes.
scene::Environment sunny() {
    scene::Environment env;
    env.present = env.hasSun = true;
    env.sunAxisZ = glm::normalize(glm::vec3(0.3f, 0.2f, -1.0f));
    env.sunAxisX = glm::normalize(glm::cross(env.sunAxisZ, glm::vec3(0, 1, 0)));
    env.sunAxisY = glm::cross(env.sunAxisZ, env.sunAxisX);
    env.value56 = 8000.0f;     // shadow distance
    env.sunValue96 = 0.0005f;  // depth bias
    env.sunValue100 = 2.5f;    // bias factor
    return env;
}

TEST(SunShadowSplits, NoSunNoSplits) {
    scene::Environment env = sunny();
    env.hasSun = false;
    for (const scene::Environment& e : {env, scene::Environment{}}) {
        const ShadowSplits s = sunShadowSplits(camera(), e, 1.5f);
        EXPECT_EQ(s.sun, 0);
        EXPECT_EQ(s.far, (std::array<float, 4>{}));
        EXPECT_EQ(s.near, 0.0f);
        EXPECT_EQ(s.biasFactor, 0.0f);
        for (const auto& t : s.tiles) EXPECT_EQ(t.x + t.y, 0);
    }
}

TEST(SunShadowSplits, Distances) {
    struct Case {
        const char* what;
        float shadowDistance, fogEnd, expected;
    };
    const Case cases[] = {
        {"shadow distance", 8000, 0, 8000},
        {"no shadow distance: the far plane", 0, 0, 20000},
        {"negative shadow distance", -5, 0, 20000},
        {"a nearer fog end", 8000, 3000, 3000},
        {"a farther fog end", 8000, 9000, 8000},
        {"fog end and far plane", 0, 15000, 15000},
    };
    for (const Case& c : cases) {
        scene::Environment env = sunny();
        env.value56 = c.shadowDistance;
        env.fogFar = c.fogEnd;
        const ShadowSplits s = sunShadowSplits(camera(), env, 1.5f);
        ASSERT_EQ(s.sun, 1) << c.what;
        const float D = c.expected;
        EXPECT_EQ(s.far, (std::array<float, 4>{D, 0.25f * D, 0.0625f * D, 0.015625f * D})) << c.what;
        EXPECT_EQ(s.near, 5.0f);
        EXPECT_EQ(s.biasFactor, 2.5f);
    }
    const ShadowSplits s = sunShadowSplits(camera(), sunny(), 1.5f);
    const int tiles[4][2] = {{2048, 1024}, {2048, 0}, {1024, 1024}, {1024, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.tiles[i].x, tiles[i][0]);
        EXPECT_EQ(s.tiles[i].y, tiles[i][1]);
    }
}

/// The eight corners of the frustum section between distances h and f.
std::vector<glm::vec3> sliceCorners(const Camera& cam, float aspect, float h, float f) {
    const glm::vec3 F = cam.forward();
    const glm::vec3 R = glm::normalize(glm::cross(F, cam.up));
    const glm::vec3 U = glm::cross(R, F);
    const float t = std::tan(glm::radians(cam.fovDeg) * 0.5f);
    std::vector<glm::vec3> corners;
    for (float d : {h, f})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                corners.push_back(cam.position + d * F + sx * d * t * aspect * R + sy * d * t * U);
    return corners;
}

TEST(SunShadowSplits, EachTileCoversItsSlice) {
    const Camera cam = camera();
    const float aspect = 16.0f / 9.0f;
    const ShadowSplits s = sunShadowSplits(cam, sunny(), aspect);
    for (int i = 0; i < 4; ++i) {
        const float h = i < 3 ? s.far[i + 1] : s.near, f = s.far[i];
        for (const glm::vec3& p : sliceCorners(cam, aspect, h, f)) {
            const glm::vec4 c = s.drawMatrices[i] * glm::vec4(p, 1.0f);
            EXPECT_EQ(c.w, 1.0f);
            // Within the tile's square (the snapping and the half-texel shift
            // move it by under two texels) and inside the depth range.
            EXPECT_LE(std::abs(c.x), 1.0f + 2.0f / 512.0f) << "slice " << i;
            EXPECT_LE(std::abs(c.y), 1.0f + 2.0f / 512.0f) << "slice " << i;
            EXPECT_GT(c.z, 0.0f);
            EXPECT_LE(c.z, 1.0f + 0.0005f);
            // The lookup lands in the slice's tile of the atlas.
            const glm::vec4 t = s.lookupMatrices[i] * glm::vec4(p, 1.0f);
            EXPECT_GE(t.x * 4096.0f, float(s.tiles[i].x) - 2.0f);
            EXPECT_LE(t.x * 4096.0f, float(s.tiles[i].x) + 1026.0f);
            EXPECT_GE(t.y * 3072.0f, float(s.tiles[i].y) - 2.0f);
            EXPECT_LE(t.y * 3072.0f, float(s.tiles[i].y) + 1026.0f);
        }
    }
}

TEST(SunShadowSplits, SnappedToWholeTexels) {
    for (float x : {0.0f, 13.7f, 1234.5f}) {
        Camera cam = camera();
        cam.position.x += x;
        const ShadowSplits s = sunShadowSplits(cam, sunny(), 1.5f);
        for (int i = 0; i < 4; ++i) {
            // Row 0 of the draw matrix is (a / rho, ox + 1/1024): ox is a
            // whole number of 1/512 steps.
            const float ox = s.drawMatrices[i][3][0] - 1.0f / 1024.0f;
            const float oy = s.drawMatrices[i][3][1] + 1.0f / 1024.0f;
            EXPECT_NEAR(ox * 512.0f, std::round(ox * 512.0f), 1e-3f) << i;
            EXPECT_NEAR(oy * 512.0f, std::round(oy * 512.0f), 1e-3f) << i;
        }
    }
}

TEST(SunShadowSplits, SliceWithEqualEndsIsCentredThere) {
    scene::Environment env = sunny();
    env.splits = {0.25f, 0.25f, 0.5f, 1.0f}; // slice 2 runs from 2000 to 2000
    const Camera cam = camera();
    const ShadowSplits s = sunShadowSplits(cam, env, 1.5f);
    ASSERT_EQ(s.far[2], s.far[3]);
    const glm::vec3 centre = cam.position + s.far[2] * cam.forward();
    const glm::vec4 c = s.drawMatrices[2] * glm::vec4(centre, 1.0f);
    // The centre maps to the snapped origin: [0, 1/512) plus the 1/1024 shift.
    EXPECT_GE(c.x - 1.0f / 1024.0f, -1e-4f);
    EXPECT_LT(c.x - 1.0f / 1024.0f, 1.0f / 512.0f + 1e-4f);
    EXPECT_GE(c.y + 1.0f / 1024.0f, -1e-4f);
    EXPECT_LT(c.y + 1.0f / 1024.0f, 1.0f / 512.0f + 1e-4f);
}

TEST(FillShadowRegisters, RegistersDeriveEverySliceFromTheFirst) {
    const Camera cam = camera();
    const ShadowSplits s = sunShadowSplits(cam, sunny(), 1.5f);
    auto block = std::make_unique<QzFrame>();
    fillShadowRegisters(*block, s, cam);
    const glm::mat4 first(block->vs[81], block->vs[82], block->vs[83], block->vs[84]);
    for (const glm::vec3 p : {glm::vec3(1500, -1800, 250), glm::vec3(4000, 0, -100)}) {
        const glm::vec4 q = first * glm::vec4(p, 1.0f);
        const glm::vec4 x = s.lookupMatrices[0] * glm::vec4(p, 1.0f);
        EXPECT_NEAR(q.x, x.x, 1e-5f);
        EXPECT_NEAR(q.w, glm::dot(cam.forward(), p - cam.position), 1e-2f) << "view distance";
        for (int k = 1; k <= 3; ++k) {
            const glm::vec4 ratio = block->ps[78 + 2 * k], offset = block->ps[79 + 2 * k];
            const glm::vec4 y = s.lookupMatrices[k] * glm::vec4(p, 1.0f);
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(ratio[r] * q[r] + offset[r], y[r], 1e-4f) << "slice " << k << " row " << r;
            EXPECT_EQ(ratio.w, 0.0f);
            EXPECT_EQ(offset.w, 1.0f);
        }
    }
    EXPECT_EQ(block->ps[96], glm::vec4(s.far[0], s.far[1], s.far[2], s.far[3]));
    for (int r : {161, 165, 169}) EXPECT_EQ(block->ps[r], glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(block->bools.z, 1u);
}

} // namespace
} // namespace qz::render
