#include "render/water/UnderwaterRays.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qz::render {
namespace {

using Image = std::array<uint8_t, 2500>;
using FloatImage = std::array<float, 2500>;

// A 6 x 6 grid of columns hanging from a surface at z = 0, lit from high
// above one corner, with an asymmetric set of cells.
UnderwaterRays sampleRays() {
    UnderwaterRays r;
    r.size = 6;
    for (int i = 0; i < 36; ++i) r.cells.push_back(uint8_t(i % 4 == 0 || i % 7 == 3 ? 0 : i));
    r.centre = {100.0f, -50.0f};
    r.surface = 0.0f;
    r.halfExtent = 2000.0f;
    r.rayLength = 1500.0f;
    r.light = {3000.0f, 2000.0f, 8000.0f};
    r.fadeLow = -6000.0f;
    r.fadeHigh = -4500.0f;
    r.bottomFade = 0.2f;
    r.surfaceFade = 0.3f;
    r.extinction = 1.0f / 30000.0f;
    r.time = 0.4f;
    for (int k = 0; k < 36; ++k) {
        const float start = -0.1f * float(k);
        r.phases.push_back({start, start + 2.0f + 0.3f * float(k)});
    }
    return r;
}

// Wave rows c60, c61, c62, c63 (the amplitudes are not used by the rays).
constexpr std::array<float, 16> kWaves{0.008f, 0.006f, 0.0f, 0.0f, 0.004f, -0.009f, 0.0f, 0.0f,
                                       0.5f,   1.0f,    0.0f, 0.0f, 40.0f,  10.0f,   0.0f, 0.0f};

// Deep under the grid, looking up at it.
Camera lookingUp() {
    Camera c;
    c.position = {200.0f, -300.0f, -4000.0f};
    c.yaw = 0.4f;
    c.pitch = 1.2f;
    c.fovDeg = 70.0f;
    c.zNear = 10.0f;
    c.zFar = 50000.0f;
    return c;
}

size_t nonZero(const Image& image) {
    return size_t(std::count_if(image.begin(), image.end(), [](uint8_t v) { return v != 0; }));
}

TEST(UnderwaterRays, DrawsNothingForMalformedRecordsOrAShallowCamera) {
    struct Case {
        const char* what;
        void (*change)(UnderwaterRays&, Camera&);
    };
    const Case cases[] = {
        {"grid of one point", [](UnderwaterRays& r, Camera&) {
             r.size = 1;
             r.cells = {1};
             r.phases.resize(1);
         }},
        {"no grid", [](UnderwaterRays& r, Camera&) { r.size = 0; }},
        {"negative grid size", [](UnderwaterRays& r, Camera&) { r.size = -4; }},
        {"one phase short", [](UnderwaterRays& r, Camera&) { r.phases.pop_back(); }},
        {"one phase too many", [](UnderwaterRays& r, Camera&) { r.phases.push_back({0.0f, 1.0f}); }},
        {"cell flags short", [](UnderwaterRays& r, Camera&) { r.cells.pop_back(); }},
        {"camera at fadeLow", [](UnderwaterRays& r, Camera& c) { c.position.z = r.fadeLow; }},
        {"camera below fadeLow", [](UnderwaterRays& r, Camera& c) { c.position.z = r.fadeLow - 1.0f; }},
        {"camera at fadeLow of a zero fade range", [](UnderwaterRays& r, Camera& c) {
             r.fadeHigh = r.fadeLow;
             c.position.z = r.fadeLow;
         }},
        {"fade range upside down", [](UnderwaterRays& r, Camera&) { r.fadeHigh = -8000.0f; }},
    };
    for (const Case& c : cases) {
        UnderwaterRays rays = sampleRays();
        Camera camera = lookingUp();
        c.change(rays, camera);
        Image out;
        out.fill(0xA5);
        EXPECT_FALSE(rays.rasterize(camera, kWaves, out, 1.5f)) << c.what;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0xA5; })) << c.what;
    }
}

