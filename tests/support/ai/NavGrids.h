#pragma once

// Nav meshes of square cells for the nav tests and benchmarks (header only,
// over the game/ai library), and a plain
// Dijkstra over the same polygon graph and costs as the path search.

#include "game/ai/NavMesh.h"

#include <glm/geometric.hpp>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <vector>

namespace qz::testkit {

/// A level square polygon from (x0, y0) to (x1, y1) at height z; corners
/// counter-clockwise from (x0, y0) unless `clockwise`. No neighbours.
inline game::ai::NavPolygon squarePolygon(float x0, float y0, float x1, float y1, float z, bool clockwise = false) {
    game::ai::NavPolygon p;
    p.planePoint = {(x0 + x1) / 2, (y0 + y1) / 2, z};
    p.planeNormal = {0, 0, 1};
    p.vertices = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    if (clockwise) std::reverse(p.vertices.begin(), p.vertices.end());
    p.neighbours.assign(4, -1);
    p.boundsMin = {x0, y0};
    p.boundsMax = {x1, y1};
    p.ccw = !clockwise;
    return p;
}

/// A w x h grid of `size` cells at height 0; cell (i, j) is polygon j x w +
/// i when `open(i, j)`, else it is left out. Edges 0 to 3 face -y, +x, +y, -x.
inline game::ai::NavMesh gridMesh(int w, int h, float size, const std::function<bool(int, int)>& open) {
    game::ai::NavMesh mesh;
    std::vector<int32_t> index(size_t(w * h), -1);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (open(i, j)) {
                index[size_t(j * w + i)] = int32_t(mesh.polygons.size());
                mesh.polygons.push_back(squarePolygon(i * size, j * size, (i + 1) * size, (j + 1) * size, 0.0f));
            }
    const auto at = [&](int i, int j) { return i < 0 || j < 0 || i >= w || j >= h ? -1 : index[size_t(j * w + i)]; };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (const int32_t p = at(i, j); p >= 0)
                mesh.polygons[size_t(p)].neighbours = {at(i, j - 1), at(i + 1, j), at(i, j + 1), at(i - 1, j)};
    return mesh;
}

/// A random maze on a w x h grid of `size` cells: a spanning tree of the
/// cells grown from cell 0 by a random walk, so that every cell is reached
/// by exactly one simple way. About `linkShare` of the tree's joins are
/// links (usable both ways, of kind 1, 2 or 4, cost factor 0 to 3, landing
/// on the far edge of the next cell) instead of shared edges.
template <class Random>
game::ai::NavMesh mazeMesh(int w, int h, float size, Random& random, double linkShare) {
    game::ai::NavMesh mesh = gridMesh(w, h, size, [](int, int) { return true; });
    for (game::ai::NavPolygon& p : mesh.polygons) p.neighbours.assign(4, -1);
    std::vector<bool> seen(size_t(w * h), false);
    std::vector<int> stack{0};
    seen[0] = true;
    const int di[4] = {0, 1, 0, -1}, dj[4] = {-1, 0, 1, 0};
    while (!stack.empty()) {
        const int c = stack.back();
        std::vector<int> ways;
        for (int e = 0; e < 4; ++e) {
            const int i = c % w + di[e], j = c / w + dj[e];
            if (i >= 0 && j >= 0 && i < w && j < h && !seen[size_t(j * w + i)]) ways.push_back(e);
        }
        if (ways.empty()) {
            stack.pop_back();
            continue;
        }
        const int e = ways[random() % ways.size()];
        const int n = (c / w + dj[e]) * w + c % w + di[e];
        seen[size_t(n)] = true;
        stack.push_back(n);
        game::ai::NavPolygon& a = mesh.polygons[size_t(c)];
        game::ai::NavPolygon& b = mesh.polygons[size_t(n)];
        if (double(random() % 1000) >= linkShare * 1000.0) {
            a.neighbours[size_t(e)] = n;
            b.neighbours[size_t((e + 2) % 4)] = c;
            continue;
        }
        game::ai::NavLink l;
        l.edgeA = {a.vertices[size_t(e)], a.vertices[size_t((e + 1) % 4)]};
        // The far edge of the next cell, in the same direction.
        const glm::vec3 shift = b.planePoint - a.planePoint;
        l.edgeB = {l.edgeA[0] + shift, l.edgeA[1] + shift};
        l.fromPolygon = c;
        l.toPolygon = n;
        l.forward = l.backward = true;
        l.kind = uint16_t(1u << (random() % 3));
        l.costFactor = float(random() % 4);
        mesh.links.push_back(l);
    }
    return mesh;
}

/// The cost that a plain Dijkstra finds to the goal polygon, with the path
/// search's relaxation (entry points at edge midpoints and link ends, the
/// same link rules) and no estimate; infinity when it is not reached.
inline float dijkstraCost(const game::ai::NavMesh& mesh, int linkMask, int start, int goal, glm::vec3 from) {
    const size_t n = mesh.polygons.size();
    std::vector<float> cost(n, std::numeric_limits<float>::infinity());
    std::vector<glm::vec3> entry(n);
    std::vector<bool> done(n, false);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    cost[size_t(start)] = 0;
    entry[size_t(start)] = from;
    open.push({0.0f, start});
    const auto relax = [&](int target, float c, glm::vec3 e) {
        if (c < cost[size_t(target)]) {
            cost[size_t(target)] = c;
            entry[size_t(target)] = e;
            open.push({c, target});
        }
    };
    while (!open.empty()) {
        const auto [g, c] = open.top();
        open.pop();
        if (done[size_t(c)]) continue;
        done[size_t(c)] = true;
        if (c == goal) break;
        const game::ai::NavPolygon& p = mesh.polygons[size_t(c)];
        for (size_t j = 0; j < p.vertices.size(); ++j) {
            if (p.neighbours[j] < 0) continue;
            const glm::vec3 m = (p.vertices[j] + p.vertices[(j + 1) % p.vertices.size()]) * 0.5f;
            relax(p.neighbours[j], g + glm::distance(m, entry[size_t(c)]), m);
        }
        if (linkMask == 0) continue;
        for (const game::ai::NavLink& l : mesh.links) {
            if ((l.kind & linkMask) == 0) continue;
            for (int side = 0; side < 2; ++side) {
                const bool forward = side == 0;
                if (forward ? !(l.forward && l.fromPolygon == c) : !(l.backward && l.toPolygon == c)) continue;
                const auto& src = forward ? l.edgeA : l.edgeB;
                const auto& dst = forward ? l.edgeB : l.edgeA;
                const glm::vec2 d(src[1] - src[0]);
                const float len = glm::dot(d, d);
                float t = len < 0.000001f ? 0.0f : glm::dot(glm::vec2(entry[size_t(c)] - src[0]), d) / len;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const glm::vec3 a = src[0] + (src[1] - src[0]) * t, b = dst[0] + (dst[1] - dst[0]) * t;
                relax(forward ? l.toPolygon : l.fromPolygon,
                      g + glm::distance(a, entry[size_t(c)]) + glm::distance(b, a) * std::max(0.0f, l.costFactor), b);
            }
        }
    }
    return cost[size_t(goal)];
}

} // namespace qz::testkit
