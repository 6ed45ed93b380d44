#include "render/camera/Camera.h"
#include "render/camera/PortalCuller.h"

#include <gtest/gtest.h>

namespace qz::render {
namespace {

const glm::vec4 kEmpty(1.0f, 1.0f, -1.0f, -1.0f);
const glm::vec4 kFull(-1.0f, -1.0f, 1.0f, 1.0f);

/// A camera at the origin looking along +X with a 90 degree view: screen x
/// is -y / x and screen y is z / x for a point in front.
Camera forwardCamera() {
    Camera cam;
    cam.fovDeg = 90.0f;
    cam.zNear = 1.0f;
    cam.zFar = 10000.0f;
    return cam;
}

/// A quad facing the origin in the plane x = `x`, spanning y0..y1 and z0..z1.
Portal wall(uint64_t neighbour, float x, float y0, float y1, float z0, float z1) {
    Portal p;
    p.neighbour = neighbour;
    p.corners = {glm::vec3(x, y0, z0), glm::vec3(x, y1, z0), glm::vec3(x, y1, z1),
                 glm::vec3(x, y0, z1)};
    p.normal = glm::vec3(x > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f);
    return p;
}

/// The cells, their rectangles and a culler over them.
struct World {
    std::vector<PortalCell> cells;
    std::vector<glm::vec4> rects;
    Camera camera = forwardCamera();

    explicit World(size_t count) : cells(count), rects(count, kEmpty) {}

    PortalCuller culler() {
        PortalCuller c;
        c.rects = rects;
        c.cells = cells;
        c.eye = camera.position;
        c.margin = 2.0f * camera.zNear;
        c.viewProj = camera.projection(1.0f) * camera.view();
        return c;
    }
    void walk(size_t start = 0) { culler().visit(start, 0, glm::vec2(-1.0f), glm::vec2(1.0f)); }
};

void expectRect(const glm::vec4& r, const glm::vec4& expected, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], expected[i], 1e-5f) << what << " component " << i;
}

TEST(PortalCuller, LoneUnitSeesTheWholeScreen) {
    World w(1);
    const glm::vec4 result = w.culler().visit(0, 0, glm::vec2(-1.0f), glm::vec2(1.0f));
    expectRect(w.rects[0], kFull, "lone unit");
    expectRect(result, kFull, "result");
}

TEST(PortalCuller, NeighbourSeenThroughPortal) {
    World w(3);
    w.cells[0].portals.push_back(wall(1, 100.0f, -50.0f, 30.0f, -20.0f, 40.0f));
    w.cells[0].portals.push_back(wall(7, 100.0f, -50.0f, 30.0f, -20.0f, 40.0f)); // no such cell
    w.walk();
    expectRect(w.rects[0], kFull, "own unit");
    expectRect(w.rects[1], glm::vec4(-0.3f, -0.2f, 0.5f, 0.4f), "neighbour");
    expectRect(w.rects[2], kEmpty, "unreached");
}

TEST(PortalCuller, RectanglesNarrowAlongThePathAndClampToTheScreen) {
    World w(3);
    w.cells[0].portals.push_back(wall(1, 100.0f, -500.0f, 50.0f, -20.0f, 40.0f)); // wider than the screen
    w.cells[1].portals.push_back(wall(2, 200.0f, 0.0f, 400.0f, -100.0f, 100.0f));
    w.walk();
    expectRect(w.rects[1], glm::vec4(-0.5f, -0.2f, 1.0f, 0.4f), "clamped");
    expectRect(w.rects[2], glm::vec4(-0.5f, -0.2f, 0.0f, 0.4f), "narrowed by the first portal");
}

TEST(PortalCuller, PortalsCrossingOrBehindTheNearPlane) {
    World w(3);
    // A floor quad from behind the camera to x = 100 at z = -10: its front
    // edge projects to y = -0.1, its cut at the near plane (x = 1) far below
    // the screen.
    Portal floor;
    floor.neighbour = 1;
    floor.corners = {glm::vec3(-100, 50, -10), glm::vec3(100, 50, -10), glm::vec3(100, -50, -10),
                     glm::vec3(-100, -50, -10)};
    floor.normal = glm::vec3(0, 0, 1);
    w.cells[0].portals.push_back(floor);
    // Facing the camera but wholly behind it, out of reach of the doorway
    // tests: contributes nothing.
    w.cells[0].portals.push_back(wall(2, -100.0f, -50.0f, 50.0f, -50.0f, 50.0f));
    w.walk();
    expectRect(w.rects[1], glm::vec4(-1.0f, -1.0f, 1.0f, -0.1f), "floor");
    expectRect(w.rects[2], kEmpty, "behind the camera");
}

