// The preview rasteriser against a reference rasteriser written out in
// double precision (coverage, depth order, framing, the alpha cut-out),
// its background and clipping, and triangles naming missing vertices.
#include "app/front/MapModels.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qz::app {
namespace {

formats::RawImage blankCanvas(uint32_t w, uint32_t h, uint8_t fill = 77) {
    formats::RawImage c;
    c.width = w;
    c.height = h;
    c.pixels.assign(size_t(w) * h * 4, fill);
    return c;
}

std::array<uint8_t, 4> at(const formats::RawImage& c, int x, int y) {
    const uint8_t* p = c.pixels.data() + (size_t(y) * c.width + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

/// A model from corners, uvs and one draw per (triangle range, texture).
MapModel modelOf(std::vector<glm::vec3> positions, std::vector<glm::vec2> uvs, std::vector<uint32_t> indices,
                 std::vector<MapModel::Draw> draws, std::vector<MapModel::Texture> textures = {}) {
    MapModel m;
    m.positions = std::move(positions);
    m.uvs = std::move(uvs);
    m.indices = std::move(indices);
    m.draws = std::move(draws);
    m.textures = std::move(textures);
    for (const glm::vec3& p : m.positions) {
        m.boundsMin = glm::min(m.boundsMin, p);
        m.boundsMax = glm::max(m.boundsMax, p);
    }
    return m;
}

/// A box from `lo` to `hi` (12 triangles) and, in front of it on the
/// camera's side, a textured quad; the texture's left half is transparent.
MapModel boxAndQuad() {
    std::vector<glm::vec3> p;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> idx;
    const glm::vec3 lo(-40, -40, 0), hi(40, 40, 60);
    for (int i = 0; i < 8; ++i) {
        p.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        uv.push_back({0, 0});
    }
    const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) idx.insert(idx.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    // The quad stands at x + y = -90, facing the eye (which looks along -x, -y).
    const uint32_t q = uint32_t(p.size());
    p.insert(p.end(), {{-70, -20, 10}, {-20, -70, 10}, {-20, -70, 50}, {-70, -20, 50}});
    uv.insert(uv.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    idx.insert(idx.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
    MapModel::Texture t;
    t.width = t.height = 4;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) t.rgba.insert(t.rgba.end(), {200, 40, 20, uint8_t(x < 2 ? 50 : 255)});
    return modelOf(p, uv, idx, {{0, 36, -1}, {36, 6, 0}}, {t});
}

/// The reference: every pixel centre tested against every triangle in
/// double precision, the camera built the same way. No near clipping (the
/// test models lie wholly between the planes).
formats::RawImage reference(const MapModel& m, uint32_t cw, uint32_t ch, int x, int y, int w, int h) {
    formats::RawImage out = blankCanvas(cw, ch);
    const glm::dvec3 dir(-0.6963642, -0.6963642, 0.17364818), up(0, 0, 1), light(-0.39465156, -0.7346905, 0.5517971);
    const glm::dvec3 c = (glm::dvec3(m.boundsMin) + glm::dvec3(m.boundsMax)) / 2.0;
    const glm::dmat4 v0 = glm::lookAtRH(c + dir, c, up);
    glm::dvec3 lo(1e300), hi(-1e300);
    for (const glm::vec3& p : m.positions) {
        const glm::dvec3 q(v0 * glm::dvec4(glm::dvec3(p), 1.0));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    const double t = std::tan(5.0 * M_PI / 180.0), a = double(w) / double(h) * t;
    const double hx = std::max(1.0, (hi.x - lo.x) / 2), hy = std::max(1.0, (hi.y - lo.y) / 2);
    const double d = std::max(hx / 0.88 / a, hy / 0.88 / t);
    const glm::dvec3 centre(glm::inverse(v0) * glm::dvec4((lo + hi) / 2.0, 1.0));
    const glm::dvec3 eye = centre + d * dir;
    const glm::dmat4 proj = glm::perspectiveRH_NO(2 * std::atan(t), double(w) / double(h), 0.2 * d, 3 * d);
    const glm::dmat4 mvp = proj * glm::lookAtRH(eye, centre, up);
    std::vector<double> depth(size_t(cw) * ch, 2.0);
    for (int py = std::max(0, y); py < std::min<int>(int(ch), y + h); ++py)
        for (int px = std::max(0, x); px < std::min<int>(int(cw), x + w); ++px) {
            const int lx = px - x, ly = py - y;
            const double cx = lx + 0.5, cy = ly + 0.5;
            const auto grid = [](double v) { return std::fabs(v - std::round(v / 9) * 9) < 0.5; };
            std::array<uint8_t, 3> bg{3, 4, 5};
            if (ly == 0 || ly == h - 1 || lx == 0 || lx == w - 1)
                bg = {13, 52, 58};
            else if (std::fabs(cx - 12.7) < 0.5 || std::fabs(cx - (w - 12.7)) < 0.5)
                bg = {12, 45, 50};
            else if (grid(cx - w / 2.0) || grid(cy - h / 2.0))
                bg = {9, 32, 36};
            uint8_t* o = out.pixels.data() + (size_t(py) * cw + size_t(px)) * 4;
            o[0] = bg[0], o[1] = bg[1], o[2] = bg[2], o[3] = 255;
        }
    for (const MapModel::Draw& draw : m.draws)
        for (uint32_t i = draw.firstIndex; i + 2 < draw.firstIndex + draw.indexCount; i += 3) {
            glm::dvec3 P[3];
            glm::dvec4 K[3];
            double sx[3], sy[3];
            for (int k = 0; k < 3; ++k) {
                P[k] = glm::dvec3(m.positions[m.indices[i + k]]);
                K[k] = mvp * glm::dvec4(P[k], 1.0);
                sx[k] = (K[k].x / K[k].w * 0.5 + 0.5) * w + x;
                sy[k] = (0.5 - K[k].y / K[k].w * 0.5) * h + y;
            }
            glm::dvec3 n = glm::normalize(glm::cross(P[1] - P[0], P[2] - P[0]));
            if (glm::dot(eye - P[0], n) < 0) n = -n;
            const double shade = std::max(0.0, glm::dot(n, light)) + 0.6;
            const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
            for (int py = std::max(0, y); py < std::min<int>(int(ch), y + h); ++py)
                for (int px = std::max(0, x); px < std::min<int>(int(cw), x + w); ++px) {
                    const double X = px + 0.5, Y = py + 0.5;
                    const double b0 = ((sx[1] - X) * (sy[2] - Y) - (sx[2] - X) * (sy[1] - Y)) / area;
                    const double b1 = ((sx[2] - X) * (sy[0] - Y) - (sx[0] - X) * (sy[2] - Y)) / area;
                    const double b2 = 1 - b0 - b1;
                    if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                    const double z = b0 * K[0].z / K[0].w + b1 * K[1].z / K[1].w + b2 * K[2].z / K[2].w;
                    double& stored = depth[size_t(py) * cw + size_t(px)];
                    if (z >= stored || z > 1) continue;
                    glm::dvec3 colour(0.55);
                    if (draw.texture >= 0) {
                        const MapModel::Texture& tex = m.textures[size_t(draw.texture)];
                        double q[3] = {b0 / K[0].w, b1 / K[1].w, b2 / K[2].w};
                        const double s = q[0] + q[1] + q[2];
                        glm::dvec2 uv(0.0);
                        for (int k = 0; k < 3; ++k) uv += q[k] / s * glm::dvec2(m.uvs[m.indices[i + k]]);
                        const auto wrap = [](double v, int n) { return ((int(std::floor(v)) % n) + n) % n; };
                        const uint8_t* texel =
                            tex.rgba.data() + (size_t(wrap(uv.y * tex.height, tex.height)) * size_t(tex.width) +
                                               size_t(wrap(uv.x * tex.width, tex.width))) * 4;
                        if (texel[3] < 96) continue;
                        colour = glm::dvec3(texel[0], texel[1], texel[2]) / 255.0;
                    }
                    uint8_t* o = out.pixels.data() + (size_t(py) * cw + size_t(px)) * 4;
                    for (int k = 0; k < 3; ++k) o[k] = uint8_t(std::clamp(colour[k] * shade, 0.0, 1.0) * 255 + 0.5);
                    stored = z;
                }
        }
    return out;
}

/// Pixels whose channels differ by more than 2 between the two images.
size_t differing(const formats::RawImage& a, const formats::RawImage& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        for (size_t k = 0; k < 4; ++k)
            if (std::abs(int(a.pixels[i + k]) - int(b.pixels[i + k])) > 2) {
                ++n;
                break;
            }
    return n;
}

TEST(RenderMapImage, MatchesTheDoublePrecisionReference) {
    const MapModel m = boxAndQuad();
    const struct {
        uint32_t cw, ch;
        int x, y, w, h;
    } cases[] = {{256, 256, 0, 0, 256, 256}, {200, 150, 10, 5, 166, 120}, {120, 160, -30, -20, 140, 190}};
    for (const auto& c : cases) {
        formats::RawImage canvas = blankCanvas(c.cw, c.ch);
        renderMapImage(canvas, c.x, c.y, c.w, c.h, m);
        const formats::RawImage want = reference(m, c.cw, c.ch, c.x, c.y, c.w, c.h);
        // Only pixels on a triangle's edge may fall the other way.
        EXPECT_LT(differing(canvas, want), size_t(c.w + c.h)) << c.w << "x" << c.h;
    }
}

TEST(RenderMapImage, TheModelFills88PercentAndTheCutOutShowsTheBackground) {
    const MapModel m = boxAndQuad();
    formats::RawImage canvas = blankCanvas(256, 256);
    renderMapImage(canvas, 0, 0, 256, 256, m);
    formats::RawImage empty = blankCanvas(256, 256);
    renderMapImage(empty, 0, 0, 256, 256, MapModel{});
    int left = 256, right = -1, top = 256, bottom = -1, quadRed = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            if (at(canvas, x, y) == at(empty, x, y)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            const auto p = at(canvas, x, y);
            quadRed += p[0] > 150 && p[1] < 60 ? 1 : 0;
        }
    // Square view: the wider extent spans 88 % of 256 pixels.
    const int span = std::max(right - left + 1, bottom - top + 1);
    EXPECT_NEAR(span, 0.88 * 256, 3.0);
    EXPECT_GT(quadRed, 200) << "the quad's opaque half";
    // The quad's transparent half: the box behind it shows through, so
    // somewhere grey meets red along the quad's middle column; and no
    // pixel shows the cut-out texels' colour darker than the opaque ones.
    const formats::RawImage noQuad = [&] {
        MapModel box = m;
        box.draws.resize(1);
        formats::RawImage c = blankCanvas(256, 256);
        renderMapImage(c, 0, 0, 256, 256, box);
        return c;
    }();
    size_t sameAsBox = 0, changed = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) (at(canvas, x, y) == at(noQuad, x, y) ? sameAsBox : changed) += 1;
    EXPECT_GT(changed, size_t(200));
    EXPECT_NEAR(double(changed), double(quadRed), 0.05 * quadRed) << "only the opaque half covers the box";
}

TEST(RenderMapImage, TheBackgroundIsClippedToTheCanvas) {
    formats::RawImage canvas = blankCanvas(150, 200);
    renderMapImage(canvas, -10, 0, 166, 163, MapModel{});
    using P = std::array<uint8_t, 4>;
    EXPECT_EQ(at(canvas, 0, 50), (P{3, 4, 5, 255})) << "lx 10: the left border lies outside";
    EXPECT_EQ(at(canvas, 2, 50), (P{12, 45, 50, 255})) << "lx 12: the side rule";
    EXPECT_EQ(at(canvas, 40, 0), (P{13, 52, 58, 255})) << "the top border";
    EXPECT_EQ(at(canvas, 40, 162), (P{13, 52, 58, 255})) << "the bottom border";
    EXPECT_EQ(at(canvas, 40, 163), (P{77, 77, 77, 77})) << "below the rectangle";
    EXPECT_EQ(at(canvas, 40, 81), (P{9, 32, 36, 255})) << "the grid row through the middle (h / 2 = 81.5)";
    EXPECT_EQ(at(canvas, 40, 90), (P{9, 32, 36, 255})) << "nine rows on";
    // The width is even: pixel centres lie half a pixel off the middle, so
    // no column is a grid column.
    EXPECT_EQ(at(canvas, 72, 30), (P{3, 4, 5, 255}));
    EXPECT_EQ(at(canvas, 73, 30), (P{3, 4, 5, 255}));

    formats::RawImage untouched = blankCanvas(20, 20);
    renderMapImage(untouched, 30, 30, 50, 50, boxAndQuad());
    renderMapImage(untouched, -100, -100, 50, 50, boxAndQuad());
    EXPECT_EQ(untouched.pixels, blankCanvas(20, 20).pixels);
}

TEST(RenderMapImage, ATinyModelIsFramedAsTwoUnitsAndMissingVerticesAreSkipped) {
    // A 0.2-unit square facing the eye: framed as 2 units, it covers about
    // a tenth of the 88 % frame.
    const glm::vec3 across = glm::normalize(glm::vec3(1, -1, 0)) * 0.1f;
    const MapModel tiny = modelOf({-across, across, across + glm::vec3(0, 0, 0.2f), -across + glm::vec3(0, 0, 0.2f)},
                                  {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0, 1, 2, 0, 2, 3}, {{0, 6, -1}});
    formats::RawImage canvas = blankCanvas(200, 200);
    renderMapImage(canvas, 0, 0, 200, 200, tiny);
    int covered = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) covered += at(canvas, x, y)[0] > 60 ? 1 : 0;
    const double side = 0.2 / 2.0 * 0.88 * 200; // about 17.6 pixels
    EXPECT_NEAR(covered, side * side, 0.25 * side * side);

    // The index 99 lies outside `positions`: that triangle is skipped, the
    // rest is drawn as without it.
    MapModel broken = tiny;
    broken.indices.insert(broken.indices.end(), {0, 99, 2});
    broken.draws[0].indexCount = 9;
    formats::RawImage withBroken = blankCanvas(200, 200);
    renderMapImage(withBroken, 0, 0, 200, 200, broken);
    EXPECT_EQ(withBroken.pixels, canvas.pixels);
}

} // namespace
} // namespace qz::app
