#include "game/ai/NavAssembly.h"

#include <gtest/gtest.h>

namespace qz::game::ai {
namespace {

/// A unit-space square layer polygon (corners counter-clockwise).
NavPolygonRecord square(float x0, float y0, float size, std::vector<int32_t> neighbours = {-1, -1, -1, -1}) {
    NavPolygonRecord p;
    p.vector0 = {x0 + size / 2, y0 + size / 2, 0};
    p.vector12 = {0, 0, 1};
    p.vertices = {{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}};
    p.neighbours = std::move(neighbours);
    return p;
}

NavLayer layer(uint32_t id, float radius, std::vector<NavPolygonRecord> polys) {
    NavLayer l;
    l.id = id;
    l.value20 = radius;
    l.polys = std::move(polys);
    return l;
}

NavLinkRecord link(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, float attach) {
    NavLinkRecord r;
    r.corners = {a, b, c, d};
    r.anyFlag = 1;
    r.bothFlag = 0;
    r.mask = 0x5;
    r.params = {attach, 11, 22, 1.5f};
    return r;
}

TEST(NavAssembly, NothingKnownGivesNothing) {
    UnitOrigins origins;
    EXPECT_TRUE(assembleCoverPoints({}, origins).empty());
    EXPECT_TRUE(assembleNavMeshes({}, {}, origins).empty());
}

TEST(NavAssembly, CoverPointsMoveByTheirUnitsOrigins) {
    formats::PlannerPoint p;
    p.transform = glm::mat4(1.0f);
    p.transform[1] = {0, -1, 0, 0};
    p.transform[3] = {10, 20, 30, 1};
    p.value68 = 0.5f;
    p.value72 = 40;
    p.value76 = 120;
    p.byte64 = 0xFE;
    p.value80 = 2;
    const CoverPoint c = coverPointOf(p);
    EXPECT_EQ(c.position(), glm::vec3(10, 20, 30));
    EXPECT_EQ(c.arcHalfAngle, 0.5f);
    EXPECT_EQ(c.depthOffset, 40.0f);
    EXPECT_EQ(c.height, 120.0f);
    EXPECT_EQ(c.action, -2);
    EXPECT_EQ(c.flags, 2u);

    CoverSets sets{{"b_unit", {{c}, {c, c}}}, {"a_unit", {{c}}}};
    UnitOrigins origins{{"b_unit", {1000, 0, 0}}};
    const std::vector<CoverPoint> points = assembleCoverPoints(sets, origins);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].position(), glm::vec3(10, 20, 30));   // a_unit first, at the origin it was given
    EXPECT_EQ(points[1].position(), glm::vec3(1010, 20, 30));
    EXPECT_EQ(points[1].transform[1], glm::vec4(0, -1, 0, 0)); // the rest unchanged
    EXPECT_EQ(points[3].flags, 2u);
    EXPECT_EQ(origins.at("a_unit"), glm::vec3(0.0f));
}

TEST(NavAssembly, UnitsMergeByLayerId) {
    NavSets sets;
    sets["a"] = {layer(1, 100, {square(0, 0, 100, {-1, 1, -1, -1}), square(100, 0, 100, {-1, -1, -1, 0})}),
                 layer(2, 40, {square(0, 0, 50)})};
    // The second unit's list is short of an edge, and names a polygon past
    // its layer: both edges get -1.
    NavPolygonRecord shortList = square(0, 0, 100, {1, 7});
    sets["b"] = {layer(1, 120, {shortList, square(0, 100, 100, {0, -1, -1, -1})})};
    UnitOrigins origins{{"a", {0, 0, 0}}, {"b", {500, 0, 10}}};
    const std::map<uint32_t, NavMesh> meshes = assembleNavMeshes(sets, {}, origins);
    ASSERT_EQ(meshes.size(), 2u);
    const NavMesh& one = meshes.at(1);
    EXPECT_EQ(one.radius, 120.0f); // the last layer visited
    ASSERT_EQ(one.polygons.size(), 4u);
    EXPECT_EQ(one.polygons[1].neighbours, (std::vector<int32_t>{-1, -1, -1, 0}));
    EXPECT_EQ(one.polygons[2].neighbours, (std::vector<int32_t>{3, -1, -1, -1}));
    EXPECT_EQ(one.polygons[3].neighbours, (std::vector<int32_t>{2, -1, -1, -1}));
    EXPECT_EQ(one.polygons[2].planePoint, glm::vec3(550, 50, 10));
    EXPECT_EQ(one.polygons[2].vertices[2], glm::vec3(600, 100, 10));
    EXPECT_EQ(one.polygons[2].boundsMin, glm::vec2(500, 0));
    EXPECT_EQ(one.polygons[2].boundsMax, glm::vec2(600, 100));
    EXPECT_TRUE(one.polygons[2].ccw);
    EXPECT_EQ(meshes.at(2).polygons.size(), 1u);
    EXPECT_EQ(meshes.at(2).radius, 40.0f);
}