TEST(PortalCuller, StandingInOrJustBehindAPortalOpensTheNeighbour) {
    struct Case {
        const char* what;
        Portal portal;
        glm::vec4 expected;
    };
    // The camera looks along +X; every portal lies behind it.
    Portal doorway = wall(1, -1.5f, -50.0f, 50.0f, -50.0f, 50.0f);
    doorway.normal = glm::vec3(-1, 0, 0); // facing away too: only the margin opens it
    Portal close = wall(1, 1400.0f, 3000.0f, 3100.0f, -50.0f, 50.0f);
    close.normal = glm::vec3(1, 0, 0); // the camera is behind its plane
    Portal closeBox = close;
    for (auto& c : closeBox.corners) c.y -= 1600.0f; // box within 1500 of the eye
    Portal far = wall(1, 1600.0f, -50.0f, 50.0f, -50.0f, 50.0f);
    far.normal = glm::vec3(1, 0, 0);
    const Case cases[] = {
        {"within 2 x zNear of the portal box", doorway, kFull},
        {"behind the plane, 1500 beyond the box", close, kEmpty},
        {"behind the plane, within 1500 of the box", closeBox, kFull},
        {"behind the plane, 1600 away", far, kEmpty},
    };
    for (const Case& c : cases) {
        World w(2);
        w.cells[0].portals.push_back(c.portal);
        w.walk();
        expectRect(w.rects[1], c.expected, c.what);
    }
}

TEST(PortalCuller, OnlyTheOwnCellOpensPortalsBehindTheCamera) {
    // Cell 1 holds the same doorway as cell 0 would: at depth 1 a portal
    // whose plane the camera is behind is skipped.
    World w(3);
    w.cells[0].portals.push_back(wall(1, 100.0f, -50.0f, 50.0f, -50.0f, 50.0f));
    Portal back = wall(2, -1.5f, -50.0f, 50.0f, -50.0f, 50.0f);
    back.normal = glm::vec3(-1, 0, 0);
    w.cells[1].portals.push_back(back);
    w.walk();
    expectRect(w.rects[2], kEmpty, "behind at depth 1");
}

TEST(PortalCuller, CyclesEndAtTheDepthLimit) {
    // Three units that see each other through portals both ways: the walk
    // ends after as many levels as there are cells and every unit is seen
    // through the portal rectangle.
    World w(3);
    for (uint64_t from = 0; from < 3; ++from)
        for (uint64_t to = 0; to < 3; ++to)
            if (from != to) w.cells[from].portals.push_back(wall(to, 100.0f, -40.0f, 40.0f, -40.0f, 40.0f));
    w.walk(1);
    expectRect(w.rects[1], kFull, "start");
    expectRect(w.rects[0], glm::vec4(-0.4f, -0.4f, 0.4f, 0.4f), "first");
    expectRect(w.rects[2], glm::vec4(-0.4f, -0.4f, 0.4f, 0.4f), "second");
}

TEST(PortalCuller, RepeatedVisitsWidenTheRectangle) {
    World w(2);
    w.cells[0].portals.push_back(wall(1, 100.0f, 10.0f, 50.0f, -20.0f, 0.0f));
    w.cells[0].portals.push_back(wall(1, 100.0f, -50.0f, -30.0f, 10.0f, 30.0f));
    w.walk();
    expectRect(w.rects[1], glm::vec4(-0.5f, -0.2f, 0.5f, 0.3f), "union of both portals");
    // An empty rectangle leaves a non-empty one alone.
    w.culler().visit(1, 5, glm::vec2(0.5f), glm::vec2(0.2f));
    expectRect(w.rects[1], glm::vec4(-0.5f, -0.2f, 0.5f, 0.3f), "after an empty visit");
}

} // namespace
} // namespace qz::render
