#include "render/shadow/SunShadow.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace qz::render {
namespace {

// Double-precision reference of the cascade fitting, written step by step
// from the camera and cascade formulas (independent of Camera's own code).

glm::dmat4 refView(const Camera& cam) {
    const double cp = std::cos(double(cam.pitch));
    const glm::dvec3 f = glm::normalize(glm::dvec3(cp * std::cos(double(cam.yaw)),
                                                   cp * std::sin(double(cam.yaw)), std::sin(double(cam.pitch))));
    const glm::dvec3 s = glm::normalize(glm::cross(f, glm::dvec3(cam.up)));
    const glm::dvec3 u = glm::cross(s, f);
    const glm::dvec3 eye(cam.position);
    glm::dmat4 m(1.0);
    for (int c = 0; c < 3; ++c) {
        m[c][0] = s[c];
        m[c][1] = u[c];
        m[c][2] = -f[c];
    }
    m[3][0] = -glm::dot(s, eye);
    m[3][1] = -glm::dot(u, eye);
    m[3][2] = glm::dot(f, eye);
    return m;
}

glm::dmat4 refProjection(const Camera& cam, double aspect) {
    const double t = std::tan(double(0.017453292f) * cam.fovDeg * 0.5);
    const double n = cam.zNear;
    const double f = cam.zFar;
    glm::dmat4 m(0.0);
    m[0][0] = 1.0 / (aspect * t);
    m[1][1] = 1.0 / t;
    m[2][0] = -cam.jitter.x;
    m[2][1] = -cam.jitter.y;
    m[2][2] = -(f + n) / (f - n);
    m[2][3] = -1.0;
    m[3][2] = -(2.0 * f * n) / (f - n);
    if (cam.clipPlane != glm::vec4(0.0f)) {
        const glm::dvec4 c = glm::transpose(glm::inverse(refView(cam))) * glm::dvec4(cam.clipPlane);
        const auto sgn = [](double v) { return v < 0.0 ? -1.0 : 1.0; };
        const glm::dvec4 q = glm::inverse(m) * glm::dvec4(sgn(c.x), sgn(c.y), 1.0, 1.0);
        const double a = 2.0 / glm::dot(c, q);
        m[0][2] = c.x * a;
        m[1][2] = c.y * a;
        m[2][2] = c.z * a + 1.0;
        m[3][2] = c.w * a;
    }
    return m;
}

struct RefCascade {
    std::array<glm::dvec3, 8> corners; ///< world corners of the slice
    double radius = 0.0;
    glm::dmat4 lightViewProj{1.0};
};

struct ShadowCase {
    const char* what;
    Camera camera;
    int32_t width = 1920;
    int32_t height = 1080;
    glm::vec3 sceneMin{1.0f};
    glm::vec3 sceneMax{-1.0f}; ///< empty unless set
    bool vulkanRows = false;
    glm::vec3 toSun = glm::normalize(glm::vec3(-0.4f, -0.5f, 0.75f));
};

std::array<RefCascade, 3> refCascades(const ShadowCase& s) {
    const Camera& cam = s.camera;
    const double aspect = s.height > 0 && s.width > 0 ? double(s.width) / double(s.height) : 1.0;
    const glm::dmat4 p = refProjection(cam, aspect);
    const glm::dmat4 inv = glm::inverse(p * refView(cam));
    const glm::dvec3 sun(s.toSun);
    const glm::dvec3 up = std::abs(sun.z) > 0.99 ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 0, 1);
    const glm::dmat4 lightView = glm::lookAtRH(glm::dvec3(0.0), -sun, up);
    const double bounds[4] = {cam.zNear, 1500.0, 5000.0, 16000.0};
    const auto clampBound = [&](double d) { return std::min(double(cam.zFar), std::max(double(cam.zNear), d)); };
    const auto depth = [&](double d) {
        const glm::dvec4 c = p * glm::dvec4(0.0, 0.0, -d, 1.0);
        return c.z / c.w;
    };
    std::array<RefCascade, 3> out;
    for (int c = 0; c < 3; ++c) {
        RefCascade& rc = out[c];
        const double z0 = depth(clampBound(bounds[c]));
        const double z1 = depth(clampBound(bounds[c + 1]));
        glm::dvec3 centre(0.0);
        for (int i = 0; i < 8; ++i) {
            const glm::dvec4 w = inv * glm::dvec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? z1 : z0, 1.0);
            rc.corners[i] = glm::dvec3(w) / w.w;
            centre += rc.corners[i] / 8.0;
        }
        double largest = 0.0;
        for (const glm::dvec3& k : rc.corners) largest = std::max(largest, glm::distance(k, centre));
        const double r = std::ceil(largest);
        rc.radius = r;
        const double texel = 2.0 * r / 2048.0;
        const glm::dvec3 lc(lightView * glm::dvec4(centre, 1.0));
        const double cx = std::floor(lc.x / texel) * texel;
        const double cy = std::floor(lc.y / texel) * texel;
        double zMax = lc.z + r;
        double zMin = lc.z - r;
        if (s.sceneMin.x <= s.sceneMax.x) {
            for (int i = 0; i < 8; ++i) {
                const glm::dvec4 k(i & 1 ? s.sceneMax.x : s.sceneMin.x, i & 2 ? s.sceneMax.y : s.sceneMin.y,
                                   i & 4 ? s.sceneMax.z : s.sceneMin.z, 1.0);
                const double z = (lightView * k).z;
                zMax = std::max(zMax, z);
                zMin = std::min(zMin, z);
            }
        }
        rc.lightViewProj = glm::orthoRH_NO(cx - r, cx + r, cy - r, cy + r, -zMax - 1.0, 1.0 - zMin) * lightView;
    }
    return out;
}

