#include "render/shadow/SunShadow.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace qz::render {
namespace {

/// Slice bounds along the view direction, world units.
constexpr std::array<float, kSunShadowCascades + 1> kSliceBounds{0.0f, 1500.0f, 5000.0f, 16000.0f};

/// A bounding sphere of one view slice, world units.
struct Sphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f; ///< whole units, rounded up
};

/// NDC depth of the view-space point (0, 0, -distance) under `projection`.
float ndcDepth(const glm::mat4& projection, float distance) {
    const glm::vec4 clip = projection * glm::vec4(0.0f, 0.0f, -distance, 1.0f);
    return clip.z / clip.w;
}

/// The sphere around the eight corners of the frustum slice between the
/// NDC depths `nearDepth` and `farDepth`; `inverseViewProj` maps NDC to world.
Sphere sliceSphere(const glm::mat4& inverseViewProj, float nearDepth, float farDepth) {
    std::array<glm::vec3, 8> corners;
    glm::vec3 sum(0.0f);
    for (int i = 0; i < 8; ++i) {
        const glm::vec4 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f,
                            (i & 4) ? farDepth : nearDepth, 1.0f);
        const glm::vec4 world = inverseViewProj * ndc;
        corners[i] = glm::vec3(world) / world.w;
        sum += corners[i];
    }
    Sphere s;
    s.centre = sum / 8.0f;
    float largest = 0.0f;
    for (const glm::vec3& c : corners) largest = std::max(largest, glm::distance(c, s.centre));
    s.radius = std::ceil(largest);
    return s;
}

/// The sun's view: from the origin toward -towardSun, with an up vector
/// that is never parallel to it.
glm::mat4 sunView(const glm::vec3& towardSun) {
    const glm::vec3 up = std::abs(towardSun.z) > 0.99f ? glm::vec3(1.0f, 0.0f, 0.0f)
                                                       : glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::lookAtRH(glm::vec3(0.0f), -towardSun, up);
}

/// Light-space orthographic projection of one cascade around `sphere`,
/// snapped to whole texels and deepened to hold the scene box.
glm::mat4 cascadeProjection(const glm::mat4& lightView, const Sphere& sphere,
                            const glm::vec3& sceneMin, const glm::vec3& sceneMax) {
    const float r = sphere.radius;
    const float texel = 2.0f * r / float(kSunShadowTileTexels);
    const glm::vec3 c = glm::vec3(lightView * glm::vec4(sphere.centre, 1.0f));
    const float cx = std::floor(c.x / texel) * texel;
    const float cy = std::floor(c.y / texel) * texel;
    float zMax = c.z + r;
    float zMin = c.z - r;
    if (sceneMin.x <= sceneMax.x) {
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner((i & 1) ? sceneMax.x : sceneMin.x, (i & 2) ? sceneMax.y : sceneMin.y,
                                   (i & 4) ? sceneMax.z : sceneMin.z);
            const float z = (lightView * glm::vec4(corner, 1.0f)).z;
            zMax = std::max(zMax, z);
            zMin = std::min(zMin, z);
        }
    }
    return glm::orthoRH_NO(cx - r, cx + r, cy - r, cy + r, -zMax - 1.0f, 1.0f - zMin);
}

/// The view rays of the block: rayBase, rayU, rayV.
void fillRays(SunShadowBlock& block, const Camera& camera, float aspect, bool vulkanRows) {
    const float t = std::tan(kDegToRad * camera.fovDeg * 0.5f);
    const float s = vulkanRows ? -1.0f : 1.0f;
    const glm::mat4 inverseView = glm::inverse(camera.view());
    const glm::vec3 right(inverseView[0]);
    const glm::vec3 up(inverseView[1]);
    const glm::vec3 forward = -glm::vec3(inverseView[2]);
    const glm::vec2 j = camera.jitter;
    block.rayBase = glm::vec4(forward - (1.0f + j.x) * aspect * t * right - (s + j.y) * t * up, 0.0f);
    block.rayU = glm::vec4(2.0f * aspect * t * right, 0.0f);
    block.rayV = glm::vec4(2.0f * s * t * up, 0.0f);
}

} // namespace

SunShadow makeSunShadowBlock(const Camera& camera, int32_t width, int32_t height,
                             const glm::vec3& sceneMin, const glm::vec3& sceneMax, bool vulkanRows,
                             bool sunShadows, const glm::vec3& towardSun, int32_t rtLevel,
                             int32_t raysPerPixel) {
    // A zero or negative width would give an infinite projection and NaN
    // cascades, so it falls back to a square aspect like a zero height.
    const float aspect = (width > 0 && height > 0) ? float(width) / float(height) : 1.0f;
    const glm::mat4 scaleBias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    const glm::mat4 projection = camera.projection(aspect);
    const glm::mat4 inverseViewProj = glm::inverse(projection * camera.view());
    const glm::mat4 lightView = sunView(towardSun);

    SunShadow out;
    for (size_t c = 0; c < kSunShadowCascades; ++c) {
        const auto bound = [&](float d) { return std::min(camera.zFar, std::max(camera.zNear, d)); };
        const float start = c == 0 ? bound(camera.zNear) : bound(kSliceBounds[c]);
        const float end = bound(kSliceBounds[c + 1]);
        const Sphere sphere =
            sliceSphere(inverseViewProj, ndcDepth(projection, start), ndcDepth(projection, end));
        out.lightViewProj[c] = cascadeProjection(lightView, sphere, sceneMin, sceneMax) * lightView;
        out.block.cascade[c] = scaleBias * out.lightViewProj[c];
    }

    SunShadowBlock& b = out.block;
    fillRays(b, camera, aspect, vulkanRows);
    b.sun = glm::vec4(towardSun, sunShadows ? 1.0f : 0.0f);
    b.eye = glm::vec4(camera.position, float(raysPerPixel));
    b.screen = glm::vec4(width > 0 ? 1.0f / float(width) : 0.0f, height > 0 ? 1.0f / float(height) : 0.0f,
                         float(rtLevel), 0.0f);
    b.lights = glm::uvec4(0u);
    return out;
}

} // namespace qz::render
