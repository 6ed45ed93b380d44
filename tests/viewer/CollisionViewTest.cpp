#include "viewer/CollisionView.h"

#include "ViewerFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace qz::render {
bool operator==(const LineSegment& a, const LineSegment& b) {
    return a.from == b.from && a.to == b.to && a.colour == b.colour;
}
std::ostream& operator<<(std::ostream& out, const LineSegment& s) {
    return out << "(" << s.from.x << "," << s.from.y << "," << s.from.z << ")-(" << s.to.x << "," << s.to.y << ","
               << s.to.z << ") " << std::hex << s.colour << std::dec;
}
} // namespace qz::render

namespace qz::viewer {
namespace {

using render::LineSegment;
using V = glm::vec3;

ViewerOptions optionsFor(const char* drm) {
    ViewerOptions o;
    o.gameDir = test::viewerInstall();
    o.drm = drm;
    o.showCollision = true;
    return o;
}

/// A tick of the markup colour at `p`.
LineSegment tick(V p, uint32_t colour) { return {p, p + V(0, 0, kMarkupTick), colour}; }

TEST(CollisionView, FacesAndMarkupOfAUnitAsLines) {
    std::vector<std::string> warnings;
    const CollisionView view = loadCollisionView(optionsFor(testkit::viewer_units::kCollisionUnit), warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(view.summary, "collision: 3 faces, 3 markup polylines");
    const std::vector<LineSegment> want = {
        // group 0, face 0: a plain face
        {V(0, 0, 0), V(10, 0, 0), kFaceColour},
        {V(10, 0, 0), V(10, 10, 0), kFaceColour},
        {V(10, 10, 0), V(0, 0, 0), kFaceColour},
        // group 0, face 1: flag 0x40
        {V(0, 0, 0), V(10, 10, 0), kIgnoredFaceColour},
        {V(10, 10, 0), V(0, 10, 0), kIgnoredFaceColour},
        {V(0, 10, 0), V(0, 0, 0), kIgnoredFaceColour},
        // group 1
        {V(20, 0, 0), V(30, 0, 0), kGroupFaceColour},
        {V(30, 0, 0), V(20, 10, 0), kGroupFaceColour},
        {V(20, 10, 0), V(20, 0, 0), kGroupFaceColour},
        // markup kind 1: its segment, then a tick per point
        {V(0, 0, 5), V(10, 0, 5), kMarkupKind1Colour},
        tick(V(0, 0, 5), kMarkupKind1Colour),
        tick(V(10, 0, 5), kMarkupKind1Colour),
        // markup kind 14
        {V(0, 10, 5), V(5, 10, 5), kMarkupKind14Colour},
        {V(5, 10, 5), V(10, 10, 5), kMarkupKind14Colour},
        tick(V(0, 10, 5), kMarkupKind14Colour),
        tick(V(5, 10, 5), kMarkupKind14Colour),
        tick(V(10, 10, 5), kMarkupKind14Colour),
        // markup kind 9: one point, only its tick
        tick(V(20, 20, 0), kMarkupColour),
    };
    EXPECT_EQ(view.lines, want);
    // The colours as the renderer reads them: red in the lowest byte.
    EXPECT_EQ(kFaceColour & 0xFF, 0xFFu);
    EXPECT_EQ(kMarkupKind14Colour & 0xFF, 0x00u);
}

TEST(CollisionView, FailuresBecomeWarnings) {
    struct Case {
        ViewerOptions options;
        std::string warningStart;
    };
    ViewerOptions missing = optionsFor("pc-w\\x.drm");
    ViewerOptions noInstall = optionsFor(testkit::sample::kUnit);
    noInstall.gameDir = test::viewerInstall() / "missing";
    const Case cases[] = {
        {missing, "--show-collision: pc-w\\x.drm: not in bigfile"},
        {optionsFor(testkit::sample::kRunner), std::string("--show-collision: ") + testkit::sample::kRunner + ": "},
        {noInstall, std::string("--show-collision: ") + testkit::sample::kUnit + ": "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings = {"earlier"};
        const CollisionView view = loadCollisionView(c.options, warnings);
        EXPECT_TRUE(view.lines.empty());
        EXPECT_EQ(view.summary, "");
        ASSERT_EQ(warnings.size(), 2u);
        EXPECT_EQ(warnings[0], "earlier");
        EXPECT_EQ(warnings[1].rfind(c.warningStart, 0), 0u) << warnings[1];
        EXPECT_GT(warnings[1].size(), c.warningStart.size() - (c.warningStart.back() == ' ' ? 0 : 1));
    }
}

TEST(CollisionView, FacesWithoutTheirVerticesAreSkipped) {
    collision::CollisionMesh mesh;
    mesh.vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
    mesh.faces = {{.a = 0, .b = 1, .c = 3}, {.a = 0, .b = 1, .c = 2, .group = 2}};
    const std::vector<LineSegment> lines = collisionLines(mesh);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (LineSegment{V(0, 0, 0), V(1, 0, 0), kGroupFaceColour}));
}

} // namespace
} // namespace qz::viewer
