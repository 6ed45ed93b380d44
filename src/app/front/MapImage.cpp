// The PDA preview rasteriser: a small software renderer that draws a
// flattened model into a rectangle of an RGBA image, all in float32.

#include "app/front/MapModels.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qz::app {
namespace {

constexpr glm::vec3 kViewDir{-0.6963642f, -0.6963642f, 0.17364818f}; ///< azimuth 225 deg, 10 deg up
constexpr glm::vec3 kUp{0.0f, 0.0f, 1.0f};
constexpr glm::vec3 kLight{-0.39465156f, -0.7346905f, 0.5517971f};
constexpr float kTanHalfFov = 0.08748866f; ///< tan 5 deg
constexpr float kFill = 0.88f;             ///< the model fills 88 % of the view
constexpr uint8_t kCutOutAlpha = 96;

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kBorder{13, 52, 58}, kSideRule{12, 45, 50}, kGrid{9, 32, 36}, kField{3, 4, 5};

/// The part of the requested rectangle inside the canvas.
struct Clip {
    int32_t x0, y0, x1, y1;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

/// A corner in clip space with its weights on the triangle's corners.
struct ClipCorner {
    glm::vec4 k;
    glm::vec3 weights;
};

/// A fan corner on screen.
struct ScreenCorner {
    float sx, sy, z, w;
    glm::vec3 weights;
};

bool onGrid(float d) { return std::fabs(d - std::round(d / 9.0f) * 9.0f) < 0.5f; }

Rgb background(int32_t lx, int32_t ly, int32_t w, int32_t h) {
    if (ly == h - 1 || ly == 0 || lx == 0 || lx == w - 1) return kBorder;
    const float cx = float(lx) + 0.5f, cy = float(ly) + 0.5f;
    if (std::fabs(cx - 12.7f) < 0.5f || std::fabs(cx - (float(w) - 12.7f)) < 0.5f) return kSideRule;
    if (onGrid(cx - float(w) / 2.0f) || onGrid(cy - float(h) / 2.0f)) return kGrid;
    return kField;
}

void put(formats::RawImage& canvas, int32_t px, int32_t py, const Rgb& c) {
    uint8_t* p = canvas.pixels.data() + (size_t(py) * canvas.width + size_t(px)) * 4;
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    p[3] = 255;
}

/// A float bound as a pixel index limited to [lo, hi]; NaN gives the limit.
int32_t boundLow(float v, int32_t lo, int32_t hi) {
    if (!(v >= float(lo))) return lo;
    if (!(v <= float(hi))) return hi;
    return int32_t(v);
}
int32_t boundHigh(float v, int32_t lo, int32_t hi) {
    if (!(v <= float(hi))) return hi;
    if (!(v >= float(lo))) return lo;
    return int32_t(v);
}

/// Texture coordinate `t` (already scaled) wrapped into 0..n-1.
int32_t wrapTexel(float t, int32_t n) {
    float m = std::fmod(std::floor(t), float(n));
    if (!std::isfinite(m)) return 0;
    if (m < 0.0f) m += float(n);
    return std::clamp(int32_t(m), 0, n - 1);
}

/// The framing camera: the view from the eye and the projection times view.
struct Camera {
    glm::vec3 eye;
    glm::mat4 m;
};

Camera frame(const MapModel& model, int32_t w, int32_t h) {
    const glm::vec3 c = (model.boundsMin + model.boundsMax) / 2.0f;
    const glm::mat4 v0 = glm::lookAtRH(c + kViewDir, c, kUp);
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const glm::vec3& p : model.positions) {
        const glm::vec3 q(v0 * glm::vec4(p, 1.0f));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    const glm::vec3 mid = (lo + hi) / 2.0f;
    float hx = (hi.x - lo.x) / 2.0f, hy = (hi.y - lo.y) / 2.0f;
    if (hx < 1.0f) hx = 1.0f;
    if (hy < 1.0f) hy = 1.0f;
    const float a = (float(w) / float(h)) * kTanHalfFov;
    const float d = std::max(hx / kFill / a, hy / kFill / kTanHalfFov);
    const glm::vec3 centre(glm::inverse(v0) * glm::vec4(mid, 1.0f));
    const glm::vec3 eye = centre + d * kViewDir;
    const glm::mat4 view = glm::lookAtRH(eye, centre, kUp);
    const float n = 0.2f * d, f = 3.0f * d;
    glm::mat4 p(0.0f);
    p[0][0] = 1.0f / a;
    p[1][1] = 11.430053f;
    p[2][2] = -(f + n) / (f - n);
    p[2][3] = -1.0f;
    p[3][2] = -2.0f * f * n / (f - n);
    return {eye, p * view};
}

/// A triangle clipped against one plane: at most four corners.
struct Polygon {
    std::array<ClipCorner, 4> corners;
    size_t size = 0;
};

/// The triangle's polygon after clipping against the near plane (z + w >= 0).
Polygon clipNear(const std::array<ClipCorner, 3>& tri) {
    Polygon out;
    for (size_t i = 0; i < 3; ++i) {
        const ClipCorner& from = tri[i];
        const ClipCorner& to = tri[(i + 1) % 3];
        const float df = from.k.z + from.k.w, dt = to.k.z + to.k.w;
        if (df >= 0.0f) out.corners[out.size++] = from;
        if ((df >= 0.0f) != (dt >= 0.0f)) {
            const float t = df / (df - dt);
            out.corners[out.size++] = {from.k + (to.k - from.k) * t, from.weights + (to.weights - from.weights) * t};
        }
    }
    return out;
}

/// What one triangle draws with.
struct Face {
    std::array<glm::vec2, 3> uv;
    const MapModel::Texture* texture;
    float shade;
};

class Raster {
public:
    Raster(formats::RawImage& canvas, Clip clip, int32_t x, int32_t y, int32_t w, int32_t h)
        : rx_(float(x)), ry_(float(y)), rw_(float(w)), rh_(float(h)), canvas_(canvas), clip_(clip),
          depth_(size_t(clip.x1 - clip.x0) * size_t(clip.y1 - clip.y0), 2.0f) {}

