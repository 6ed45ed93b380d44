#include "app/frame/LevelMap.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

constexpr float kNear = 20.0f;
constexpr float kFar = 200000.0f;
constexpr float kFocal = 1.7320508f;      ///< 1 / tan 30 degrees
constexpr float kPixelWorld = 1.1547005f; ///< world size of a pixel at distance 1, times the height
constexpr float kContour = 250.0f;

/// A clip-space vertex with the world position it stands for.
struct ClipVertex {
    glm::vec4 clip;
    glm::vec3 world;
};

/// The view and projection of one render.
struct Projection {
    glm::vec3 eye, forward, right, up;
    float sx = 1.0f; ///< horizontal focal factor
    float k = 0.0f;  ///< world size of a pixel at distance 1
    int32_t width = 1, height = 1;

    ClipVertex toClip(glm::vec3 p) const {
        const glm::vec3 d = p - eye;
        const float x = glm::dot(d, right), y = glm::dot(d, up), depth = glm::dot(d, forward);
        // Right-handed view space looks down -z; z_view = -depth.
        const float a = (kFar + kNear) / (kNear - kFar), b = 2.0f * kFar * kNear / (kNear - kFar);
        return {{x * sx, y * kFocal, -depth * a + b, depth}, p};
    }
};

Projection makeProjection(const MapViewpoint& v, int32_t width, int32_t height) {
    Projection p;
    p.eye = v.eye;
    p.forward = {std::cos(v.pitch) * std::cos(v.yaw), std::cos(v.pitch) * std::sin(v.yaw), std::sin(v.pitch)};
    p.right = glm::normalize(glm::cross(p.forward, glm::vec3(0.0f, 0.0f, 1.0f)));
    p.up = glm::cross(p.right, p.forward);
    const float aspect = float(width) / float(height);
    p.sx = 1.0f / (aspect * 0.57735027f);
    p.k = kPixelWorld / float(height);
    p.width = width;
    p.height = height;
    return p;
}

/// Sutherland-Hodgman against the near plane z >= -w; up to 4 vertices.
int clipNear(const ClipVertex (&in)[3], ClipVertex (&out)[4]) {
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % 3];
        const float da = a.clip.z + a.clip.w, db = b.clip.z + b.clip.w;
        if (da >= 0.0f) out[n++] = a;
        if ((da >= 0.0f) != (db >= 0.0f)) {
            const float t = da / (da - db);
            out[n++] = {a.clip + (b.clip - a.clip) * t, a.world + (b.world - a.world) * t};
        }
    }
    return n;
}

struct ScreenVertex {
    float x, y, z, invW;
    glm::vec3 worldOverW;
};

ScreenVertex toScreen(const Projection& p, const ClipVertex& v) {
    const float invW = 1.0f / v.clip.w;
    return {(v.clip.x * invW * 0.5f + 0.5f) * float(p.width), (0.5f - v.clip.y * invW * 0.5f) * float(p.height),
            v.clip.z * invW, invW, v.world * invW};
}

float edge(const ScreenVertex& a, const ScreenVertex& b, float px, float py) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

