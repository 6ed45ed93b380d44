#include "game/ai/NavMesh.h"

#include "support/ai/NavGrids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace qz::game::ai {
namespace {

using testkit::gridMesh;
using testkit::squarePolygon;

constexpr auto kAll = [](int, int) { return true; };

/// Two 100-unit squares side by side, sharing the edge x = 100.
NavMesh pair(bool secondClockwise = false) {
    NavMesh mesh;
    mesh.polygons = {squarePolygon(0, 0, 100, 100, 0), squarePolygon(100, 0, 200, 100, 0, secondClockwise)};
    mesh.polygons[0].neighbours[1] = 1;
    mesh.polygons[1].neighbours[secondClockwise ? 2 : 3] = 0;
    return mesh;
}

TEST(NavQueries, PolygonAt) {
    NavMesh mesh = pair(true);
    EXPECT_EQ(mesh.polygonAt({50, 50}, 0), 0);
    EXPECT_EQ(mesh.polygonAt({150, 50}, 100), 1);   // clockwise corners: the other side test
    EXPECT_EQ(mesh.polygonAt({100, 50}, 0), 0);     // on the shared edge: the lower index
    EXPECT_EQ(mesh.polygonAt({150, 50}, 260), -1);  // beyond the vertical tolerance
    EXPECT_EQ(mesh.polygonAt({250, 50}, 0), -1);

    // Stacked floors 300 apart: the vertically closest one, within 250.
    NavMesh stacked;
    stacked.polygons = {squarePolygon(0, 0, 100, 100, 300), squarePolygon(0, 0, 100, 100, 0)};
    EXPECT_EQ(stacked.polygonAt({50, 50}, 10), 1);
    EXPECT_EQ(stacked.polygonAt({50, 50}, 200), 0);
    EXPECT_EQ(stacked.polygonAt({50, 50}, 560), -1);

    // A sloped plane: height falls 1 per unit in x; a vertical normal uses
    // the plane point's height.
    NavMesh slope;
    slope.polygons = {squarePolygon(0, 0, 100, 100, 0)};
    slope.polygons[0].planeNormal = glm::normalize(glm::vec3(1, 0, 1));
    slope.polygons[0].planePoint = {0, 0, 0};
    EXPECT_NEAR(planeHeight(slope.polygons[0], {80, 10}), -80.0f, 1e-3f);
    EXPECT_EQ(slope.polygonAt({80, 10}, -60), 0);
    EXPECT_EQ(slope.polygonAt({80, 10}, 200), -1);
    slope.polygons[0].planeNormal = {1, 0, 0.0005f};
    EXPECT_EQ(planeHeight(slope.polygons[0], {80, 10}), 0.0f);
}

TEST(NavQueries, NearestPolygon) {
    NavMesh mesh = pair();
    EXPECT_EQ(mesh.nearestPolygon({150, 50}, 0, 0), 1);    // under the point
    EXPECT_EQ(mesh.nearestPolygon({230, 50}, 0, 40), 1);   // 30 from the right edge
    EXPECT_EQ(mesh.nearestPolygon({230, 50}, 0, 30), -1);  // not nearer than 30
    EXPECT_EQ(mesh.nearestPolygon({-20, 120}, 0, 40), 0);  // 20 * sqrt 2 from a corner
    EXPECT_EQ(mesh.nearestPolygon({230, 50}, 300, 40), -1); // too far below
    // Of two edges in reach, the nearer polygon wins.
    EXPECT_EQ(mesh.nearestPolygon({90, 130}, 0, 50), 0);
    EXPECT_EQ(mesh.nearestPolygon({115, 130}, 0, 50), 1);
}

TEST(NavPath, EndsOffTheMeshOrInOnePolygon) {
    NavMesh mesh = pair();
    EXPECT_TRUE(mesh.findPath(0, {50, 50, 0}, {500, 50, 0}).empty());
    EXPECT_TRUE(mesh.findPath(0, {50, 50, 400}, {150, 50, 0}).empty());
    // Start and goal in one polygon: the goal alone, walls or not.
    const auto same = mesh.findPath(0, {10, 10, 0}, {90, 90, 5});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].position, glm::vec3(90, 90, 5));
    EXPECT_EQ(same[0].link, -1);
}

TEST(NavPath, FunnelKeepsOnlyTheCorners) {
    // A straight corridor of five cells: only the goal.
    const NavMesh straight = gridMesh(5, 1, 100, kAll);
    const auto line = straight.findPath(0, {50, 50, 0}, {450, 60, 0});
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].position, glm::vec3(450, 60, 0));

    // An L: along y = 0..100 to x = 300, then up x = 200..300: the inner
    // corner (200, 100), then the goal.
    const NavMesh l = gridMesh(3, 3, 100, [](int i, int j) { return j == 0 || i == 2; });
    const auto path = l.findPath(0, {50, 50, 0}, {250, 250, 0});
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].position, glm::vec3(200, 100, 0));
    EXPECT_EQ(path[1].position, glm::vec3(250, 250, 0));
    // And back: the same corner.
    const auto back = l.findPath(0, {250, 250, 0}, {50, 50, 0});
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].position, glm::vec3(200, 100, 0));

    // The same L with clockwise polygons turns the same way.
    NavMesh cw = gridMesh(3, 3, 100, [](int i, int j) { return j == 0 || i == 2; });
    for (NavPolygon& p : cw.polygons) {
        std::reverse(p.vertices.begin(), p.vertices.end());
        // Edge k of the reversed list is edge 2 - k of the original (mod 4).
        const std::vector<int32_t> n = p.neighbours;
        for (size_t k = 0; k < 4; ++k) p.neighbours[k] = n[(6 - k) % 4];
        p.ccw = false;
    }
    const auto turned = cw.findPath(0, {50, 50, 0}, {250, 250, 0});
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_EQ(turned[0].position, glm::vec3(200, 100, 0));
}

