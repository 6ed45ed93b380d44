#include "app/frame/LevelMap.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qz::app {
namespace {

using dvec3 = glm::dvec3;

/// An independent reference in double precision: one ray from the eye
/// through every pixel centre, the nearest hit in front of the near plane
/// (view depth 20), and the map's shading at the hit point.
struct Reference {
    dvec3 eye, forward, right, up;
    double sx, sy;
    int w, h;

    Reference(const MapViewpoint& v, int width, int height) : w(width), h(height) {
        eye = dvec3(v.eye);
        forward = {std::cos(double(v.pitch)) * std::cos(double(v.yaw)),
                   std::cos(double(v.pitch)) * std::sin(double(v.yaw)), std::sin(double(v.pitch))};
        right = glm::normalize(glm::cross(forward, dvec3(0, 0, 1)));
        up = glm::cross(right, forward);
        sy = std::sqrt(3.0);
        sx = sy * double(height) / double(width);
    }

    dvec3 ray(int x, int y) const {
        const double nx = (x + 0.5) / w * 2.0 - 1.0, ny = 1.0 - (y + 0.5) / h * 2.0;
        return forward + right * (nx / sx) + up * (ny / sy); // forward share 1: t is the view depth
    }

    struct Hit {
        double depth;
        double minWeight; ///< distance of the hit from the triangle's edges, in barycentric weight
        dvec3 at, normal;
        int triangle;
    };

    static std::optional<Hit> intersect(dvec3 o, dvec3 d, dvec3 a, dvec3 b, dvec3 c) {
        const dvec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
        const double det = glm::dot(e1, p);
        if (std::abs(det) < 1e-12) return std::nullopt;
        const dvec3 s = o - a;
        const double u = glm::dot(s, p) / det;
        const dvec3 q = glm::cross(s, e1);
        const double v = glm::dot(d, q) / det;
        const double t = glm::dot(e2, q) / det;
        const double m = std::min({u, v, 1.0 - u - v});
        if (m < -1e-9) return std::nullopt;
        return Hit{t, m, o + d * t, glm::normalize(glm::cross(e1, e2)), -1};
    }

    static double line(double coordinate, double share, double kd) {
        if (share < 0.15) return 0.0;
        const double v = coordinate / 250.0;
        const double dist = std::abs(v - std::round(v)) * 250.0;
        return std::clamp(1.0 - (dist - std::max(7.0, 0.6 * kd)) / std::max(1.0, kd), 0.0, 1.0) *
               std::min(1.5 * share, 1.0);
    }

    glm::dvec3 shade(const Hit& hit) const {
        const dvec3 toEye = eye - hit.at;
        const double d = glm::length(toEye);
        const double c = std::abs(glm::dot(hit.normal, toEye / d));
        const double base = std::max(0.25, 1.0 - d / 30000.0) * (0.36 * std::pow(1.0 - c, 1.3) + 0.07);
        const double kd = 1.1547005 / h * d;
        const dvec3 s = glm::abs(hit.normal);
        double l = std::max(line(hit.at.x, s.x, kd), line(hit.at.y, s.y, kd));
        if (s.z >= 0.15) l = std::max(l, line(hit.at.z, s.z, kd));
        l *= 0.9;
        const double b = std::clamp(1.15 - d / 9000.0, 0.35, 1.0);
        return dvec3(b * 0.13, b * 0.95, b * 0.72) * l + dvec3((1.0 - l) * base);
    }
};

MapMesh testMesh() {
    MapMesh m;
    m.positions = {
        {-3000, -3000, 0}, {3000, -3000, 0}, {3000, 3000, 0}, {-3000, 3000, 0}, // floor at 0
        {-200, -900, -100}, {300, 700, -100}, {100, 0, 900},                     // a slanted wall through it
        {-1400, -300, 700}, {-1400, 300, 700}, {-1700, 0, 600},                  // crosses the near plane
    };
    m.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    return m;
}

const MapViewpoint kView{{-1500.0f, 0.0f, 800.0f}, 0.0f, -0.35f};

TEST(LevelMap, MatchesARayCastReferencePixelForPixel) {
    const MapMesh mesh = testMesh();
    const std::vector<glm::vec3> visited = {{0, 0, 0}, {-1500, 0, 0}};
    MapCanvas canvas;
    constexpr int W = 96, H = 60;
    renderLevelMap(canvas, W, H, kView, {{"u", &mesh, {0, 0, 0}, &visited}}, {});
    ASSERT_EQ(canvas.pixels.size(), size_t(W * H * 4));
    const Reference ref(kView, W, H);
    int covered = 0, checked = 0;
    std::array<int, 4> winners{};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const dvec3 d = ref.ray(x, y);
            std::optional<Reference::Hit> best, second;
            for (int t = 0; t < int(mesh.triangles.size()); ++t) {
                const auto& tri = mesh.triangles[size_t(t)];
                auto hit = Reference::intersect(ref.eye, d, dvec3(mesh.positions[tri[0]]),
                                                dvec3(mesh.positions[tri[1]]), dvec3(mesh.positions[tri[2]]));
                if (!hit || hit->depth < 20.0) continue;
                hit->triangle = t;
                if (!best || hit->depth < best->depth) {
                    second = best;
                    best = hit;
                } else if (!second || hit->depth < second->depth) {
                    second = hit;
                }
            }
            const uint8_t* px = &canvas.pixels[size_t(y * W + x) * 4];
            ASSERT_EQ(px[3], 255);
            // Pixel centres on an edge, on the near plane or where two
            // surfaces meet are left to rounding; every other pixel must agree.
            if (best && (best->minWeight < 1e-3 || std::abs(best->depth - 20.0) < 0.05)) continue;
            if (best && second && second->depth - best->depth < 0.5) continue;
            ++checked;
            const bool drawn = px[0] || px[1] || px[2];
            ASSERT_EQ(drawn, best.has_value()) << "pixel " << x << "," << y;
            if (!best) continue;
            ++covered;
            ++winners[size_t(best->triangle)];
            const dvec3 rgb = ref.shade(*best);
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(px[i], std::clamp(rgb[i], 0.0, 1.0) * 255.0 + 0.5, 1.5) << x << "," << y << " ch " << i;
        }
    EXPECT_GT(checked, W * H * 9 / 10);
    EXPECT_GT(covered, 1000);
    for (int t = 0; t < 4; ++t) EXPECT_GT(winners[size_t(t)], 10) << "triangle " << t << " shows somewhere";
}