/// Rasterises one screen triangle; `shade(P, z)` gives the pixel's colour
/// from its world position, or false to leave it.
template <typename Shade>
void fillTriangle(MapCanvas& c, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& d, bool farCut,
                  Shade&& shade) {
    const float area = edge(a, b, d.x, d.y);
    if (area == 0.0f || !std::isfinite(area)) return;
    const float x0 = std::max(0.0f, std::floor(std::min({a.x, b.x, d.x})));
    const float x1 = std::min(float(c.width - 1), std::ceil(std::max({a.x, b.x, d.x})));
    const float y0 = std::max(0.0f, std::floor(std::min({a.y, b.y, d.y})));
    const float y1 = std::min(float(c.height - 1), std::ceil(std::max({a.y, b.y, d.y})));
    if (!(x0 <= x1) || !(y0 <= y1)) return;
    const float inv = 1.0f / area;
    for (int32_t y = int32_t(y0); y <= int32_t(y1); ++y) {
        const float py = float(y) + 0.5f;
        for (int32_t x = int32_t(x0); x <= int32_t(x1); ++x) {
            const float px = float(x) + 0.5f;
            const float w0 = edge(b, d, px, py) * inv, w1 = edge(d, a, px, py) * inv, w2 = edge(a, b, px, py) * inv;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
            const float z = w0 * a.z + w1 * b.z + w2 * d.z;
            const size_t at = size_t(y) * size_t(c.width) + size_t(x);
            if (!(z < c.depth[at]) || (farCut && z > 1.0f)) continue;
            const float iw = w0 * a.invW + w1 * b.invW + w2 * d.invW;
            const glm::vec3 world = (a.worldOverW * w0 + b.worldOverW * w1 + d.worldOverW * w2) / iw;
            glm::vec3 rgb;
            if (!shade(world, rgb)) continue;
            c.depth[at] = z;
            uint8_t* out = &c.pixels[at * 4];
            for (int i = 0; i < 3; ++i) out[i] = uint8_t(std::clamp(rgb[i], 0.0f, 1.0f) * 255.0f + 0.5f);
            out[3] = 255;
        }
    }
}

/// Clips and rasterises a world triangle.
template <typename Shade>
void drawTriangle(MapCanvas& c, const Projection& p, glm::vec3 v0, glm::vec3 v1, glm::vec3 v2, bool farCut,
                  Shade&& shade) {
    const ClipVertex in[3] = {p.toClip(v0), p.toClip(v1), p.toClip(v2)};
    ClipVertex poly[4];
    const int n = clipNear(in, poly);
    if (n < 3) return;
    ScreenVertex s[4];
    for (int i = 0; i < n; ++i) s[i] = toScreen(p, poly[i]);
    for (int i = 1; i + 1 < n; ++i) fillTriangle(c, s[0], s[i], s[i + 1], farCut, shade);
}

float contourLine(float coordinate, float share, float kd) {
    if (share < 0.15f) return 0.0f;
    const float v = coordinate / kContour;
    const float dist = std::abs(v - std::round(v)) * kContour;
    const float w = std::max(7.0f, 0.6f * kd);
    return std::clamp(1.0f - (dist - w) / std::max(1.0f, kd), 0.0f, 1.0f) * std::min(1.5f * share, 1.0f);
}

glm::vec3 mapShade(const Projection& p, glm::vec3 n, glm::vec3 at) {
    const glm::vec3 toEye = p.eye - at;
    const float d = glm::length(toEye);
    const float c = std::abs(glm::dot(n, toEye / std::max(d, 0.001f)));
    const float base = std::max(0.25f, 1.0f - d / 30000.0f) * (0.36f * std::pow(1.0f - c, 1.3f) + 0.07f);
    const float kd = p.k * d;
    const glm::vec3 s = glm::abs(n);
    float line = std::max(contourLine(at.x, s.x, kd), contourLine(at.y, s.y, kd));
    if (s.z >= 0.15f) line = std::max(line, contourLine(at.z, s.z, kd));
    const float l = 0.9f * line;
    const float b = std::clamp(1.15f - d / 9000.0f, 0.35f, 1.0f);
    return glm::vec3(b * 0.13f, b * 0.95f, b * 0.72f) * l + glm::vec3((1.0f - l) * base);
}

