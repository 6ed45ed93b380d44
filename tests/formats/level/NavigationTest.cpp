#include "formats/level/Navigation.h"
#include "LevelUnitFixture.h"
#include "support/level/LevelUnitNav.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace qz::formats {
namespace {

using test::ParsedUnit;
using testkit::NavGraphRecord;
using testkit::NavLinkRecord;
using testkit::NavNodeRecord;
using testkit::NavPolyRecord;
using testkit::Place;
using testkit::PlannerPointRecord;
using testkit::PlannerRecord;
using testkit::formatErrorOf;

std::vector<std::vector<PlannerPoint>> planners(const std::vector<PlannerRecord>& records, uint32_t count) {
    testkit::DrmFile file = test::unitFile();
    const Place at = testkit::appendPlannerRecords(file, 0, records);
    ParsedUnit unit(file);
    return readPlannerGroups(unit.readers, {0, at.offset}, count);
}

TEST(PlannerGroups, PlacePointsByTheRecordMatrixAndTakeAbsoluteValues) {
    PlannerRecord r;
    r.matrix = glm::translate(glm::mat4(1.0f), {100, 0, 0});
    PlannerPointRecord p;
    p.matrix = glm::rotate(glm::translate(glm::mat4(1.0f), {1, 2, 3}), 0.5f, {0, 0, 1});
    p.byte64 = 0xAB;
    p.value68 = -120;
    p.value72 = -2.5f;
    p.value76 = 4;
    p.value80 = 0x80808080;
    PlannerPointRecord q = p;
    q.value68 = -3;
    r.points = {p, q};
    const auto groups = planners({r, PlannerRecord{}}, 2);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_TRUE(groups[1].empty());
    const PlannerPoint& a = groups[0][0];
    const glm::mat4 expected = r.matrix * p.matrix;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(a.transform[c][k], expected[c][k]);
    EXPECT_EQ(a.value68, 85.0f);
    EXPECT_EQ(groups[0][1].value68, 3.0f);
    EXPECT_EQ(a.value72, 2.5f);
    EXPECT_EQ(a.value76, 4.0f);
    EXPECT_EQ(a.byte64, 0xAB);
    EXPECT_EQ(a.value80, 0x80808080u);
}

TEST(PlannerGroups, TestPointArraysAndTheirSharing) {
    // A record with no point pointer has an empty group whatever its count.
    PlannerRecord unpointed;
    unpointed.pointCount = 0xFFFFFFFFu;
    unpointed.pointsPointer = false;
    EXPECT_TRUE(planners({unpointed}, 1).at(0).empty());

    // Record at 360, its one point at 456: the section ends at 552.
    PlannerRecord claimed;
    claimed.points.resize(1);
    claimed.pointCount = 2;
    EXPECT_EQ(formatErrorOf([&] { planners({claimed}, 1); }), "section 0: read past end at 552");
    EXPECT_EQ(formatErrorOf([&] { planners({PlannerRecord{}}, 0x10000000u); }), "section 0: read past end at 456");

    // 300 records naming one array of 60 points.
    std::vector<PlannerRecord> records(300);
    records[0].points.resize(60);
    for (size_t i = 1; i < records.size(); ++i) {
        records[i].pointsPointer = false;
        records[i].pointCount = 60;
    }
    testkit::DrmFile file = test::unitFile();
    const Place at = testkit::appendPlannerRecords(file, 0, records);
    const uint32_t points = at.offset + 96 * 300;
    for (size_t i = 1; i < records.size(); ++i)
        file.sections[0].localPointers.emplace_back(at.offset + uint32_t(96 * i) + 80, points);
    ParsedUnit unit(file);
    EXPECT_EQ(readPlannerGroups(unit.readers, {0, at.offset}, 2).at(1).size(), 60u);
    EXPECT_EQ(formatErrorOf([&] { readPlannerGroups(unit.readers, {0, at.offset}, 300); }),
              "planner: point records exceed the file");
}

/// The graph in section 1 of a unit, read through a pointer to `offset`.
std::vector<NavNode> graph(std::vector<uint8_t> data, uint32_t offset = 0) {
    testkit::DrmFile file = test::unitFile();
    file.sections[1].data = std::move(data);
    ParsedUnit unit(file);
    return readNavGraph(unit.readers, {1, offset});
}

NavPolyRecord poly(std::vector<uint32_t> links) {
    NavPolyRecord p;
    for (size_t i = 0; i < links.size(); ++i) p.vertices.push_back({{float(i), 1, 2}, links[i]});
    return p;
}

TEST(NavGraph, IsAbsentSilentlyWithoutItsMarkerOrOffset) {
    NavGraphRecord g;
    g.nodes.resize(1);
    EXPECT_EQ(graph(testkit::navGraphData(g)).size(), 1u);
    EXPECT_TRUE(graph(testkit::navGraphData(g), 4).empty());
    std::vector<uint8_t> short40 = testkit::navGraphData(NavGraphRecord{});
    ASSERT_EQ(short40.size(), 40u);
    EXPECT_TRUE(graph(std::vector<uint8_t>(short40.begin(), short40.begin() + 39)).empty());
    g.marker = 0;
    EXPECT_TRUE(graph(testkit::navGraphData(g)).empty());
    g.marker = 0xFFFFFFFEu;
    EXPECT_TRUE(graph(testkit::navGraphData(g)).empty());

    for (auto [order, version] : {std::pair{0, 7}, std::pair{1, 8}, std::pair{0, 9}}) {
        NavGraphRecord bad;
        bad.byteOrder = uint8_t(order);
        bad.version = uint32_t(version);
        EXPECT_EQ(formatErrorOf([&] { graph(testkit::navGraphData(bad)); }),
                  "nav graph: not a little-endian version 8 resource")
            << order << " " << version;
    }
}

TEST(NavGraph, ResolvesVertexLinksWithinTheirNode) {
    NavNodeRecord first;
    first.id = 41;
    first.value20 = 2.0f;
    first.value28 = 28.0f;
    first.polys = {poly({0, 0, 0}), poly({0, 0}), poly({0})};
    first.polys[0].vector0 = {1, 2, 3};
    first.polys[0].vector12 = {4, 5, 6};
    const uint32_t p1 = testkit::navPolyOffset(first, 1);
    const uint32_t p2 = testkit::navPolyOffset(first, 2);
    first.polys[0].vertices[0].link = p1;
    first.polys[0].vertices[1].link = p2;
    first.polys[0].vertices[2].link = p1 + 4; // inside polygon 1
    first.polys[1].vertices[0].link = 312;    // polygon 0
    first.polys[1].vertices[1].link = 0;
    first.polys[2].vertices[0].link = 1000000;
    NavNodeRecord second;
    second.id = 42;
    second.polys = {poly({0}), poly({0, 0})};
    second.polys[1].highBits = 0x80; // word 0x82: 2 vertices
    second.polys[0].vertices[0].link = testkit::navPolyOffset(second, 1);
    second.nodeSize = 2000; // a gap after the node
    NavNodeRecord third;
    third.id = 43;
    third.polys = {poly({312})}; // links to itself

    NavGraphRecord g;
    g.nodes = {first, second, third};
    const std::vector<NavNode> nodes = graph(testkit::navGraphData(g));
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].id, 41u);
    EXPECT_EQ(nodes[0].value20, 2.0f);
    EXPECT_EQ(nodes[0].value28, 28.0f);
    ASSERT_EQ(nodes[0].polys.size(), 3u);
    EXPECT_EQ(nodes[0].polys[0].vector0, glm::vec3(1, 2, 3));
    EXPECT_EQ(nodes[0].polys[0].vector12, glm::vec3(4, 5, 6));
    EXPECT_EQ(nodes[0].polys[0].vertices, (std::vector<glm::vec3>{{0, 1, 2}, {1, 1, 2}, {2, 1, 2}}));
    EXPECT_EQ(nodes[0].polys[0].neighbours, (std::vector<int32_t>{1, 2, -1}));
    EXPECT_EQ(nodes[0].polys[1].neighbours, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(nodes[0].polys[2].neighbours, (std::vector<int32_t>{-1}));
    ASSERT_EQ(nodes[1].polys.size(), 2u);
    EXPECT_EQ(nodes[1].polys[1].vertices.size(), 2u);
    EXPECT_EQ(nodes[1].polys[0].neighbours, (std::vector<int32_t>{1}));
    EXPECT_EQ(nodes[2].id, 43u);
    EXPECT_EQ(nodes[2].polys.at(0).neighbours, (std::vector<int32_t>{0}));
}

