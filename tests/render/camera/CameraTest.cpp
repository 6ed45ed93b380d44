#include "render/camera/Camera.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qz::render {
namespace {

constexpr float kPi = 3.14159265f;

void expectNear(const glm::mat4& a, const glm::mat4& b, float tolerance, const char* what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(a[c][r], b[c][r], tolerance) << what << " m[" << c << "][" << r << "]";
}

Camera sample() {
    Camera cam;
    cam.position = glm::vec3(120.0f, -40.0f, 35.0f);
    cam.yaw = 0.7f;
    cam.pitch = -0.3f;
    cam.fovDeg = 70.0f;
    cam.zNear = 2.0f;
    cam.zFar = 5000.0f;
    return cam;
}

glm::vec3 ndc(const glm::mat4& m, const glm::vec3& p) {
    const glm::vec4 c = m * glm::vec4(p, 1.0f);
    return glm::vec3(c) / c.w;
}

TEST(Camera, Forward) {
    Camera cam;
    EXPECT_EQ(cam.forward(), glm::vec3(1.0f, 0.0f, 0.0f));
    cam.pitch = kPi / 2;
    EXPECT_NEAR(cam.forward().x, 0.0f, 1e-6f);
    EXPECT_NEAR(cam.forward().z, 1.0f, 1e-6f);
    cam.pitch = 0.0f;
    cam.yaw = kPi / 2;
    EXPECT_NEAR(cam.forward().y, 1.0f, 1e-6f);
}

TEST(Camera, MatchesGlm) {
    const Camera cam = sample();
    const float aspect = 16.0f / 9.0f;
    const glm::mat4 view = glm::lookAtRH(cam.position, cam.position + cam.forward(), cam.up);
    expectNear(cam.view(), view, 1e-4f, "view");
    const float fov = glm::radians(cam.fovDeg);
    expectNear(cam.projection(aspect), glm::perspectiveRH_NO(fov, aspect, cam.zNear, cam.zFar),
               1e-5f, "projection");
    expectNear(cam.viewProjectionZeroOne(aspect),
               glm::perspectiveRH_ZO(fov, aspect, cam.zNear, cam.zFar) * view, 1e-3f,
               "view projection 0..1");
}

TEST(Camera, HandComputedProjection) {
    Camera cam;
    cam.fovDeg = 90.0f;
    cam.zNear = 1.0f;
    cam.zFar = 100.0f;
    const glm::mat4 p = cam.projection(1.0f);
    EXPECT_NEAR(p[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1][1], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p[2][2], -101.0f / 99.0f);
    EXPECT_FLOAT_EQ(p[3][2], -200.0f / 99.0f);
    EXPECT_EQ(p[2][3], -1.0f);
    // The view is the identity turned to look along +X, so column 2 of the
    // 0..1 matrix times view is the projection's depth row applied to x.
    const glm::mat4 z = cam.viewProjectionZeroOne(1.0f) * glm::inverse(cam.view());
    EXPECT_FLOAT_EQ(z[2][2], -100.0f / 99.0f);
    EXPECT_FLOAT_EQ(z[3][2], -100.0f / 99.0f);
    // Near and far planes land on the ends of each depth range.
    const glm::vec3 nearPoint(1.0f, 0.0f, 0.0f), farPoint(100.0f, 0.0f, 0.0f);
    const glm::mat4 gl = cam.projection(1.0f) * cam.view();
    EXPECT_NEAR(ndc(gl, nearPoint).z, -1.0f, 1e-5f);
    EXPECT_NEAR(ndc(gl, farPoint).z, 1.0f, 1e-5f);
    EXPECT_NEAR(ndc(cam.viewProjectionZeroOne(1.0f), nearPoint).z, 0.0f, 1e-5f);
    EXPECT_NEAR(ndc(cam.viewProjectionZeroOne(1.0f), farPoint).z, 1.0f, 1e-5f);
}

TEST(Camera, JitterShiftsNdc) {
    Camera cam = sample();
    const glm::vec3 p = cam.position + 300.0f * cam.forward() + glm::vec3(10.0f, 20.0f, 5.0f);
    const glm::vec3 plain = ndc(cam.projection(1.5f) * cam.view(), p);
    const glm::vec3 plainZo = ndc(cam.viewProjectionZeroOne(1.5f), p);
    cam.jitter = glm::vec2(0.002f, -0.001f);
    const glm::vec3 shifted = ndc(cam.projection(1.5f) * cam.view(), p);
    const glm::vec3 shiftedZo = ndc(cam.viewProjectionZeroOne(1.5f), p);
    EXPECT_NEAR(shifted.x - plain.x, 0.002f, 1e-5f);
    EXPECT_NEAR(shifted.y - plain.y, -0.001f, 1e-5f);
    EXPECT_NEAR(shifted.z, plain.z, 1e-6f);
    EXPECT_NEAR(shiftedZo.x - plainZo.x, 0.002f, 1e-5f);
    EXPECT_NEAR(shiftedZo.y - plainZo.y, -0.001f, 1e-5f);
}

TEST(Camera, ObliqueNearPlane) {
    // A camera below the plane z = 2 looking up at it, as a mirrored camera
    // does: points on the plane land on the near depth, points above inside,
    // points between the eye and the plane in front of the near plane.
    Camera cam;
    cam.position = glm::vec3(0.0f, 0.0f, -6.0f);
    cam.pitch = 0.4f;
    cam.fovDeg = 75.0f;
    cam.zNear = 1.0f;
    cam.zFar = 1000.0f;
    const glm::mat4 plainGl = cam.projection(1.25f);
    const glm::mat4 plainZo = cam.viewProjectionZeroOne(1.25f);
    cam.clipPlane = glm::vec4(0.0f, 0.0f, 1.0f, -2.0f);
    const glm::mat4 gl = cam.projection(1.25f) * cam.view();
    const glm::mat4 zo = cam.viewProjectionZeroOne(1.25f);
    for (const glm::vec3 onPlane : {glm::vec3(30, 0, 2), glm::vec3(60, 10, 2), glm::vec3(25, -8, 2)}) {
        EXPECT_NEAR(ndc(gl, onPlane).z, -1.0f, 1e-4f);
        EXPECT_NEAR(ndc(zo, onPlane).z, 0.0f, 1e-4f);
    }
    const glm::vec3 above(40, 0, 30), below(20, 0, 1.0f);
    EXPECT_GT(ndc(gl, above).z, -1.0f);
    EXPECT_LT(ndc(gl, above).z, 1.0f);
    EXPECT_LT(ndc(gl, below).z, -1.0f);
    EXPECT_LT(ndc(zo, below).z, 0.0f);
    // Only the third row changes: x, y and w stay those of the plain matrix.
    const glm::mat4 oblique = cam.projection(1.25f);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(oblique[c][0], plainGl[c][0]);
        EXPECT_EQ(oblique[c][1], plainGl[c][1]);
        EXPECT_EQ(oblique[c][3], plainGl[c][3]);
    }
    EXPECT_NE(oblique[2][2], plainGl[2][2]);
    // A zero plane leaves the matrices exactly as they were.
    cam.clipPlane = glm::vec4(0.0f);
    expectNear(cam.viewProjectionZeroOne(1.25f), plainZo, 0.0f, "zero plane");
    // A NaN component counts as a plane.
    cam.clipPlane = glm::vec4(0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_TRUE(std::isnan(cam.projection(1.25f)[2][2]));
}

TEST(Camera, LookAt) {
    Camera cam;
    cam.position = glm::vec3(5.0f, 5.0f, 5.0f);
    cam.yaw = 0.3f;
    cam.pitch = 0.2f;
    cam.lookAt(cam.position);
    cam.lookAt(cam.position + glm::vec3(0.0005f, 0.0f, 0.0f));
    EXPECT_EQ(cam.yaw, 0.3f);
    EXPECT_EQ(cam.pitch, 0.2f);
    cam.lookAt(cam.position + glm::vec3(2.0f, 2.0f, 2.0f));
    EXPECT_NEAR(cam.yaw, kPi / 4, 1e-6f);
    EXPECT_NEAR(cam.pitch, std::asin(1.0f / std::sqrt(3.0f)), 1e-6f);
    cam.lookAt(cam.position + glm::vec3(-1.0f, 0.0f, -1.0f));
    EXPECT_NEAR(cam.yaw, kPi, 1e-6f);
    EXPECT_NEAR(cam.pitch, -kPi / 4, 1e-6f);
    const glm::vec3 f = cam.forward();
    EXPECT_NEAR(f.x, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(f.z, -std::sqrt(0.5f), 1e-6f);
}

TEST(MirrorCamera, MirroredEyeAndTextureMatrix) {
    Camera cam = sample();
    cam.position.z = 10.0f;
    cam.jitter = glm::vec2(0.01f, 0.02f);
    const float aspect = 1.5f, planeZ = 2.0f;
    for (const bool yUp : {true, false}) {
        const MirrorCamera m = mirrorCamera(cam, yUp, aspect, planeZ);
        EXPECT_EQ(m.camera.position, glm::vec3(cam.position.x, cam.position.y, -6.0f));
        EXPECT_EQ(m.camera.pitch, -cam.pitch);
        EXPECT_EQ(m.camera.yaw, cam.yaw);
        EXPECT_EQ(m.camera.jitter, glm::vec2(0.0f));
        EXPECT_EQ(m.camera.clipPlane, glm::vec4(0.0f, 0.0f, 1.0f, -2.0f));
        EXPECT_EQ(m.camera.fovDeg, cam.fovDeg);
        // The matrix applied to (point - mirrored eye), divided by its third
        // result, gives the texture position where the mirrored camera
        // draws the point.
        const glm::mat4 vp = m.camera.projection(aspect) * m.camera.view();
        for (const glm::vec3 p : {glm::vec3(400, -100, 30), glm::vec3(300, 50, 5)}) {
            const glm::vec3 d = p - m.camera.position;
            const glm::vec4 t = m.textureMatrix[0] * d.x + m.textureMatrix[1] * d.y +
                                m.textureMatrix[2] * d.z;
            const glm::vec3 n = ndc(vp, p);
            EXPECT_NEAR(t.x / t.z, 0.5f + 0.5f * n.x, 1e-4f);
            EXPECT_NEAR(t.y / t.z, yUp ? 0.5f + 0.5f * n.y : 0.5f - 0.5f * n.y, 1e-4f);
            EXPECT_EQ(t.w, 0.0f);
        }
    }
}

} // namespace
} // namespace qz::render