const std::vector<uint8_t>& revealMask(MapCanvas& canvas, const MapUnit& unit) {
    MapCanvas::Reveal& r = canvas.reveals[unit.name];
    const size_t visited = unit.visited ? unit.visited->size() : 0;
    if (r.mesh == unit.mesh && r.visitedCount == visited && r.mask.size() == unit.mesh->triangles.size()) return r.mask;
    r.mesh = unit.mesh;
    r.visitedCount = visited;
    const std::vector<glm::vec3>& v = unit.mesh->positions;
    std::vector<uint8_t> near(v.size(), 0);
    constexpr float kRadius2 = kRevealRadius * kRevealRadius;
    for (size_t i = 0; i < v.size() && visited != 0; ++i)
        for (const glm::vec3& point : *unit.visited) {
            const glm::vec3 d = v[i] - point;
            if (glm::dot(d, d) <= kRadius2) {
                near[i] = 1;
                break;
            }
        }
    r.mask.assign(unit.mesh->triangles.size(), 0);
    for (size_t t = 0; t < r.mask.size(); ++t) {
        const std::array<uint32_t, 3>& tri = unit.mesh->triangles[t];
        for (uint32_t index : tri)
            if (index < near.size() && near[index]) r.mask[t] = 1;
    }
    return r.mask;
}

bool validTriangle(const MapMesh& mesh, const std::array<uint32_t, 3>& t) {
    return t[0] < mesh.positions.size() && t[1] < mesh.positions.size() && t[2] < mesh.positions.size();
}

} // namespace

void renderLevelMap(MapCanvas& canvas, int32_t width, int32_t height, const MapViewpoint& view,
                    const std::vector<MapUnit>& units, const std::vector<MapIcon>& icons) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 3; i < canvas.pixels.size(); i += 4) canvas.pixels[i] = 255;
    canvas.depth.assign(size_t(width) * size_t(height), 2.0f);
    const Projection p = makeProjection(view, width, height);

    for (const MapUnit& unit : units) {
        if (!unit.mesh) continue;
        const std::vector<uint8_t>& mask = revealMask(canvas, unit);
        const MapMesh& mesh = *unit.mesh;
        for (size_t t = 0; t < mesh.triangles.size(); ++t) {
            if (!mask[t] || !validTriangle(mesh, mesh.triangles[t])) continue;
            const glm::vec3 v0 = mesh.positions[mesh.triangles[t][0]] + unit.origin;
            const glm::vec3 v1 = mesh.positions[mesh.triangles[t][1]] + unit.origin;
            const glm::vec3 v2 = mesh.positions[mesh.triangles[t][2]] + unit.origin;
            const glm::vec3 cross = glm::cross(v1 - v0, v2 - v0);
            if (glm::dot(cross, cross) < 1e-12f) continue;
            const glm::vec3 n = glm::normalize(cross);
            drawTriangle(canvas, p, v0, v1, v2, false, [&](glm::vec3 at, glm::vec3& rgb) {
                rgb = mapShade(p, n, at);
                return true;
            });
        }
    }
    for (const MapIcon& icon : icons) {
        if (!icon.model) continue;
        const MapMesh& mesh = *icon.model;
        for (const std::array<uint32_t, 3>& t : mesh.triangles) {
            if (!validTriangle(mesh, t)) continue;
            glm::vec3 v[3];
            for (int i = 0; i < 3; ++i) v[i] = glm::vec3(icon.transform * glm::vec4(mesh.positions[t[size_t(i)]], 1.0f));
            const glm::vec3 cross = glm::cross(v[1] - v[0], v[2] - v[0]);
            if (glm::dot(cross, cross) < 1e-12f) continue;
            const float c = std::abs(glm::dot(glm::normalize(cross), glm::normalize(p.eye - v[0])));
            const float k = c * 0.45f + 0.35f + (1.0f - c) * (1.0f - c) * 0.5f;
            const glm::vec3 rgb = icon.colour * k;
            drawTriangle(canvas, p, v[0], v[1], v[2], true, [&](glm::vec3, glm::vec3& out) {
                out = rgb;
                return true;
            });
        }
    }
}

int32_t mapSide(int32_t windowSide) { return windowSide > 3 ? windowSide / 2 : 1; }

bool MapRenderMemory::due(const MapViewpoint& v, int32_t w, int32_t h) {
    if (v == view && w == width && h == height) return false;
    view = v;
    width = w;
    height = h;
    ++version;
    return true;
}

} // namespace qz::app