SunShadow run(const ShadowCase& s, bool sunOn = true, int32_t rtLevel = 0, int32_t rays = 0) {
    return makeSunShadowBlock(s.camera, s.width, s.height, s.sceneMin, s.sceneMax, s.vulkanRows, sunOn,
                              s.toSun, rtLevel, rays);
}

Camera fieldCamera() {
    Camera cam;
    cam.position = glm::vec3(1200.0f, -3400.0f, 250.0f);
    cam.yaw = 0.7f;
    cam.pitch = -0.3f;
    cam.fovDeg = 70.0f;
    cam.zNear = 2.0f;
    cam.zFar = 50000.0f;
    cam.jitter = glm::vec2(0.0003f, -0.0002f);
    return cam;
}

std::vector<ShadowCase> shadowCases() {
    std::vector<ShadowCase> out;
    ShadowCase field{"field camera with scene box", fieldCamera()};
    field.sceneMin = glm::vec3(-5000.0f, -6000.0f, -300.0f);
    field.sceneMax = glm::vec3(8000.0f, 4000.0f, 2500.0f);
    out.push_back(field);

    ShadowCase overhead{"overhead sun, Vulkan rows, empty box", fieldCamera()};
    overhead.toSun = glm::normalize(glm::vec3(0.02f, 0.05f, 0.999f));
    overhead.vulkanRows = true;
    out.push_back(overhead);

    ShadowCase shortFar{"far plane at 1000", fieldCamera()};
    shortFar.camera.zFar = 1000.0f;
    out.push_back(shortFar);

    ShadowCase mirror{"oblique clip plane", fieldCamera()};
    mirror.camera.pitch = 0.25f;
    mirror.camera.clipPlane = glm::vec4(0.0f, 0.0f, 1.0f, -10.0f);
    mirror.width = 640;
    mirror.height = 480;
    out.push_back(mirror);

    ShadowCase noHeight{"zero height", fieldCamera()};
    noHeight.height = 0;
    out.push_back(noHeight);
    return out;
}

/// 1 / r of a cascade: the light-space x row of lightViewProj is the unit
/// right axis of the sun's view divided by r.
double radiusOf(const glm::mat4& m) { return 1.0 / glm::length(glm::dvec3(m[0][0], m[1][0], m[2][0])); }
/// far - near of a cascade's depth range.
double depthRangeOf(const glm::mat4& m) { return 2.0 / glm::length(glm::dvec3(m[0][2], m[1][2], m[2][2])); }