TEST(NavAssembly, PolygonsWithoutVerticesAndClockwiseOnes) {
    NavPolygonRecord empty;
    empty.vector0 = {5, 6, 7};
    NavPolygonRecord cw = square(0, 0, 10);
    std::reverse(cw.vertices.begin(), cw.vertices.end());
    NavSets sets{{"u", {layer(3, 1, {empty, cw})}}};
    UnitOrigins origins;
    const NavMesh mesh = assembleNavMeshes(sets, {}, origins).at(3);
    EXPECT_EQ(mesh.polygons[0].boundsMin, glm::vec2(5, 6));
    EXPECT_EQ(mesh.polygons[0].boundsMax, glm::vec2(5, 6));
    EXPECT_FALSE(mesh.polygons[0].ccw);
    EXPECT_TRUE(mesh.polygons[0].neighbours.empty());
    EXPECT_FALSE(mesh.polygons[1].ccw);
    // The plane point widens the bounds too.
    NavPolygonRecord off = square(0, 0, 10);
    off.vector0 = {-5, 20, 0};
    const NavMesh wide = assembleNavMeshes({{"u", {layer(3, 1, {off})}}}, {}, origins).at(3);
    EXPECT_EQ(wide.polygons[0].boundsMin, glm::vec2(-5, 0));
    EXPECT_EQ(wide.polygons[0].boundsMax, glm::vec2(10, 20));
}

TEST(NavAssembly, LinksLandOnTwoPolygonsOfEachMesh) {
    // Layers 1 and 2 both hold a low floor and, 150 higher, a step.
    const auto floors = [](uint32_t id) {
        NavPolygonRecord step = square(300, 0, 100);
        for (glm::vec3& v : step.vertices) v.z = 150;
        step.vector0.z = 150;
        return layer(id, 50, {square(0, 0, 200), step});
    };
    NavSets sets{{"u", {floors(1), floors(2)}}};
    NavExtras extras;
    extras["u"] = {link({200, 0, 0}, {200, 100, 0}, {300, 0, 150}, {300, 100, 150}, 10),   // up the step
                   link({100, 0, 0}, {100, 100, 0}, {150, 0, 0}, {150, 100, 0}, 10),    // both ends on the floor
                   link({200, 0, 0}, {200, 100, 0}, {255, 0, 150}, {255, 100, 150}, 10)}; // its far end misses by 45
    extras["v"] = {link({-250, 0, 0}, {-250, 100, 0}, {-50, 0, 150}, {-50, 100, 150}, 10)}; // a unit at 400, 0, 0
    UnitOrigins origins{{"v", {400, 0, 0}}};
    const std::map<uint32_t, NavMesh> meshes = assembleNavMeshes(sets, extras, origins);
    for (uint32_t id : {1u, 2u}) {
        const NavMesh& mesh = meshes.at(id);
        ASSERT_EQ(mesh.links.size(), 2u) << id;
        const NavLink& up = mesh.links[0];
        EXPECT_EQ(up.fromPolygon, 0);
        EXPECT_EQ(up.toPolygon, 1);
        EXPECT_TRUE(up.forward);
        EXPECT_FALSE(up.backward);
        EXPECT_EQ(up.kind, 0x5);
        EXPECT_EQ(up.costFactor, 1.5f);
        EXPECT_EQ(up.edgeB[1], glm::vec3(300, 100, 150));
        // The other unit's link, moved by its origin.
        EXPECT_EQ(mesh.links[1].edgeA[0], glm::vec3(150, 0, 0));
        EXPECT_EQ(mesh.links[1].toPolygon, 1);
    }
    EXPECT_EQ(origins.at("u"), glm::vec3(0.0f));
}

} // namespace
} // namespace qz::game::ai