TEST(LevelMap, RevealsWithin4000UnitsOfAVisitedPoint) {
    MapMesh mesh;
    mesh.positions = {{0, -300, 0}, {0, 300, 0}, {0, 0, 400}};
    mesh.triangles = {{0, 1, 2}};
    const MapViewpoint view{{-1000.0f, 0.0f, 100.0f}, 0.0f, 0.0f};
    struct Case {
        std::optional<glm::vec3> visited;
        bool shown;
    };
    // The vertex (0, 0, 400) is the nearest; the unit's origin does not move the test.
    const Case cases[] = {{glm::vec3(0, 0, 400 + 3999), true},
                          {glm::vec3(0, 0, 400 + 4001), false},
                          {glm::vec3(3999, 0, 400), true},
                          {std::nullopt, false}};
    for (const Case& c : cases) {
        std::vector<glm::vec3> visited;
        if (c.visited) visited.push_back(*c.visited);
        MapCanvas canvas;
        renderLevelMap(canvas, 32, 24, view, {{"u", &mesh, {0, 0, 0}, &visited}}, {});
        size_t lit = 0;
        for (size_t i = 0; i < canvas.pixels.size(); i += 4) lit += canvas.pixels[i + 1] != 0;
        EXPECT_EQ(lit > 0, c.shown) << (c.visited ? c.visited->z + c.visited->x : -1.0f);
    }
    // The mask is kept per unit and follows the visited points as they grow.
    std::vector<glm::vec3> visited = {{0, 0, 9000}};
    MapCanvas canvas;
    const MapUnit unit{"u", &mesh, {500, 0, 0}, &visited};
    renderLevelMap(canvas, 32, 24, view, {unit}, {});
    EXPECT_EQ(canvas.reveals["u"].mask, std::vector<uint8_t>{0});
    visited.push_back({0, 0, 0});
    renderLevelMap(canvas, 32, 24, view, {unit}, {});
    EXPECT_EQ(canvas.reveals["u"].mask, std::vector<uint8_t>{1});
    EXPECT_EQ(canvas.reveals["u"].visitedCount, 2u);
}