TEST(SunShadowCascades, MatchDoubleReference) {
    for (const ShadowCase& s : shadowCases()) {
        SCOPED_TRACE(s.what);
        const SunShadow out = run(s);
        const std::array<RefCascade, 3> ref = refCascades(s);
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE("cascade " + std::to_string(c));
            // Single precision loses a few units of the far slice corners in
            // the NDC round trip (up to 2e-4 of the radius at 16000 units),
            // and the snapped centre may then move by a texel.
            EXPECT_NEAR(radiusOf(out.lightViewProj[c]), ref[c].radius, 5e-4 * ref[c].radius) << "radius";
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row) {
                    const double want = ref[c].lightViewProj[col][row];
                    EXPECT_NEAR(out.lightViewProj[c][col][row], want, 2e-3 * std::max(1.0, std::abs(want)))
                        << "lightViewProj[" << col << "][" << row << "]";
                }
            // The tile matrix is the clip matrix mapped into [0, 1], and it
            // holds every corner of its slice.
            const glm::mat4 tile = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                                   glm::scale(glm::mat4(1.0f), glm::vec3(0.5f)) * out.lightViewProj[c];
            EXPECT_EQ(out.block.cascade[c], tile);
            for (const glm::dvec3& k : ref[c].corners) {
                const glm::vec4 q = out.block.cascade[c] * glm::vec4(glm::vec3(k), 1.0f);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(q[i], -1e-4f) << "corner axis " << i;
                    EXPECT_LE(q[i], 1.0f + 1e-4f) << "corner axis " << i;
                }
                EXPECT_FLOAT_EQ(q.w, 1.0f);
            }
        }
    }
}

TEST(SunShadowCascades, EdgeCases) {
    const std::vector<ShadowCase> all = shadowCases();
    const auto finite = [](const glm::mat4& m) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (!std::isfinite(m[c][r])) return false;
        return true;
    };
    for (const ShadowCase& s : all) {
        const SunShadow out = run(s);
        for (const glm::mat4& m : out.lightViewProj) EXPECT_TRUE(finite(m)) << s.what;
    }

    // Overhead sun: the light view still looks down the sun direction, so
    // toward the sun is straight toward the near plane (clip -z).
    const SunShadow overhead = run(all[1]);
    const glm::vec3 axis = glm::normalize(glm::vec3(overhead.lightViewProj[0] * glm::vec4(all[1].toSun, 0.0f)));
    EXPECT_NEAR(axis.z, -1.0f, 1e-6f);

    // A far plane nearer than 1500 collapses the second and third slices
    // onto the far plane.
    const SunShadow shortFar = run(all[2]);
    EXPECT_EQ(shortFar.lightViewProj[1], shortFar.lightViewProj[2]);
    EXPECT_NE(shortFar.lightViewProj[0], shortFar.lightViewProj[1]);

    // Without a scene box the depth range is the sphere's 2r plus the two
    // 1-unit margins; a scene box only ever widens it.
    const SunShadow boxed = run(all[0]);
    ShadowCase unboxed = all[0];
    unboxed.sceneMin = glm::vec3(1.0f);
    unboxed.sceneMax = glm::vec3(-1.0f);
    const SunShadow open = run(unboxed);
    for (int c = 0; c < 3; ++c) {
        const double r = radiusOf(open.lightViewProj[c]);
        EXPECT_NEAR(depthRangeOf(open.lightViewProj[c]), 2.0 * r + 2.0, 0.05) << c;
        EXPECT_GT(depthRangeOf(boxed.lightViewProj[c]), 2.0 * r + 2.0) << c;
        // The same xy fit either way.
        for (int col = 0; col < 4; ++col) EXPECT_EQ(open.lightViewProj[c][col].x, boxed.lightViewProj[c][col].x);
    }
}

TEST(SunShadowCascades, CentresMoveInWholeTexels) {
    // The light view has no translation, so column 3 of lightViewProj holds
    // (-cx / r, -cy / r): with cx and cy whole multiples of the texel
    // 2r / 2048, both times 1024 are whole numbers wherever the camera is.
    ShadowCase s = shadowCases()[0];
    for (int i = 0; i < 12; ++i) {
        s.camera.position += glm::vec3(0.37f, -0.21f, 0.05f) * float(i);
        const SunShadow out = run(s);
        for (int c = 0; c < 3; ++c)
            for (int axis = 0; axis < 2; ++axis) {
                const double texels = double(out.lightViewProj[c][3][axis]) * 1024.0;
                EXPECT_NEAR(texels, std::round(texels), 1e-2) << "cascade " << c << " axis " << axis << " move " << i;
            }
    }
}