    void triangle(const std::array<ScreenCorner, 3>& s, const Face& face) {
        const float area = (s[1].sx - s[0].sx) * (s[2].sy - s[0].sy) - (s[1].sy - s[0].sy) * (s[2].sx - s[0].sx);
        if (!(std::fabs(area) >= 1e-8f)) return;
        const float minX = std::floor(std::min({s[0].sx, s[1].sx, s[2].sx}));
        const float maxX = std::ceil(std::max({s[0].sx, s[1].sx, s[2].sx}));
        const float minY = std::floor(std::min({s[0].sy, s[1].sy, s[2].sy}));
        const float maxY = std::ceil(std::max({s[0].sy, s[1].sy, s[2].sy}));
        const int32_t px0 = boundLow(minX, clip_.x0, clip_.x1 - 1), px1 = boundHigh(maxX, clip_.x0, clip_.x1 - 1);
        const int32_t py0 = boundLow(minY, clip_.y0, clip_.y1 - 1), py1 = boundHigh(maxY, clip_.y0, clip_.y1 - 1);
        for (int32_t py = py0; py <= py1; ++py)
            for (int32_t px = px0; px <= px1; ++px) pixel(s, face, area, px, py);
    }

    float rx_, ry_, rw_, rh_;

private:
    void pixel(const std::array<ScreenCorner, 3>& s, const Face& face, float area, int32_t px, int32_t py) {
        const float X = float(px) + 0.5f, Y = float(py) + 0.5f;
        const float b0 = ((s[1].sx - X) * (s[2].sy - Y) - (s[2].sx - X) * (s[1].sy - Y)) / area;
        const float b1 = ((s[2].sx - X) * (s[0].sy - Y) - (s[0].sx - X) * (s[2].sy - Y)) / area;
        const float b2 = 1.0f - b0 - b1;
        if (!(b0 >= 0.0f && b1 >= 0.0f && b2 >= 0.0f)) return;
        const float depth = b0 * s[0].z + b1 * s[1].z + b2 * s[2].z;
        float& stored = depth_[size_t(py - clip_.y0) * size_t(clip_.x1 - clip_.x0) + size_t(px - clip_.x0)];
        if (!(depth < stored) || depth > 1.0f) return;
        glm::vec3 colour(0.55f);
        const MapModel::Texture* t = face.texture;
        if (t && t->width >= 1 && t->height >= 1 && t->rgba.size() >= size_t(t->width) * size_t(t->height) * 4) {
            float q0 = b0 / s[0].w, q1 = b1 / s[1].w, q2 = b2 / s[2].w;
            const float sum = q0 + q1 + q2;
            q0 /= sum;
            q1 /= sum;
            q2 /= sum;
            const glm::vec3 wt = q0 * s[0].weights + q1 * s[1].weights + q2 * s[2].weights;
            const glm::vec2 uv = wt.x * face.uv[0] + wt.y * face.uv[1] + wt.z * face.uv[2];
            const int32_t col = wrapTexel(uv.x * float(t->width), t->width);
            const int32_t row = wrapTexel(uv.y * float(t->height), t->height);
            const uint8_t* texel = t->rgba.data() + (size_t(row) * size_t(t->width) + size_t(col)) * 4;
            if (texel[3] < kCutOutAlpha) return;
            colour = glm::vec3(texel[0], texel[1], texel[2]) / 255.0f;
        }
        const auto channel = [&face](float c) {
            return uint8_t(std::clamp(c * face.shade, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        put(canvas_, px, py, {channel(colour.r), channel(colour.g), channel(colour.b)});
        stored = depth;
    }

    formats::RawImage& canvas_;
    Clip clip_;
    std::vector<float> depth_;
};

void drawTriangle(Raster& raster, const Camera& camera, const MapModel& model, uint32_t ia, uint32_t ib, uint32_t ic,
                  const MapModel::Texture* texture) {
    const glm::vec3 A = model.positions[ia], B = model.positions[ib], C = model.positions[ic];
    glm::vec3 n = glm::cross(B - A, C - A);
    if (!(glm::dot(n, n) >= 1e-12f)) return;
    n = glm::normalize(n);
    if (glm::dot(camera.eye - A, n) < 0.0f) n = -n;
    const Face face{{model.uvs[ia], model.uvs[ib], model.uvs[ic]}, texture, std::max(0.0f, glm::dot(n, kLight)) + 0.6f};
    const std::array<ClipCorner, 3> tri{ClipCorner{camera.m * glm::vec4(A, 1.0f), {1, 0, 0}},
                                        ClipCorner{camera.m * glm::vec4(B, 1.0f), {0, 1, 0}},
                                        ClipCorner{camera.m * glm::vec4(C, 1.0f), {0, 0, 1}}};
    const Polygon clipped = clipNear(tri);
    if (clipped.size < 3) return;
    const std::array<ClipCorner, 4>& poly = clipped.corners;
    const auto screen = [&raster](const ClipCorner& c) {
        return ScreenCorner{(c.k.x / c.k.w * 0.5f + 0.5f) * raster.rw_ + raster.rx_,
                            (0.5f - c.k.y / c.k.w * 0.5f) * raster.rh_ + raster.ry_, c.k.z / c.k.w, c.k.w, c.weights};
    };
    for (size_t k = 1; k + 1 < clipped.size; ++k) {
        if (!(poly[0].k.w > 1e-6f && poly[k].k.w > 1e-6f && poly[k + 1].k.w > 1e-6f)) continue;
        raster.triangle({screen(poly[0]), screen(poly[k]), screen(poly[k + 1])}, face);
    }
}

} // namespace

void renderMapImage(formats::RawImage& canvas, int32_t x, int32_t y, int32_t w, int32_t h, const MapModel& model) {
    const int64_t canvasW = canvas.width;
    const int64_t canvasH = canvas.width ? std::min<int64_t>(canvas.height, int64_t(canvas.pixels.size() / 4 / canvas.width)) : 0;
    const Clip clip{int32_t(std::max<int64_t>(x, 0)), int32_t(std::max<int64_t>(y, 0)),
                    int32_t(std::min<int64_t>(int64_t(x) + w, canvasW)), int32_t(std::min<int64_t>(int64_t(y) + h, canvasH))};
    if (clip.empty()) return;
    for (int32_t row = clip.y0; row < clip.y1; ++row)
        for (int32_t col = clip.x0; col < clip.x1; ++col) put(canvas, col, row, background(col - x, row - y, w, h));
    if (model.indices.empty()) return;

    const Camera camera = frame(model, w, h);
    Raster raster(canvas, clip, x, y, w, h);
    const size_t vertices = std::min(model.positions.size(), model.uvs.size());
    for (const MapModel::Draw& draw : model.draws) {
        const MapModel::Texture* texture =
            draw.texture >= 0 && size_t(draw.texture) < model.textures.size() ? &model.textures[size_t(draw.texture)] : nullptr;
        const size_t end = std::min(size_t(draw.firstIndex) + draw.indexCount, model.indices.size());
        for (size_t i = size_t(draw.firstIndex) + 2; i < end; i += 3) {
            const uint32_t ia = model.indices[i - 2], ib = model.indices[i - 1], ic = model.indices[i];
            // A triangle naming a vertex the model lacks is skipped, as the
            // renderers skip it.
            if (ia >= vertices || ib >= vertices || ic >= vertices) continue;
            drawTriangle(raster, camera, model, ia, ib, ic, texture);
        }
    }
}

} // namespace qz::app