TEST(LevelMap, IconsAreFlatAndHiddenBehindNearerGeometry) {
    MapMesh wall;
    wall.positions = {{0, -100, -100}, {0, 100, -100}, {0, 0, 100}};
    wall.triangles = {{0, 1, 2}};
    const std::vector<glm::vec3> visited = {{0, 0, 0}};
    MapMesh icon;
    icon.positions = {{0, -400, -400}, {0, 400, -400}, {0, 0, 400}};
    icon.triangles = {{0, 1, 2}};
    const MapViewpoint view{{-1000.0f, 0.0f, 0.0f}, 0.0f, 0.0f};
    MapCanvas canvas;
    const glm::mat4 behind = glm::translate(glm::mat4(1.0f), glm::vec3(300, 0, 0));
    renderLevelMap(canvas, 40, 40, view, {{"u", &wall, {0, 0, 0}, &visited}},
                   {{&icon, behind, {1.0f, 0.0f, 0.0f}}});
    const uint8_t* centre = &canvas.pixels[size_t(20 * 40 + 20) * 4];
    EXPECT_LT(centre[0], 100) << "the wall hides the icon";
    EXPECT_GT(centre[1], 0);
    const uint8_t* edge = &canvas.pixels[size_t(20 * 40 + 24) * 4];
    // Flat shading from the first vertex: c = |N . (eye - v0)| / |eye - v0|.
    const auto flat = [](double c, double channel) {
        return int((c * 0.45 + 0.35 + (1 - c) * (1 - c) * 0.5) * channel * 255.0 + 0.5);
    };
    EXPECT_EQ(edge[0], flat(1300.0 / std::sqrt(1300.0 * 1300 + 2 * 400 * 400), 1.0)) << "beside the wall";
    EXPECT_EQ(edge[1], 0);
    EXPECT_EQ(edge[2], 0);
    const glm::mat4 front = glm::translate(glm::mat4(1.0f), glm::vec3(-300, 0, 0));
    renderLevelMap(canvas, 40, 40, view, {{"u", &wall, {0, 0, 0}, &visited}},
                   {{&icon, front, {0.5f, 0.5f, 1.0f}}});
    centre = &canvas.pixels[size_t(20 * 40 + 20) * 4];
    const double c = 700.0 / 900.0;
    EXPECT_EQ(centre[0], flat(c, 0.5));
    EXPECT_EQ(centre[2], flat(c, 1.0));
}

TEST(LevelMap, RendersOnlyWhenTheViewOrTheSizeChanges) {
    MapRenderMemory memory;
    EXPECT_EQ(memory.version, uint64_t(1) << 60);
    EXPECT_TRUE(memory.due(kView, 320, 180));
    EXPECT_EQ(memory.version, (uint64_t(1) << 60) + 1);
    EXPECT_FALSE(memory.due(kView, 320, 180));
    EXPECT_EQ(memory.version, (uint64_t(1) << 60) + 1) << "a still map keeps its image and version";
    MapViewpoint turned = kView;
    turned.yaw += 1e-6f;
    EXPECT_TRUE(memory.due(turned, 320, 180));
    EXPECT_TRUE(memory.due(turned, 321, 180));
    EXPECT_FALSE(memory.due(turned, 321, 180));
    EXPECT_EQ(memory.version, (uint64_t(1) << 60) + 3);
    EXPECT_EQ(mapSide(3), 1);
    EXPECT_EQ(mapSide(1), 1);
    EXPECT_EQ(mapSide(4), 2);
    EXPECT_EQ(mapSide(1281), 640);
}

TEST(LevelMap, AFloorAtAMultipleOf250ShowsAContourLine) {
    MapMesh floor;
    floor.positions = {{-5000, -5000, 500}, {5000, -5000, 500}, {5000, 5000, 500}, {-5000, 5000, 500}};
    floor.triangles = {{0, 1, 2}, {0, 2, 3}};
    MapMesh off = floor;
    for (glm::vec3& p : off.positions) p.z = 625.0f;
    const std::vector<glm::vec3> visited = {{-5000, -5000, 500}};
    const MapViewpoint view{{0.0f, 0.0f, 1500.0f}, 0.3f, -1.2f};
    MapCanvas a, b;
    renderLevelMap(a, 40, 30, view, {{"u", &floor, {0, 0, 0}, &visited}}, {});
    renderLevelMap(b, 40, 30, view, {{"u", &off, {0, 0, 0}, &visited}}, {});
    const uint8_t* on = &a.pixels[size_t(15 * 40 + 20) * 4];
    const uint8_t* between = &b.pixels[size_t(15 * 40 + 20) * 4];
    EXPECT_GT(on[1], on[0] + 50) << "the glowing green of a contour";
    EXPECT_EQ(between[0], between[1]) << "grey between the lines";
}

TEST(LevelMap, BadIndicesAndDegenerateTrianglesDrawNothing) {
    MapMesh mesh;
    mesh.positions = {{0, -300, 0}, {0, 300, 0}, {0, 300, 0}};
    mesh.triangles = {{0, 1, 2}, {0, 1, 7}};
    const std::vector<glm::vec3> visited = {{0, 0, 0}};
    MapCanvas canvas;
    renderLevelMap(canvas, 0, -5, kView, {{"u", &mesh, {0, 0, 0}, &visited}, {"none", nullptr, {}, nullptr}}, {});
    EXPECT_EQ(canvas.width, 1);
    EXPECT_EQ(canvas.pixels, (std::vector<uint8_t>{0, 0, 0, 255}));
}

} // namespace
} // namespace qz::app