TEST(SunShadowBlockRays, ReconstructTheProjectedPoint) {
    // eye + (rayBase + u rayU + v rayV) * depth must project back to the
    // pixel at (u, v) of the framebuffer, at that view depth.
    for (bool vulkan : {false, true}) {
        ShadowCase s{"rays", fieldCamera()};
        s.width = 800;
        s.height = 450;
        s.vulkanRows = vulkan;
        const SunShadow out = run(s);
        const float aspect = 800.0f / 450.0f;
        const glm::dmat4 view(s.camera.view());
        const glm::dmat4 proj(s.camera.projection(aspect));
        for (const glm::vec2 uv : {glm::vec2(0.0f), glm::vec2(1.0f), glm::vec2(0.25f, 0.8f), glm::vec2(0.9f, 0.1f)}) {
            for (float depth : {1.0f, 37.0f, 4000.0f}) {
                const glm::dvec3 ray(out.block.rayBase + uv.x * out.block.rayU + uv.y * out.block.rayV);
                // Relative to the eye (the rotation part of the view only).
                const glm::dvec4 eyeSpace(glm::dmat3(view) * (ray * double(depth)), 1.0);
                EXPECT_NEAR(-eyeSpace.z, depth, 1e-4 * depth);
                const glm::dvec4 clip = proj * eyeSpace;
                const double ndcY = vulkan ? 1.0 - 2.0 * uv.y : 2.0 * uv.y - 1.0;
                EXPECT_NEAR(clip.x / clip.w, 2.0 * uv.x - 1.0, 2e-5) << vulkan << " " << depth;
                EXPECT_NEAR(clip.y / clip.w, ndcY, 2e-5) << vulkan << " " << depth;
            }
        }
        EXPECT_EQ(out.block.rayBase.w, 0.0f);
        EXPECT_EQ(out.block.rayU.w, 0.0f);
        EXPECT_EQ(out.block.rayV.w, 0.0f);
    }
}

TEST(SunShadowBlockFields, SunEyeScreenAndLights) {
    struct Case {
        const char* what;
        int32_t width, height;
        bool sunOn;
        int32_t rtLevel, rays;
        glm::vec4 screen;
    };
    const Case cases[] = {
        {"OpenGL frame", 800, 400, true, 0, 0, {1.0f / 800.0f, 1.0f / 400.0f, 0.0f, 0.0f}},
        {"traced frame", 1280, 720, true, 2, 16, {1.0f / 1280.0f, 1.0f / 720.0f, 2.0f, 0.0f}},
        {"sun off", 1280, 720, false, 1, 1, {1.0f / 1280.0f, 1.0f / 720.0f, 1.0f, 0.0f}},
        {"zero height", 640, 0, true, 0, 0, {1.0f / 640.0f, 0.0f, 0.0f, 0.0f}},
        {"zero width", 0, 480, true, 0, 0, {0.0f, 1.0f / 480.0f, 0.0f, 0.0f}},
        {"negative size", -5, -7, true, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        ShadowCase s{c.what, fieldCamera()};
        s.width = c.width;
        s.height = c.height;
        const SunShadow out = run(s, c.sunOn, c.rtLevel, c.rays);
        EXPECT_EQ(out.block.sun, glm::vec4(s.toSun, c.sunOn ? 1.0f : 0.0f)) << c.what;
        EXPECT_EQ(out.block.eye, glm::vec4(s.camera.position, float(c.rays))) << c.what;
        EXPECT_EQ(out.block.screen, c.screen) << c.what;
        EXPECT_EQ(out.block.lights, glm::uvec4(0u)) << c.what;
        // A degenerate viewport falls back to a square aspect: the matrices
        // stay finite and equal those of a square viewport.
        ShadowCase square = s;
        square.width = square.height = 100;
        if (c.width <= 0 || c.height <= 0) {
            EXPECT_EQ(out.lightViewProj, run(square).lightViewProj) << c.what;
            EXPECT_EQ(out.block.rayU, run(square).block.rayU) << c.what;
        }
    }
}

} // namespace
} // namespace qz::render
