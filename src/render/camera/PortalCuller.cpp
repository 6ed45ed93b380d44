#include "render/camera/PortalCuller.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <limits>

namespace qz::render {
namespace {

bool isEmpty(const glm::vec4& r) { return r.z <= r.x || r.w <= r.y; }

bool insideGrownBox(const std::array<glm::vec3, 4>& corners, const glm::vec3& p, float grow) {
    glm::vec3 lo = corners[0], hi = corners[0];
    for (const glm::vec3& c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    lo -= glm::vec3(grow);
    hi += glm::vec3(grow);
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

/// The NDC box of the part of the quad in front of the near plane, as
/// (x0, y0, x1, y1); empty when nothing lies in front.
glm::vec4 projectQuad(const std::array<glm::vec3, 4>& corners, const glm::mat4& viewProj) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    glm::vec4 box(kInf, kInf, -kInf, -kInf);
    auto add = [&box](const glm::vec4& clip) {
        const float x = clip.x / clip.w, y = clip.y / clip.w;
        box = glm::vec4(std::min(box.x, x), std::min(box.y, y), std::max(box.z, x),
                        std::max(box.w, y));
    };
    std::array<glm::vec4, 4> clip;
    for (int i = 0; i < 4; ++i) clip[i] = viewProj * glm::vec4(corners[i], 1.0f);
    for (int i = 0; i < 4; ++i) {
        const glm::vec4& a = clip[i];
        const glm::vec4& b = clip[(i + 1) % 4];
        const float da = a.z + a.w, db = b.z + b.w;
        if (da >= 0.0f) add(a);
        if ((da >= 0.0f) != (db >= 0.0f)) add(a + (b - a) * (da / (da - db)));
    }
    return box;
}

} // namespace

glm::vec4 PortalCuller::visit(size_t cell, size_t depth, glm::vec2 lo, glm::vec2 hi) {
    if (cell >= rects.size() || cell >= cells.size()) return glm::vec4(1.0f, 1.0f, -1.0f, -1.0f);
    glm::vec4& rect = rects[cell];
    if (isEmpty(rect)) {
        rect = glm::vec4(lo, hi);
    } else if (hi.x > lo.x && hi.y > lo.y) {
        rect = glm::vec4(std::min(rect.x, lo.x), std::min(rect.y, lo.y), std::max(rect.z, hi.x),
                         std::max(rect.w, hi.y));
    }
    if (depth >= cells.size()) return rect;
    for (const Portal& portal : cells[cell].portals) {
        if (portal.neighbour >= cells.size()) continue;
        const bool behind = glm::dot(eye - portal.corners[0], portal.normal) <= 0.0f;
        if (depth == 0) {
            if (insideGrownBox(portal.corners, eye, margin)) {
                visit(portal.neighbour, 1, glm::vec2(-1.0f), glm::vec2(1.0f));
                continue;
            }
            if (behind) {
                if (insideGrownBox(portal.corners, eye, kBehindReach))
                    visit(portal.neighbour, 1, glm::vec2(-1.0f), glm::vec2(1.0f));
                continue;
            }
        } else if (behind) {
            continue;
        }
        visitThrough(portal, depth, lo, hi);
    }
    return rects[cell];
}

void PortalCuller::visitThrough(const Portal& portal, size_t depth, glm::vec2 lo, glm::vec2 hi) {
    const glm::vec4 box = projectQuad(portal.corners, viewProj);
    const float x0 = std::max({-1.0f, box.x, lo.x});
    const float x1 = std::min({1.0f, box.z, hi.x});
    if (x0 >= x1) return;
    const float y0 = std::max({-1.0f, box.y, lo.y});
    const float y1 = std::min({1.0f, box.w, hi.y});
    if (y0 >= y1) return;
    visit(portal.neighbour, depth + 1, glm::vec2(x0, y0), glm::vec2(x1, y1));
}

} // namespace qz::render
