#include "render/camera/Camera.h"
#include "render/camera/PortalCuller.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>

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

// --- the walk as first written, the reference for the pruned one -----------

/// Today's walk without a visited set or any pruning: every path through the
/// portal graph down to the depth limit, each widening its cell's rectangle.
struct ReferenceWalk {
    std::vector<glm::vec4>& rects;
    const std::vector<PortalCell>& cells;
    glm::vec3 eye;
    float margin;
    glm::mat4 viewProj;
    size_t visits = 0;

    static bool insideGrownBox(const std::array<glm::vec3, 4>& corners, const glm::vec3& p, float grow) {
        glm::vec3 lo = corners[0], hi = corners[0];
        for (const glm::vec3& c : corners) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        lo -= glm::vec3(grow);
        hi += glm::vec3(grow);
        return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
    }

    glm::vec4 projectQuad(const std::array<glm::vec3, 4>& corners) const {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        glm::vec4 box(kInf, kInf, -kInf, -kInf);
        auto add = [&box](const glm::vec4& clip) {
            const float x = clip.x / clip.w, y = clip.y / clip.w;
            box = glm::vec4(std::min(box.x, x), std::min(box.y, y), std::max(box.z, x), std::max(box.w, y));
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

    void visit(size_t cell, size_t depth, glm::vec2 lo, glm::vec2 hi) {
        ++visits;
        if (cell >= rects.size() || cell >= cells.size()) return;
        glm::vec4& rect = rects[cell];
        if (rect.z <= rect.x || rect.w <= rect.y) {
            rect = glm::vec4(lo, hi);
        } else if (hi.x > lo.x && hi.y > lo.y) {
            rect = glm::vec4(std::min(rect.x, lo.x), std::min(rect.y, lo.y), std::max(rect.z, hi.x),
                             std::max(rect.w, hi.y));
        }
        if (depth >= cells.size()) return;
        for (const Portal& portal : cells[cell].portals) {
            if (portal.neighbour >= cells.size()) continue;
            const bool behind = glm::dot(eye - portal.corners[0], portal.normal) <= 0.0f;
            if (depth == 0) {
                if (insideGrownBox(portal.corners, eye, margin)) {
                    visit(portal.neighbour, 1, glm::vec2(-1.0f), glm::vec2(1.0f));
                    continue;
                }
                if (behind) {
                    if (insideGrownBox(portal.corners, eye, PortalCuller::kBehindReach))
                        visit(portal.neighbour, 1, glm::vec2(-1.0f), glm::vec2(1.0f));
                    continue;
                }
            } else if (behind) {
                continue;
            }
            const glm::vec4 box = projectQuad(portal.corners);
            const float x0 = std::max({-1.0f, box.x, lo.x});
            const float x1 = std::min({1.0f, box.z, hi.x});
            if (x0 >= x1) continue;
            const float y0 = std::max({-1.0f, box.y, lo.y});
            const float y1 = std::min({1.0f, box.w, hi.y});
            if (y0 >= y1) continue;
            visit(portal.neighbour, depth + 1, glm::vec2(x0, y0), glm::vec2(x1, y1));
        }
    }
};

/// A random graph of `count` cells with cycles, self loops and portals to
/// no cell: quads at random distances around the camera's view, most facing
/// it, some behind it, across its near plane or around its position.
std::vector<PortalCell> randomCells(std::mt19937& random, size_t count) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto range = [&](float lo, float hi) { return lo + (hi - lo) * unit(random); };
    std::vector<PortalCell> cells(count);
    for (PortalCell& cell : cells) {
        const int portals = 1 + int(random() % 4);
        for (int i = 0; i < portals; ++i) {
            const uint64_t neighbour = random() % 8 == 0 ? count + random() % 3 : random() % count;
            const float y = range(-150.0f, 150.0f), z = range(-150.0f, 150.0f);
            const float w = range(10.0f, 260.0f), h = range(10.0f, 260.0f);
            Portal p;
            switch (random() % 8) {
            case 0: p = wall(neighbour, range(-60.0f, -1.0f), y, y + w, z, z + h); break; // behind the camera
            case 1: p = wall(neighbour, range(-1.5f, 1.5f), -50.0f, 50.0f, -50.0f, 50.0f); break; // a doorway
            case 2: // a floor across the near plane
                p.neighbour = neighbour;
                p.corners = {glm::vec3(-50, y + w, z), glm::vec3(range(20, 300), y + w, z), glm::vec3(200, y, z),
                             glm::vec3(-50, y, z)};
                p.normal = glm::vec3(0, 0, random() % 2 ? 1.0f : -1.0f);
                break;
            case 3: p = wall(neighbour, range(20.0f, 400.0f), y, y + w, z, z + h); break; // often off screen
            default: { // in front and mostly on the screen, overlapping or holding the others
                const float x = range(20.0f, 400.0f);
                const bool wide = random() % 2 == 0; // keeps paths long
                const float s0 = wide ? range(-1.5f, -0.2f) : range(-1.3f, 0.9f);
                const float s1 = wide ? range(0.2f, 1.5f) : s0 + range(0.1f, 1.6f);
                const float t0 = wide ? range(-1.5f, -0.2f) : range(-1.3f, 0.9f);
                const float t1 = wide ? range(0.2f, 1.5f) : t0 + range(0.1f, 1.6f);
                p = wall(neighbour, x, -s1 * x, -s0 * x, t0 * x, t1 * x);
                break;
            }
            }
            if (random() % 10 == 0) p.normal = -p.normal;
            cell.portals.push_back(p);
        }
    }
    return cells;
}

std::array<uint32_t, 4> bitsOf(const glm::vec4& r) {
    return {std::bit_cast<uint32_t>(r.x), std::bit_cast<uint32_t>(r.y), std::bit_cast<uint32_t>(r.z),
            std::bit_cast<uint32_t>(r.w)};
}

TEST(PortalCuller, SameRectanglesAsTheWalkWithoutPruning) {
    std::mt19937 random(31);
    int repeating = 0;
    for (int round = 0; round < 3000; ++round) {
        // Half the graphs small, where the depth limit ends many paths.
        World w(2 + random() % (round % 2 ? 7 : 3));
        w.cells = randomCells(random, w.cells.size());
        if (round % 3 == 0) w.camera.position = glm::vec3(0.0f, float(random() % 200) - 100.0f, 0.0f);
        const size_t start = random() % w.cells.size();
        std::vector<glm::vec4> expected(w.cells.size(), kEmpty);
        PortalCuller c = w.culler();
        ReferenceWalk reference{expected, w.cells, c.eye, c.margin, c.viewProj};
        reference.visit(start, 0, glm::vec2(-1.0f), glm::vec2(1.0f));
        repeating += reference.visits > w.cells.size() + 2; // some cell entered again
        const glm::vec4 result = c.visit(start, 0, glm::vec2(-1.0f), glm::vec2(1.0f));
        for (size_t cell = 0; cell < w.cells.size(); ++cell)
            ASSERT_EQ(bitsOf(w.rects[cell]), bitsOf(expected[cell])) << "round " << round << " cell " << cell;
        ASSERT_EQ(bitsOf(result), bitsOf(expected[start])) << "round " << round;
    }
    EXPECT_GT(repeating, 750) << "the paths enter cells again";
}

} // namespace
} // namespace qz::render
