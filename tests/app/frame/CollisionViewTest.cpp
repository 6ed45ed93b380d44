#include "app/frame/CollisionView.h"

#include "collision/CollisionMesh.h"

#include <gtest/gtest.h>

namespace qz::app {
namespace {

collision::CollisionMesh quadMesh(uint8_t flagsA, uint8_t flagsB) {
    collision::CollisionMesh mesh;
    mesh.vertices = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}};
    mesh.faces = {{.a = 0, .b = 1, .c = 2, .flags = flagsA}, {.a = 0, .b = 2, .c = 3, .flags = flagsB}};
    return mesh;
}

TEST(CollisionView, ThreeEdgesPerFaceInTheFacesColour) {
    struct Case {
        uint8_t flags;
        uint32_t colour;
    };
    const Case cases[] = {{0x40, kIgnoredFaceLine}, {0xFF, kIgnoredFaceLine}, {0x00, kFaceLine},
                          {0xBF, kFaceLine},        {0x01, kFaceLine}};
    for (const Case& c : cases) {
        std::vector<render::LineSegment> lines(5); // replaced, not appended to
        collisionLines(quadMesh(c.flags, 0), lines);
        ASSERT_EQ(lines.size(), 6u) << int(c.flags);
        const glm::vec3 a{0, 0, 0}, b{100, 0, 0}, cc{100, 100, 0};
        EXPECT_EQ(lines[0].from, a);
        EXPECT_EQ(lines[0].to, b);
        EXPECT_EQ(lines[1].from, b);
        EXPECT_EQ(lines[1].to, cc);
        EXPECT_EQ(lines[2].from, cc);
        EXPECT_EQ(lines[2].to, a);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[size_t(i)].colour, c.colour) << int(c.flags);
        EXPECT_EQ(lines[3].from, a) << "the shared edge appears once per face";
        EXPECT_EQ(lines[3].colour, kFaceLine);
    }
}

TEST(CollisionView, OpenPolylinesAfterTheFaces) {
    collision::CollisionMesh mesh = quadMesh(0, 0);
    mesh.faces.push_back({.a = 0, .b = 1, .c = 9}); // a vertex the mesh lacks
    formats::MarkupItem one, two, four;
    one.kind = 1;
    one.points = {{1, 1, 1}};
    two.kind = 1;
    two.points = {{1, 1, 1}, {2, 2, 2}};
    four.kind = 14;
    four.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.markups = {one, two, four};
    std::vector<render::LineSegment> lines;
    collisionLines(mesh, lines);
    ASSERT_EQ(lines.size(), 6u + 0u + 1u + 3u);
    EXPECT_EQ(lines[6].colour, kMarkupKind1Line);
    EXPECT_EQ(lines[6].to, glm::vec3(2, 2, 2));
    for (size_t i = 7; i < 10; ++i) EXPECT_EQ(lines[i].colour, kMarkupLine);
    EXPECT_EQ(lines[9].from, glm::vec3(1, 1, 0));
    EXPECT_EQ(lines[9].to, glm::vec3(0, 1, 0)) << "not closed back to the first point";
}

} // namespace
} // namespace qz::app
