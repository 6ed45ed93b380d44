#include "render/camera/Camera.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace qz::render {
namespace {

/// The look-at rotation rows (s, u, -f) for a forward vector and up.
glm::mat4 rotationRows(const glm::vec3& forward, const glm::vec3& up) {
    const glm::vec3 f = glm::normalize(forward);
    const glm::vec3 s = glm::normalize(glm::cross(f, up));
    const glm::vec3 u = glm::cross(s, f);
    glm::mat4 m(1.0f);
    for (int c = 0; c < 3; ++c) {
        m[c][0] = s[c];
        m[c][1] = u[c];
        m[c][2] = -f[c];
    }
    return m;
}

float sgn(float v) { return v < 0.0f ? -1.0f : 1.0f; }

bool hasClipPlane(const glm::vec4& plane) {
    // A NaN component compares unequal to 0 and so counts as set.
    return plane.x != 0.0f || plane.y != 0.0f || plane.z != 0.0f || plane.w != 0.0f;
}

/// The perspective matrix without the depth row; `zeroOne` selects clip
/// depth 0..1 instead of -1..1.
glm::mat4 perspective(const Camera& cam, float aspect, bool zeroOne) {
    const float t = std::tan(kDegToRad * cam.fovDeg * 0.5f);
    glm::mat4 m(0.0f);
    m[0][0] = 1.0f / (aspect * t);
    m[1][1] = 1.0f / t;
    m[2][0] = -cam.jitter.x;
    m[2][1] = -cam.jitter.y;
    m[2][3] = -1.0f;
    const float range = cam.zFar - cam.zNear;
    if (zeroOne) {
        m[2][2] = cam.zFar / (cam.zNear - cam.zFar);
        m[3][2] = -(cam.zFar * cam.zNear) / range;
    } else {
        m[2][2] = -(cam.zFar + cam.zNear) / range;
        m[3][2] = -(2.0f * cam.zFar * cam.zNear) / range;
    }
    return m;
}

/// Replaces the third row of `p` so that the near plane becomes the
/// camera's clip plane.
void applyObliquePlane(glm::mat4& p, const Camera& cam, bool zeroOne) {
    const glm::vec4 c = glm::transpose(glm::inverse(cam.view())) * cam.clipPlane;
    const glm::vec4 q = glm::inverse(p) * glm::vec4(sgn(c.x), sgn(c.y), 1.0f, 1.0f);
    const float a = (zeroOne ? 1.0f : 2.0f) / glm::dot(c, q);
    p[0][2] = c.x * a;
    p[1][2] = c.y * a;
    p[2][2] = c.z * a + (zeroOne ? 0.0f : 1.0f);
    p[3][2] = c.w * a;
}

glm::mat4 projectionOf(const Camera& cam, float aspect, bool zeroOne) {
    glm::mat4 p = perspective(cam, aspect, zeroOne);
    if (hasClipPlane(cam.clipPlane)) applyObliquePlane(p, cam, zeroOne);
    return p;
}

} // namespace

glm::vec3 Camera::forward() const {
    return {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
}

glm::mat4 Camera::view() const {
    glm::mat4 m = rotationRows(forward(), up);
    const glm::vec3 s(m[0][0], m[1][0], m[2][0]);
    const glm::vec3 u(m[0][1], m[1][1], m[2][1]);
    const glm::vec3 f(-m[0][2], -m[1][2], -m[2][2]);
    m[3][0] = -glm::dot(s, position);
    m[3][1] = -glm::dot(u, position);
    m[3][2] = glm::dot(f, position);
    return m;
}

glm::mat4 Camera::projection(float aspect) const { return projectionOf(*this, aspect, false); }

glm::mat4 Camera::viewProjectionZeroOne(float aspect) const {
    return projectionOf(*this, aspect, true) * view();
}

void Camera::lookAt(const glm::vec3& target) {
    const glm::vec3 d = target - position;
    const float n2 = glm::dot(d, d);
    if (n2 < 1e-6f) return;
    const float n = std::sqrt(n2);
    yaw = std::atan2(d.y / n, d.x / n);
    pitch = std::asin(std::clamp(d.z / n, -1.0f, 1.0f));
}

MirrorCamera mirrorCamera(const Camera& camera, bool yUp, float aspect, float planeZ) {
    MirrorCamera out;
    Camera& m = out.camera;
    m = camera;
    m.position.z = 2.0f * planeZ - camera.position.z;
    m.pitch = -camera.pitch;
    m.jitter = glm::vec2(0.0f);
    m.clipPlane = glm::vec4(0.0f, 0.0f, 1.0f, -planeZ);
    const glm::mat4 mvp = m.projection(aspect) * rotationRows(m.forward(), m.up);
    for (int j = 0; j < 3; ++j) {
        const glm::vec4& c = mvp[j];
        const float y = yUp ? c.y : -c.y;
        out.textureMatrix[j] = glm::vec4(0.5f * (c.x + c.w), 0.5f * (y + c.w), c.w, 0.0f);
    }
    return out;
}

} // namespace qz::render