TEST(NavGraph, CountsOnlyTheLowSevenBitsOfTheVertexWord) {
    NavNodeRecord node;
    node.polys = {poly({0, 0, 0, 0, 0})};
    node.polys[0].highBits = 0x80; // the word at 48 reads 0x85
    NavGraphRecord g;
    g.nodes = {node};
    EXPECT_EQ(graph(testkit::navGraphData(g)).at(0).polys.at(0).vertices.size(), 5u);
}

TEST(NavGraph, BoundsNodeCountsAndOverlappingNodes) {
    NavGraphRecord g;
    g.nodes.resize(1);
    g.nodeCount = 2; // the second node would start past the section
    EXPECT_EQ(formatErrorOf([&] { graph(testkit::navGraphData(g)); }), "section 1: read past end at 356");

    // One node of size 0 read a billion times over.
    NavNodeRecord loop;
    loop.polys = {poly({0, 0, 0})};
    loop.nodeSize = 0;
    NavGraphRecord looped;
    looped.nodes = {loop};
    looped.nodeCount = 1000000000;
    EXPECT_EQ(formatErrorOf([&] { graph(testkit::navGraphData(looped)); }), "nav graph: records exceed the resource");
}

std::vector<NavLink> links(const std::vector<NavLinkRecord>& records, std::optional<uint32_t> count = std::nullopt) {
    testkit::DrmFile file = test::unitFile();
    const Place at = testkit::appendNavLinks(file, 0, records);
    ParsedUnit unit(file);
    return readNavLinks(unit.readers, {0, at.offset}, count.value_or(uint32_t(records.size())));
}

