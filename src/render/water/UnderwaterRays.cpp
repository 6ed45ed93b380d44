#include "render/water/UnderwaterRays.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qz::render {
namespace {

constexpr int kImage = kRayImageSize;
constexpr size_t kImagePixels = size_t(kImage) * kImage;
static_assert(kImagePixels == 2500);

/// Heights of the rays' surface: the first two waves' vectors and phases
/// with the game's fixed amplitudes of 100 and 75 units.
float waveHeight(const std::array<float, 16>& waves, float surface, float x, float y) {
    const float a = x * waves[0] + y * waves[4] + waves[8];
    const float b = x * waves[1] + y * waves[5] + waves[9];
    return surface - 100.0f * (1.0f - std::sin(a)) - 75.0f * (1.0f - std::sin(b));
}

/// A column's brightness over its life: up over the first quarter, down
/// over the second, dark for the second half and outside the span.
float lifeEnvelope(const glm::vec2& phase, float time) {
    const float span = phase.y - phase.x;
    if (span == 0.0f) return 0.0f;
    const float f = (time - phase.x) / span;
    if (f >= 0.0f && f <= 0.25f) return 4.0f * f;
    if (f > 0.25f && f <= 0.5f) return 2.0f - 4.0f * f;
    return 0.0f;
}

/// The unit vector along `v`, or zero for a zero vector.
glm::vec3 unitOrZero(const glm::vec3& v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : glm::vec3(0.0f);
}

float horizontalDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a) - glm::vec2(b));
}

/// What every corner of a frame shares.
struct RayFrame {
    glm::mat4 viewProj{1.0f};
    glm::vec3 eye{0.0f};
    float strength = 0.0f; ///< view-direction fade times height fade
};

/// The top and bottom corners of the column at grid point (x, y).
void columnCorners(const UnderwaterRays& rays, const std::array<float, 16>& waves,
                   const RayFrame& frame, float x, float y, float env, RayVertex& top,
                   RayVertex& bottom) {
    const float m = waveHeight(waves, rays.surface, x, y);
    const glm::vec3 normal = glm::normalize(glm::vec3(-(waveHeight(waves, rays.surface, x + 2.0f, y) - m) / 2.0f,
                                                      -(waveHeight(waves, rays.surface, x, y + 2.0f) - m) / 2.0f,
                                                      1.0f));
    const float steep = (1.0f - normal.z) * (1.0f - normal.z) * 0.99f + 0.01f;
    const glm::vec3 rest(x, y, rays.surface);
    const glm::vec3 point(x, y, m);
    const float scale = env * frame.strength;

    const float cosTheta = glm::dot(unitOrZero(rest - frame.eye), unitOrZero(rays.light - rest));
    const float p = 0.4f * (cosTheta + 1.0f);
    const float lobe =
        std::min(1.0f, 2.0f * std::clamp((4.5f * p * p * p * p * p + 0.8f) * 0.07957747f, 0.0f, 1.0f));
    top.intensity = scale * std::min(1.0f, 12.5f * horizontalDistance(point, frame.eye)) *
                    std::exp(-glm::length(point - frame.eye) * rays.extinction * rays.surfaceFade) *
                    (lobe + steep) * 0.07f;
    top.clip = frame.viewProj * glm::vec4(point, 1.0f);

    const glm::vec3 down = glm::refract(unitOrZero(rest - rays.light), normal, 0.8f);
    const glm::vec3 end = point + down * rays.rayLength;
    bottom.intensity =
        scale * std::min(1.0f, 12.5f * horizontalDistance(end, frame.eye)) *
        std::exp(-(glm::length(end - frame.eye) + rays.surface - frame.eye.z) * rays.extinction * rays.bottomFade) *
        steep * 0.07f;
    bottom.clip = frame.viewProj * glm::vec4(end, 1.0f);
}

/// The triangle (or quadrilateral) left of a triangle on the visible side
/// of the near plane z + w = 0.
struct ClippedPolygon {
    std::array<RayVertex, 4> corners{};
    int count = 0;
};

RayVertex lerpVertex(const RayVertex& a, const RayVertex& b, float t) {
    return {a.clip + (b.clip - a.clip) * t, a.intensity + (b.intensity - a.intensity) * t};
}

ClippedPolygon clipNear(const std::array<RayVertex, 3>& tri) {
    ClippedPolygon out;
    for (size_t i = 0; i < 3; ++i) {
        const RayVertex& cur = tri[i];
        const RayVertex& next = tri[(i + 1) % 3];
        const float dc = cur.clip.z + cur.clip.w;
        const float dn = next.clip.z + next.clip.w;
        if (dc >= 0.0f) out.corners[size_t(out.count++)] = cur;
        if ((dc >= 0.0f) != (dn >= 0.0f)) out.corners[size_t(out.count++)] = lerpVertex(cur, next, dc / (dc - dn));
    }
    return out;
}

/// A corner in image pixels (x right, y down) with 1 / w.
struct ScreenCorner {
    glm::vec2 pos{0.0f};
    float invW = 0.0f;
    float intensity = 0.0f;
};