TEST(UnderwaterRays, LookingStraightDownDrawsNothing) {
    const UnderwaterRays rays = sampleRays();
    // Between the tops and the bottoms of the columns, looking down at them.
    Camera camera = lookingUp();
    camera.position.z = -1000.0f;
    camera.pitch = -0.5235988f; // 30 degrees down: the rays are dimmer but there
    Image out;
    ASSERT_TRUE(rays.rasterize(camera, kWaves, out, 1.5f));
    EXPECT_GT(nonZero(out), 0u);
    camera.pitch = -1.5707964f;
    out.fill(0xA5);
    EXPECT_TRUE(rays.rasterize(camera, kWaves, out, 1.5f));
    EXPECT_EQ(nonZero(out), 0u);
}

TEST(UnderwaterRays, ColumnsFollowTheirLifeEnvelope) {
    // Every column at the same point of its life, as a fraction f of it.
    const auto render = [](float f, float span) {
        UnderwaterRays rays = sampleRays();
        for (glm::vec2& p : rays.phases) p = {rays.time - f * span, rays.time - f * span + span};
        Image out;
        out.fill(0xA5);
        EXPECT_TRUE(rays.rasterize(lookingUp(), kWaves, out, 1.5f));
        return out;
    };
    const Image peak = render(0.25f, 3.0f);
    ASSERT_GT(nonZero(peak), 100u);
    ASSERT_LT(*std::max_element(peak.begin(), peak.end()), 200) << "keep the peak unsaturated";
    struct Case {
        const char* what;
        float f;
        float span;
        float envelope;
    };
    const Case cases[] = {
        {"rising", 0.125f, 3.0f, 0.5f},
        {"falling", 0.375f, 3.0f, 0.5f},
        {"just past half its life", 0.52f, 3.0f, 0.0f},
        {"at the end of its life", 1.0f, 3.0f, 0.0f},
        {"long over", 4.0f, 3.0f, 0.0f},
        {"not yet begun", -0.1f, 3.0f, 0.0f},
        {"empty life span", 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const Image out = render(c.f, c.span);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], c.envelope * peak[i], 1.0) << c.what << ", pixel " << i;
    }
}

// ---------------------------------------------------------------------------
// Triangle accumulation

// Clip position of image point (px, py) at clip w (depth in the middle).
glm::vec4 clipAt(double px, double py, double w) {
    return glm::vec4(float((px / 50.0 * 2.0 - 1.0) * w), float((1.0 - py / 50.0 * 2.0) * w), 0.0f, float(w));
}