NavLinkRecord link(std::vector<uint8_t> flags) {
    NavLinkRecord l;
    for (size_t k = 0; k < flags.size(); ++k) l.points.push_back({{float(k), 10.0f * float(k), 0}, flags[k]});
    return l;
}

TEST(NavLinks, FlagTheirEndsAndOrderTheirCorners) {
    struct Case {
        std::vector<uint8_t> flags;
        uint8_t any, both;
    };
    const Case cases[] = {
        {{0, 0, 1, 0}, 1, 0}, {{0, 1, 0, 1}, 1, 1}, {{1, 0, 0, 0}, 1, 0}, {{0, 0, 0, 0}, 0, 0},
        {{0, 0, 3, 7}, 1, 0}, {{1, 1, 0, 0}, 1, 0}, {{1, 0}, 1, 0},       {{0, 1}, 0, 1},
        {{1, 1}, 1, 1},       {{0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<NavLink> got = links({link(c.flags)});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].anyFlag, c.any) << testing::PrintToString(c.flags);
        EXPECT_EQ(got[0].bothFlag, c.both) << testing::PrintToString(c.flags);
        EXPECT_EQ(got[0].fourPoint, c.flags.size() == 4 ? 1 : 0);
    }

    NavLinkRecord four = link({0, 0, 0, 0});
    four.matrix = glm::translate(glm::mat4(1.0f), {0, 0, 5});
    four.byte64 = 6;
    four.maskBytes[0] = 1;
    four.maskBytes[3] = 0x80;
    four.maskBytes[15] = 2;
    four.params = {1, 2, 3, 4};
    NavLinkRecord two = link({0, 0});
    two.matrix = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 0, 1});
    const std::vector<NavLink> got = links({four, two});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].corners, (std::array<glm::vec3, 4>{{{0, 0, 5}, {1, 10, 5}, {3, 30, 5}, {2, 20, 5}}}));
    EXPECT_EQ(got[0].byte64, 6);
    EXPECT_EQ(got[0].mask, 0x8009);
    EXPECT_EQ(got[0].params, (std::array<float, 4>{1, 2, 3, 4}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[1].corners[0][k], 0.0f, 1e-5f);
        EXPECT_NEAR(got[1].corners[1][k], 0.0f, 1e-5f);
        EXPECT_NEAR(got[1].corners[2][k], glm::vec3(-10, 1, 0)[k], 1e-5f);
        EXPECT_NEAR(got[1].corners[3][k], glm::vec3(-10, 1, 0)[k], 1e-5f);
    }
}

TEST(NavLinks, FailForOtherPointCountsAndMissingPointers) {
    NavLinkRecord three = link({0, 0, 0});
    EXPECT_EQ(formatErrorOf([&] { links({three}); }), "nav link: 3 points");
    NavLinkRecord zero = link({});
    EXPECT_EQ(formatErrorOf([&] { links({zero}); }), "nav link: 0 points");
    NavLinkRecord unrelocated = link({0, 0});
    unrelocated.relocated = false;
    EXPECT_EQ(formatErrorOf([&] { links({link({0, 0}), unrelocated}); }), "no relocated pointer for unit nav link");
    // Two links of 184 bytes from 360, then the slot array at 728: a count of
    // 0x40000000 slots cannot fit.
    EXPECT_EQ(formatErrorOf([&] { links({link({0, 0}), link({0, 0})}, 0x40000000u); }),
              "section 0: read past end at 736");
}

} // namespace
} // namespace qz::formats