bool toScreen(const RayVertex& v, ScreenCorner& out) {
    if (!(v.clip.w > 0.0f)) return false;
    const float x = float(kImage) * (v.clip.x / v.clip.w * 0.5f + 0.5f);
    const float y = float(kImage) * (0.5f - v.clip.y / v.clip.w * 0.5f);
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out = {{x, y}, 1.0f / v.clip.w, v.intensity};
    return true;
}

float edge(const glm::vec2& u, const glm::vec2& v, const glm::vec2& p) {
    return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
}

void drawPart(std::span<float, 2500> image, const RayVertex& va, const RayVertex& vb, const RayVertex& vc) {
    ScreenCorner a, b, c;
    if (!toScreen(va, a) || !toScreen(vb, b) || !toScreen(vc, c)) return;
    const float area = edge(a.pos, b.pos, c.pos);
    if (!(area > 0.0f)) return;
    const float x0 = std::max(0.0f, std::floor(std::min({a.pos.x, b.pos.x, c.pos.x})));
    const float x1 = std::min(float(kImage - 1), std::floor(std::max({a.pos.x, b.pos.x, c.pos.x})));
    const float y0 = std::max(0.0f, std::floor(std::min({a.pos.y, b.pos.y, c.pos.y})));
    const float y1 = std::min(float(kImage - 1), std::floor(std::max({a.pos.y, b.pos.y, c.pos.y})));
    if (x0 > x1 || y0 > y1) return;
    for (int row = int(y0); row <= int(y1); ++row) {
        for (int col = int(x0); col <= int(x1); ++col) {
            const glm::vec2 p(float(col) + 0.5f, float(row) + 0.5f);
            const float la = edge(b.pos, c.pos, p) / area;
            const float lb = edge(c.pos, a.pos, p) / area;
            const float lc = edge(a.pos, b.pos, p) / area;
            if (la < 0.0f || lb < 0.0f || lc < 0.0f) continue;
            const float num = la * a.intensity * a.invW + lb * b.intensity * b.invW + lc * c.intensity * c.invW;
            const float den = la * a.invW + lb * b.invW + lc * c.invW;
            if (den > 0.0f) image[size_t(row) * kImage + size_t(col)] += num / den;
        }
    }
}

} // namespace

void accumulateRayTriangle(std::span<float, 2500> image, const RayVertex& a, const RayVertex& b,
                           const RayVertex& c) {
    if (a.intensity <= 0.0f && b.intensity <= 0.0f && c.intensity <= 0.0f) return;
    const ClippedPolygon poly = clipNear({a, b, c});
    for (int i = 1; i + 1 < poly.count; ++i)
        drawPart(image, poly.corners[0], poly.corners[size_t(i)], poly.corners[size_t(i) + 1]);
}

bool UnderwaterRays::rasterize(const Camera& camera, const std::array<float, 16>& waves,
                               std::span<uint8_t, 2500> out, float aspect) const {
    if (size <= 1) return false;
    const size_t n = size_t(size);
    const size_t points = n * n;
    if (phases.size() != points || cells.size() < points) return false;
    // At or below fadeLow nothing is drawn, whatever fadeHigh says.
    if (!(camera.position.z > fadeLow)) return false;
    // A zero fade range is a step from nothing to everything.
    const float range = fadeHigh - fadeLow;
    const float fade = range != 0.0f ? (camera.position.z - fadeLow) / range : 1.0f;
    if (!(fade > 0.0f)) return false;

    RayFrame frame;
    frame.viewProj = camera.projection(aspect) * camera.view();
    frame.eye = camera.position;
    frame.strength = std::min(1.0f, 1.0f + std::sin(camera.pitch)) * std::min(fade, 1.0f);

    // Tops first, then the bottoms at index + n * n.
    std::vector<RayVertex> corners(2 * points);
    for (size_t k = 0; k < points; ++k) {
        const float x = (2.0f * float(k % n) / float(n) - 1.0f) * halfExtent + centre.x;
        const float y = (2.0f * float(k / n) / float(n) - 1.0f) * halfExtent + centre.y;
        columnCorners(*this, waves, frame, x, y, lifeEnvelope(phases[k], time), corners[k], corners[k + points]);
    }

    std::array<float, kImagePixels> image{};
    const auto tri = [&](size_t p, size_t q, size_t r) {
        accumulateRayTriangle(image, corners[p], corners[q], corners[r]);
    };
    for (size_t r = 0; r + 1 < n; ++r) {
        for (size_t c = 0; c + 1 < n; ++c) {
            if (cells[c * n + r] == 0) continue;
            const size_t i = r * n + c, g = i + 1, f = i + n, h = f + 1;
            const auto B = [points](size_t x) { return x + points; };
            // The four side walls of the light column, two triangles each.
            tri(f, h, B(h));
            tri(f, B(h), B(f));
            tri(i, f, B(f));
            tri(i, B(f), B(i));
            tri(i, B(i), B(g));
            tri(i, B(g), g);
            tri(g, B(h), h);
            tri(g, B(g), B(h));
        }
    }
    for (size_t i = 0; i < kImagePixels; ++i) {
        const float v = image[i] > 0.0f ? std::min(image[i], 1.0f) : 0.0f; // NaN counts as 0
        out[i] = uint8_t(std::lround(v * 255.0f));
    }
    return true;
}

} // namespace qz::render