double cross2(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST(UnderwaterRays, TrianglesInterpolatePerspectiveCorrectly) {
    // Corners at image points a, b, c (clockwise with y down), w 1, 4, 2.
    const glm::dvec2 pa(5.0, 5.0), pb(45.0, 8.0), pc(12.0, 44.0);
    const double wa = 1.0, wb = 4.0, wc = 2.0;
    const RayVertex a{clipAt(pa.x, pa.y, wa), 1.0f};
    const RayVertex b{clipAt(pb.x, pb.y, wb), 0.0f};
    const RayVertex c{clipAt(pc.x, pc.y, wc), 0.5f};
    FloatImage image{};
    accumulateRayTriangle(image, a, b, c);
    const double area = cross2(pa, pb, pc);
    ASSERT_GT(area, 0.0);
    size_t inside = 0, unlikeAffine = 0;
    for (int row = 0; row < 50; ++row) {
        for (int col = 0; col < 50; ++col) {
            const glm::dvec2 p(col + 0.5, row + 0.5);
            const double la = cross2(pb, pc, p) / area, lb = cross2(pc, pa, p) / area, lc = cross2(pa, pb, p) / area;
            const float v = image[size_t(row * 50 + col)];
            if (std::min({la, lb, lc}) < -1e-6) {
                EXPECT_EQ(v, 0.0f) << col << ", " << row;
                continue;
            }
            if (std::min({la, lb, lc}) < 1e-6) continue; // on an edge
            const double ref = (la * 1.0 / wa + lc * 0.5 / wc) / (la / wa + lb / wb + lc / wc);
            EXPECT_NEAR(v, ref, 1e-5) << col << ", " << row;
            ++inside;
            unlikeAffine += std::abs(ref - (la * 1.0 + lc * 0.5)) > 0.02 ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 500u);
    EXPECT_GT(unlikeAffine, 100u);

    // Triangles add up; the other winding is not drawn.
    FloatImage twice = image;
    accumulateRayTriangle(twice, a, b, c);
    accumulateRayTriangle(twice, a, c, b);
    for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(twice[i], 2.0f * image[i]) << i;
}

TEST(UnderwaterRays, TrianglesAreClippedAtTheNearPlane) {
    // Constant intensity: every pixel the clipped polygon covers gets
    // exactly 0.7. Corner c lies behind the near plane z + w = 0.
    const glm::vec4 ca(10.0f, 40.0f, 0.0f, 50.0f), cb(40.0f, 10.0f, 0.0f, 50.0f), cc(-5.0f, -30.0f, -20.0f, 10.0f);
    FloatImage image{};
    accumulateRayTriangle(image, {ca, 0.7f}, {cb, 0.7f}, {cc, 0.7f});

    // The clipped quadrilateral a, b, cut(b, c), cut(c, a) in image space.
    const auto cut = [](glm::dvec4 p, glm::dvec4 q) {
        const double dp = p.z + p.w, dq = q.z + q.w;
        return p + (q - p) * (dp / (dp - dq));
    };
    const auto screen = [](glm::dvec4 v) {
        return glm::dvec2(50.0 * (v.x / v.w * 0.5 + 0.5), 50.0 * (0.5 - v.y / v.w * 0.5));
    };
    const std::array<glm::dvec2, 4> quad{screen(ca), screen(cb), screen(cut(cb, cc)), screen(cut(cc, ca))};
    // Inside the convex quadrilateral, whichever way it winds.
    const auto side = [&](glm::dvec2 p) {
        double lo = 1e30, hi = -1e30;
        for (size_t i = 0; i < 4; ++i) {
            const double e = cross2(quad[i], quad[(i + 1) % 4], p);
            lo = std::min(lo, e);
            hi = std::max(hi, e);
        }
        return std::pair(lo, hi);
    };
    const auto [minA, maxA] = side(quad[0] * 0.5 + quad[2] * 0.5);
    ASSERT_TRUE(minA > 0.0 || maxA < 0.0) << "the quadrilateral is convex";
    const bool positive = minA > 0.0;
    size_t covered = 0, secondHalf = 0;
    for (int row = 0; row < 50; ++row) {
        for (int col = 0; col < 50; ++col) {
            const glm::dvec2 p(col + 0.5, row + 0.5);
            const auto [lo, hi] = side(p);
            const double inside = positive ? lo : -hi;
            // Centres on an edge or on the diagonal shared by the two halves
            // are left out.
            if (std::abs(inside) < 1e-3 || std::abs(cross2(quad[0], quad[2], p)) < 1e-3) continue;
            const float v = image[size_t(row * 50 + col)];
            if (inside > 0.0) {
                EXPECT_NEAR(v, 0.7f, 1e-6f) << col << ", " << row;
                ++covered;
                secondHalf += (cross2(quad[0], quad[2], p) > 0.0) == (cross2(quad[0], quad[2], quad[3]) > 0.0);
            } else {
                EXPECT_EQ(v, 0.0f) << col << ", " << row;
            }
        }
    }
    EXPECT_GT(covered, 100u);
    EXPECT_GT(secondHalf, 20u) << "both halves of the quadrilateral are drawn";

    // Wholly behind the near plane: dropped.
    FloatImage behind{};
    const glm::vec4 shift(0.0f, 0.0f, -200.0f, 0.0f);
    accumulateRayTriangle(behind, {ca + shift, 0.7f}, {cb + shift, 0.7f}, {cc, 0.7f});
    EXPECT_TRUE(std::all_of(behind.begin(), behind.end(), [](float v) { return v == 0.0f; }));
}

// ---------------------------------------------------------------------------
// The whole image against a double-precision reference of the definition,
// for a view in which every corner lies in front of the camera.

Image referenceImage(const UnderwaterRays& r, const Camera& cam, const std::array<float, 16>& w, double aspect) {
    const glm::dvec3 eye(cam.position);
    const glm::dvec3 fwd(std::cos(double(cam.pitch)) * std::cos(double(cam.yaw)),
                         std::cos(double(cam.pitch)) * std::sin(double(cam.yaw)), std::sin(double(cam.pitch)));
    const glm::dmat4 vp = glm::perspectiveRH_NO(glm::radians(double(cam.fovDeg)), aspect, double(cam.zNear),
                                                double(cam.zFar)) *
                          glm::lookAtRH(eye, eye + fwd, glm::dvec3(0.0, 0.0, 1.0));
    const int n = r.size;
    const double fade = std::min(1.0, (eye.z - r.fadeLow) / (double(r.fadeHigh) - r.fadeLow));
    const double view = std::min(1.0, 1.0 + std::sin(double(cam.pitch)));
    const auto height = [&](double x, double y) {
        return r.surface - 100.0 * (1.0 - std::sin(x * w[0] + y * w[4] + w[8])) -
               75.0 * (1.0 - std::sin(x * w[1] + y * w[5] + w[9]));
    };
    struct Corner {
        glm::dvec4 clip;
        double value;
    };
    std::vector<Corner> corners(size_t(2 * n * n));
    for (int k = 0; k < n * n; ++k) {
        const double x = (2.0 * (k % n) / n - 1.0) * r.halfExtent + r.centre.x;
        const double y = (2.0 * (k / n) / n - 1.0) * r.halfExtent + r.centre.y;
        const glm::dvec2 ph(r.phases[size_t(k)]);
        const double f = (r.time - ph.x) / (ph.y - ph.x);
        const double env = f >= 0.0 && f <= 0.25 ? 4.0 * f : f > 0.25 && f <= 0.5 ? 2.0 - 4.0 * f : 0.0;
        const double m = height(x, y);
        const glm::dvec3 normal =
            glm::normalize(glm::dvec3(-(height(x + 2.0, y) - m) / 2.0, -(height(x, y + 2.0) - m) / 2.0, 1.0));
        const double steep = (1.0 - normal.z) * (1.0 - normal.z) * 0.99 + 0.01;
        const glm::dvec3 rest(x, y, r.surface), top(x, y, m), light(r.light);
        const double cosT = glm::dot(glm::normalize(rest - eye), glm::normalize(light - rest));
        const double lobe =
            std::min(1.0, 2.0 * std::clamp((4.5 * std::pow(0.4 * (cosT + 1.0), 5.0) + 0.8) * 0.07957747, 0.0, 1.0));
        const auto horizontal = [&](glm::dvec3 p) { return glm::length(glm::dvec2(p) - glm::dvec2(eye)); };
        const double strength = env * view * fade;
        const double topFade = std::exp(-glm::length(top - eye) * r.extinction * r.surfaceFade);
        corners[size_t(k)] = {vp * glm::dvec4(top, 1.0),
                              strength * std::min(1.0, 12.5 * horizontal(top)) * topFade * (lobe + steep) * 0.07};
        const glm::dvec3 bottom = top + glm::refract(glm::normalize(rest - light), normal, 0.8) * double(r.rayLength);
        const double bottomFade =
            std::exp(-(glm::length(bottom - eye) + r.surface - eye.z) * r.extinction * r.bottomFade);
        corners[size_t(k + n * n)] = {vp * glm::dvec4(bottom, 1.0),
                                      strength * std::min(1.0, 12.5 * horizontal(bottom)) * bottomFade * steep * 0.07};
    }
    std::array<double, 2500> acc{};
    const auto triangle = [&](int ia, int ib, int ic) {
        const Corner* t[3] = {&corners[size_t(ia)], &corners[size_t(ib)], &corners[size_t(ic)]};
        glm::dvec2 s[3];
        for (int j = 0; j < 3; ++j) {
            EXPECT_GT(t[j]->clip.z + t[j]->clip.w, 0.0) << "the reference view must not need clipping";
            s[j] = {50.0 * (t[j]->clip.x / t[j]->clip.w * 0.5 + 0.5), 50.0 * (0.5 - t[j]->clip.y / t[j]->clip.w * 0.5)};
        }
        const double area = cross2(s[0], s[1], s[2]);
        if (area <= 0.0) return;
        for (int row = 0; row < 50; ++row) {
            for (int col = 0; col < 50; ++col) {
                const glm::dvec2 p(col + 0.5, row + 0.5);
                const double l[3] = {cross2(s[1], s[2], p) / area, cross2(s[2], s[0], p) / area,
                                     cross2(s[0], s[1], p) / area};
                if (l[0] < 0.0 || l[1] < 0.0 || l[2] < 0.0) continue;
                double num = 0.0, den = 0.0;
                for (int j = 0; j < 3; ++j) {
                    num += l[j] * t[j]->value / t[j]->clip.w;
                    den += l[j] / t[j]->clip.w;
                }
                acc[size_t(row * 50 + col)] += num / den;
            }
        }
    };
    const int nn = n * n;
    for (int row = 0; row + 1 < n; ++row) {
        for (int col = 0; col + 1 < n; ++col) {
            if (r.cells[size_t(col * n + row)] == 0) continue;
            const int i = row * n + col, g = i + 1, f = i + n, h = f + 1;
            triangle(f, h, h + nn);
            triangle(f, h + nn, f + nn);
            triangle(i, f, f + nn);
            triangle(i, f + nn, i + nn);
            triangle(i, i + nn, g + nn);
            triangle(i, g + nn, g);
            triangle(g, h + nn, h);
            triangle(g, g + nn, h + nn);
        }
    }
    Image out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(std::lround(std::clamp(acc[i], 0.0, 1.0) * 255.0));
    return out;
}

TEST(UnderwaterRays, ImageMatchesReference) {
    const UnderwaterRays rays = sampleRays();
    struct Case {
        const char* what;
        Camera camera;
        float aspect;
    };
    Camera wide = lookingUp();
    wide.position = {-900.0f, 800.0f, -5000.0f};
    wide.yaw = -2.0f;
    wide.pitch = 1.35f;
    wide.fovDeg = 90.0f;
    const Case cases[] = {
        {"looking up from below", lookingUp(), 1.5f},
        {"wide and faded, from another side", wide, 16.0f / 9.0f},
    };
    for (const Case& c : cases) {
        Image out;
        ASSERT_TRUE(rays.rasterize(c.camera, kWaves, out, c.aspect)) << c.what;
        const Image ref = referenceImage(rays, c.camera, kWaves, c.aspect);
        EXPECT_GT(nonZero(ref), 200u) << c.what;
        EXPECT_GE(*std::max_element(ref.begin(), ref.end()), 5) << c.what;
        int sumOut = 0, sumRef = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i], ref[i], 1) << c.what << ", pixel " << i;
            sumOut += out[i];
            sumRef += ref[i];
        }
        // Rounding differences are rare and do not pile up.
        EXPECT_NEAR(sumOut, sumRef, 0.005 * sumRef) << c.what;
    }
}

} // namespace
} // namespace qz::render