/// Two floors, x 0..200 at height 0 and x 400..600 at height 150, joined by
/// one link from the lower floor's right edge to the upper floor's left edge.
NavMesh ledge(bool forward, bool backward, float costFactor) {
    NavMesh mesh = gridMesh(2, 1, 100, kAll);
    NavMesh upper = gridMesh(2, 1, 100, kAll);
    for (NavPolygon& p : upper.polygons) {
        for (glm::vec3& v : p.vertices) v += glm::vec3(400, 0, 150);
        p.planePoint += glm::vec3(400, 0, 150);
        p.boundsMin += glm::vec2(400, 0);
        p.boundsMax += glm::vec2(400, 0);
        for (int32_t& n : p.neighbours)
            if (n >= 0) n += 2;
        mesh.polygons.push_back(p);
    }
    NavLink link;
    link.edgeA = {glm::vec3(200, 0, 0), glm::vec3(200, 100, 0)};
    link.edgeB = {glm::vec3(400, 0, 150), glm::vec3(400, 100, 150)};
    link.fromPolygon = 1;
    link.toPolygon = 2;
    link.forward = forward;
    link.backward = backward;
    link.kind = 0x4;
    link.costFactor = costFactor;
    mesh.links = {NavLink{.kind = 0x4}, link}; // a link that joins nothing first
    mesh.links[0].fromPolygon = mesh.links[0].toPolygon = 0;
    return mesh;
}

TEST(NavPath, Links) {
    const NavMesh mesh = ledge(true, false, 2.0f);
    const glm::vec3 from{50, 30, 0}, to{550, 80, 150};
    EXPECT_TRUE(mesh.findPath(0, from, to).empty());     // no links with mask 0
    EXPECT_TRUE(mesh.findPath(0x3, from, to).empty());   // nor with another kind
    const auto path = mesh.findPath(0x6, from, to);
    ASSERT_EQ(path.size(), 2u);
    // The jump starts where the link's near edge is nearest to the entry
    // into its polygon (the edge midpoint (100, 50)), and lands opposite.
    EXPECT_EQ(path[0].position, glm::vec3(200, 50, 0));
    EXPECT_EQ(path[0].link, 1);
    EXPECT_FALSE(path[0].reverse);
    EXPECT_EQ(path[0].linkEnd, glm::vec3(400, 50, 150));
    EXPECT_EQ(path[1].position, to);
    EXPECT_EQ(path[1].link, -1);

    // Forward only: not usable from the upper side; backward only: usable
    // from there, reversed.
    EXPECT_TRUE(mesh.findPath(0x4, to, from).empty());
    const auto back = ledge(false, true, 2.0f).findPath(0x4, to, from);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].link, 1);
    EXPECT_TRUE(back[0].reverse);
    EXPECT_EQ(back[0].position, glm::vec3(400, 50, 150));
    EXPECT_EQ(back[0].linkEnd, glm::vec3(200, 50, 0));
    EXPECT_TRUE(ledge(false, true, 2.0f).findPath(0x4, from, to).empty());
}

TEST(NavPath, JumpCost) {
    const glm::vec3 from{50, 50, 0}, to{550, 50, 150};
    // Walk to (100, 50), on to the jump start (200, 50), the jump 250 long.
    const auto cost = [&](float factor) {
        const NavMesh mesh = ledge(true, false, factor);
        return searchCorridor(mesh, 0x4, 0, 3, from, to)->cost;
    };
    EXPECT_FLOAT_EQ(cost(0.0f), 50 + 100 + 0 + 100);
    EXPECT_FLOAT_EQ(cost(2.0f), 50 + 100 + 500 + 100);
    // A negative factor costs nothing rather than less than nothing.
    EXPECT_FLOAT_EQ(cost(-3.0f), cost(0.0f));
}

// On a maze every cell has one way in, so that the search's one entry point
// per polygon is the only one there is, and the A* estimate must not change
// the cost it finds.
TEST(NavPath, CostMatchesDijkstraOnRandomMazes) {
    std::mt19937 random(61);
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        const int w = 3 + int(random() % 14), h = 3 + int(random() % 14);
        const NavMesh mesh = testkit::mazeMesh(w, h, 100.0f + float(random() % 50), random, 0.2);
        const int goal = int(random() % mesh.polygons.size());
        const int start = int(random() % mesh.polygons.size());
        if (goal == start) continue;
        const glm::vec3 from = mesh.polygons[size_t(start)].planePoint + glm::vec3(10, -20, 0);
        const glm::vec3 to = mesh.polygons[size_t(goal)].planePoint;
        for (int mask : {0, 1, 7}) {
            const float reference = testkit::dijkstraCost(mesh, mask, start, goal, from);
            const std::optional<NavCorridor> corridor = searchCorridor(mesh, mask, start, goal, from, to);
            ASSERT_EQ(corridor.has_value(), std::isfinite(reference)) << round << " " << mask;
            if (!corridor) continue;
            EXPECT_NEAR(corridor->cost, reference, 1e-3f * reference) << round << " " << mask;
            EXPECT_FALSE(mesh.findPath(mask, from, to).empty());
            ++compared;
        }
    }
    EXPECT_GT(compared, 40);
}

} // namespace
} // namespace qz::game::ai
