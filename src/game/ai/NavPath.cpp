// Path search on a nav mesh: A* over the polygons and their links, then a
// funnel over each walked stretch.
#include "game/ai/NavMesh.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace qz::game::ai {
namespace {

constexpr float kStaleSlack = 0.001f;
constexpr float kGoalReached = 0.001f;
constexpr float kZeroLengthSquared = 0.000001f;
constexpr int32_t kAcrossEdge = -1;

/// The search's per-polygon records.
struct Search {
    explicit Search(size_t n)
        : cost(n, std::numeric_limits<float>::infinity()), predecessor(n, -1), arrival(n, kAcrossEdge), entry(n),
          linkStart(n, glm::vec3(0.0f)) {}
    std::vector<float> cost;
    std::vector<int32_t> predecessor;
    std::vector<int32_t> arrival;      ///< -1 across an edge, else 2 x link + (1 when backwards)
    std::vector<glm::vec3> entry;      ///< where the path enters the polygon
    std::vector<glm::vec3> linkStart;  ///< where the jump into it began
};

using OpenEntry = std::pair<float, int32_t>;
using OpenList = std::priority_queue<OpenEntry, std::vector<OpenEntry>, std::greater<>>;

/// The parameter of the point of (p0, p1) nearest to `point` in the plane.
float segmentParameter(glm::vec3 p0, glm::vec3 p1, glm::vec3 point) {
    const glm::vec2 d(p1.x - p0.x, p1.y - p0.y);
    const float lengthSquared = glm::dot(d, d);
    if (lengthSquared < kZeroLengthSquared) return 0.0f;
    const float t = glm::dot(glm::vec2(point) - glm::vec2(p0), d) / lengthSquared;
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

class PathSearch {
public:
    PathSearch(const NavMesh& mesh, int linkMask, glm::vec3 to) : mesh_(mesh), mask_(linkMask), to_(to), s_(mesh.polygons.size()) {}

    /// Runs A* from polygon `start` at `from`; true when `goal` was reached.
    bool run(int32_t start, int32_t goal, glm::vec3 from) {
        s_.cost[size_t(start)] = 0.0f;
        s_.entry[size_t(start)] = from;
        open_.push({glm::distance(to_, from), start});
        while (!open_.empty()) {
            const auto [f, c] = open_.top();
            open_.pop();
            if (c == goal) break;
            if (f > glm::distance(to_, s_.entry[size_t(c)]) + s_.cost[size_t(c)] + kStaleSlack) continue;
            expandEdges(c);
            if (mask_ != 0) expandLinks(c);
        }
        return s_.predecessor[size_t(goal)] >= 0;
    }

    const Search& records() const { return s_; }

private:
    void relax(int32_t c, int32_t target, float cost, glm::vec3 entry, glm::vec3 linkStart, int32_t arrival) {
        if (!(cost < s_.cost[size_t(target)])) return;
        s_.cost[size_t(target)] = cost;
        s_.predecessor[size_t(target)] = c;
        s_.entry[size_t(target)] = entry;
        s_.linkStart[size_t(target)] = linkStart;
        s_.arrival[size_t(target)] = arrival;
        open_.push({cost + glm::distance(to_, entry), target});
    }

    void expandEdges(int32_t c) {
        const NavPolygon& p = mesh_.polygons[size_t(c)];
        const size_t n = p.vertices.size();
        for (size_t j = 0; j < n && j < p.neighbours.size(); ++j) {
            const int32_t next = p.neighbours[j];
            if (next < 0) continue;
            const glm::vec3 m = (p.vertices[j] + p.vertices[(j + 1) % n]) * 0.5f;
            relax(c, next, s_.cost[size_t(c)] + glm::distance(m, s_.entry[size_t(c)]), m, glm::vec3(0.0f), kAcrossEdge);
        }
    }

    void tryLink(int32_t c, size_t index, const std::array<glm::vec3, 2>& source,
                 const std::array<glm::vec3, 2>& destination, int32_t target, bool backwards) {
        const glm::vec3 at = s_.entry[size_t(c)];
        const float t = segmentParameter(source[0], source[1], at);
        const glm::vec3 a = source[0] + (source[1] - source[0]) * t;
        const glm::vec3 b = destination[0] + (destination[1] - destination[0]) * t;
        // A negative factor (or NaN) would let costs fall for ever round a
        // loop of links: the jump then costs nothing.
        const float factor = std::max(0.0f, mesh_.links[index].costFactor);
        const float cost = s_.cost[size_t(c)] + glm::distance(a, at) + glm::distance(b, a) * factor;
        relax(c, target, cost, b, a, int32_t(2 * index + (backwards ? 1 : 0)));
    }

    void expandLinks(int32_t c) {
        for (size_t i = 0; i < mesh_.links.size(); ++i) {
            const NavLink& l = mesh_.links[i];
            if ((l.kind & mask_) == 0) continue;
            if (l.forward && l.fromPolygon == c) tryLink(c, i, l.edgeA, l.edgeB, l.toPolygon, false);
            if (l.backward && l.toPolygon == c) tryLink(c, i, l.edgeB, l.edgeA, l.fromPolygon, true);
        }
    }

    const NavMesh& mesh_;
    int mask_;
    glm::vec3 to_;
    Search s_;
    OpenList open_;
};

float area(glm::vec3 p, glm::vec3 q, glm::vec3 r) { return (r.y - p.y) * (q.x - p.x) - (r.x - p.x) * (q.y - p.y); }

bool sameXy(glm::vec3 a, glm::vec3 b) { return a.x == b.x && a.y == b.y; }

/// The portals between the polygons of a run, from S to E.
std::vector<std::pair<glm::vec3, glm::vec3>> portalsOf(const NavMesh& mesh, const std::vector<int32_t>& run,
                                                       glm::vec3 start, glm::vec3 end) {
    std::vector<std::pair<glm::vec3, glm::vec3>> portals{{start, start}};
    for (size_t i = 1; i < run.size(); ++i) {
        const NavPolygon& p = mesh.polygons[size_t(run[i - 1])];
        const size_t n = p.vertices.size();
        for (size_t j = 0; j < n && j < p.neighbours.size(); ++j) {
            if (p.neighbours[j] != run[i]) continue;
            const glm::vec3 a = p.vertices[j], b = p.vertices[(j + 1) % n];
            portals.push_back(p.ccw ? std::pair{b, a} : std::pair{a, b});
            break;
        }
    }
    portals.emplace_back(end, end);
    return portals;
}

/// Appends the straightened run: its corners, then `end`.
void straighten(const NavMesh& mesh, const std::vector<int32_t>& run, glm::vec3 start, glm::vec3 end,
                std::vector<NavPathPoint>& out) {
    const auto portals = portalsOf(mesh, run, start, end);
    glm::vec3 apex = start, left = start, right = start;
    size_t leftIndex = 0, rightIndex = 0;
    bool cornered = false;
    glm::vec3 lastCorner(0.0f);
    const auto corner = [&](glm::vec3 point, size_t index) {
        out.push_back({point});
        cornered = true;
        lastCorner = point;
        apex = left = right = point;
        leftIndex = rightIndex = index;
    };
    for (size_t i = 1; i < portals.size(); ++i) {
        const auto [l, r] = portals[i];
        if (area(apex, right, r) >= 0.0f) {
            if (sameXy(apex, right) || area(apex, left, r) < 0.0f) {
                right = r;
                rightIndex = i;
            } else {
                corner(left, leftIndex);
                i = leftIndex;
                continue;
            }
        }
        if (area(apex, left, l) <= 0.0f) {
            if (sameXy(apex, left) || area(apex, right, l) > 0.0f) {
                left = l;
                leftIndex = i;
            } else {
                corner(right, rightIndex);
                i = rightIndex;
                continue;
            }
        }
    }
    if (!cornered || glm::distance(lastCorner, end) > kGoalReached) out.push_back({end});
}

} // namespace

std::optional<NavCorridor> searchCorridor(const NavMesh& mesh, int linkMask, int start, int goal, glm::vec3 from,
                                          glm::vec3 to) {
    PathSearch search(mesh, linkMask, to);
    if (!search.run(start, goal, from)) return std::nullopt;
    const Search& r = search.records();
    NavCorridor corridor;
    corridor.cost = r.cost[size_t(goal)];
    for (int32_t p = goal; p >= 0 && corridor.polygons.size() < mesh.polygons.size(); p = r.predecessor[size_t(p)]) {
        corridor.polygons.push_back(p);
        corridor.arrivals.push_back(r.arrival[size_t(p)]);
        corridor.entries.push_back(r.entry[size_t(p)]);
        corridor.linkStarts.push_back(r.linkStart[size_t(p)]);
        if (p == start) break;
    }
    std::reverse(corridor.polygons.begin(), corridor.polygons.end());
    std::reverse(corridor.arrivals.begin(), corridor.arrivals.end());
    std::reverse(corridor.entries.begin(), corridor.entries.end());
    std::reverse(corridor.linkStarts.begin(), corridor.linkStarts.end());
    return corridor;
}

std::vector<NavPathPoint> NavMesh::findPath(int linkMask, glm::vec3 from, glm::vec3 to) const {
    const int s = polygonAt(glm::vec2(from), from.z);
    const int g = polygonAt(glm::vec2(to), to.z);
    if (s < 0 || g < 0) return {};
    if (s == g) return {NavPathPoint{to}};
    const std::optional<NavCorridor> corridor = searchCorridor(*this, linkMask, s, g, from, to);
    if (!corridor) return {};

    std::vector<NavPathPoint> path;
    std::vector<int32_t> run{corridor->polygons.front()};
    glm::vec3 runStart = from;
    for (size_t i = 1; i < corridor->polygons.size(); ++i) {
        const int32_t p = corridor->polygons[i];
        const int32_t arrival = corridor->arrivals[i];
        if (arrival == kAcrossEdge) {
            run.push_back(p);
            continue;
        }
        straighten(*this, run, runStart, corridor->linkStarts[i], path);
        NavPathPoint& jump = path.back();
        jump.link = arrival / 2;
        jump.reverse = (arrival % 2) != 0;
        jump.linkEnd = corridor->entries[i];
        run = {p};
        runStart = corridor->entries[i];
    }
    straighten(*this, run, runStart, to, path);
    return path;
}

} // namespace qz::game::ai
