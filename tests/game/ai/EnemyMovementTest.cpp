// How an enemy's body moves: root motion and turning, walls, slants, ledges,
// snapping and falling, knock drift, swimmers kept in their water, and the
// nav-link jump.
#include "BehaviourKit.h"

#include "support/ai/NavGrids.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::ai {
namespace {

using kit::Arena;

TEST(EnemyClip, RootMotionTurnsWithTheYawAndRunsOnAcrossLoops) {
    Enemy e(kit::walker(), 1);
    e.playClip("walk", true);
    for (const float yaw : {0.0f, kHalfPi, 2.0f}) {
        e.state.yaw = yaw;
        e.state.clipTime = 0.0;
        glm::vec2 sum(0.0f);
        for (int i = 0; i < 40; ++i) sum += e.advanceClip(kit::kTick).xy; // two cycles of 1/3 s
        EXPECT_NEAR(sum.x, 300.0 * std::cos(double(yaw)), 0.01) << yaw;
        EXPECT_NEAR(sum.y, 300.0 * std::sin(double(yaw)), 0.01) << yaw;
    }
    e.playClip("missing", true);
    EXPECT_EQ(e.advanceClip(kit::kTick).xy, glm::vec2(0.0f));
    EXPECT_EQ(e.state.clipTime, 0.0);
}

TEST(EnemyClip, TurningIsLimitedByTheTurnRateAndIgnoresPointsCloserThanOne) {
    auto t = kit::walker();
    t->turnRate = 6.0f; // 0.1 a tick
    Enemy e(t, 1);
    e.turnToward({0.0f, 100.0f}, kit::kTick);
    EXPECT_NEAR(e.state.yaw, 0.1, 1e-6);
    e.turnToward({0.5f, 0.5f}, kit::kTick);
    EXPECT_NEAR(e.state.yaw, 0.1, 1e-6);
    e.state.yaw = 3.1f; // across the wrap: the short way round
    e.turnToward({-100.0f, -1.0f}, kit::kTick);
    EXPECT_NEAR(e.state.yaw, -3.1315929, 1e-5);
}

/// A floor with a wall face at x = 500 facing -x.
kit::Triangles floorAndWall() {
    kit::Triangles t;
    kit::addFloor(t);
    kit::addBox(t, {500, -2000, 0}, {600, 2000, 400});
    return t;
}

TEST(EnemyGround, AWallStopsTheBodyOneUnitOutAndASlantSlides) {
    Arena a(kit::mesh(floorAndWall()));
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(0.0f));
    e.moveOnGround(a.world, {1000.0f, 0.0f}, kit::kTick);
    EXPECT_NEAR(e.state.pos.x, 500.0 - 50.0 - 1.0, 0.01);
    EXPECT_NEAR(e.state.pos.y, 0.0, 1e-3);
    EXPECT_EQ(e.state.pos.z, 0.0f);

    // A wall along x - y = 500: a move along +x slides along it toward +y
    // and ends one unit farther out than the radius.
    kit::Triangles t;
    kit::addFloor(t);
    const glm::vec3 p(-500, -1000, -100), q(2500, 2000, -100);
    t.push_back({p, q, q + glm::vec3(0, 0, 1000)});
    t.push_back({p, q + glm::vec3(0, 0, 1000), p + glm::vec3(0, 0, 1000)});
    Arena b(kit::mesh(t));
    Enemy& f = b.add(kit::walker(), 1, glm::vec3(0.0f));
    f.moveOnGround(b.world, {1000.0f, 0.0f}, kit::kTick);
    const glm::vec3 at = f.state.pos;
    EXPECT_GT(at.y, 100.0f);
    EXPECT_NEAR((500.0 - (double(at.x) - double(at.y))) / std::sqrt(2.0), 51.0, 0.05);
}

TEST(EnemyGround, LedgesStopDeepDropsShallowOnesAreWalkedDownOrFallen) {
    struct Case {
        const char* what;
        float lower;    ///< the floor beyond x = 500
        bool stops;
        float endZ;
    } cases[] = {
        {"a drop deeper than step + max drop", -400.0f, true, 0.0f},
        {"a drop within the snap", -100.0f, false, -100.0f},
        {"a drop beyond the snap: falls and lands", -300.0f, false, -300.0f},
    };
    for (const Case& c : cases) {
        kit::Triangles t;
        kit::addFloor(t, 2750.0f, 0.0f, {-2250.0f, 0.0f}); // x up to 500
        kit::addFloor(t, 2000.0f, c.lower, {2500.0f, 0.0f});
        Arena a(kit::mesh(t));
        Enemy& e = a.add(kit::walker(), 1, glm::vec3(300.0f, 0.0f, 0.0f));
        for (int i = 0; i < 120; ++i) e.moveOnGround(a.world, {7.5f, 0.0f}, kit::kTick);
        if (c.stops)
            EXPECT_LE(e.state.pos.x, 450.0f + 7.5f) << c.what;
        else
            EXPECT_GT(e.state.pos.x, 700.0f) << c.what;
        EXPECT_NEAR(e.state.pos.z, c.endZ, 1e-3) << c.what;
        EXPECT_EQ(e.state.vz, 0.0f) << c.what;
    }
}

TEST(EnemyGround, TheFallFollowsGravityAndTheKnockDriftsOnlyInTheAir) {
    kit::Triangles t;
    kit::addFloor(t, 5000.0f, -1000.0f);
    Arena a(kit::mesh(t));
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(0.0f));
    e.state.knock = glm::vec3(600.0f, 0.0f, 0.0f);
    e.state.vz = -1.0f; // already in the air
    EnemyStep step = a.step();
    e.moveBody(step);
    const double g = e.type->gravity, dt = kit::kTick;
    EXPECT_NEAR(e.state.pos.z, -dt - 0.5 * g * dt * dt, 1e-3);
    EXPECT_NEAR(e.state.vz, -1.0 - g * dt, 1e-2);
    EXPECT_NEAR(e.state.pos.x, 600.0 * dt, 1e-3);
    EXPECT_EQ(e.state.knock.x, 600.0f);
    for (int i = 0; i < 200 && e.state.vz != 0.0f; ++i) e.moveBody(step);
    EXPECT_EQ(e.state.pos.z, -1000.0f);
    EXPECT_EQ(e.state.knock, glm::vec3(0.0f)); // landed: the knock is spent
}

TEST(EnemyGround, ThePushBackKeepsTheBodiesApart) {
    kit::Triangles t;
    kit::addFloor(t);
    Arena a(kit::mesh(t));
    Enemy& e = a.add(kit::walker(), 1, glm::vec3(0.0f));
    a.target.position = glm::vec3(120.0f, 0.0f, 0.0f); // radii 50 + 40: 30 of room
    EnemyStep step = a.step();
    a.set.enemies.front()->perceive(step);
    step.ground = glm::vec2(100.0f, 0.0f);
    e.moveBody(step);
    EXPECT_NEAR(e.state.pos.x, 30.0, 1e-3);
}

TEST(EnemySwimmer, StaysItsRadiusInsideTheWaterBox) {
    auto t = kit::walker();
    t->locomotion = 2;
    t->runClip = "swim_run";
    Arena a;
    a.water = {WaterBox{glm::vec3(-1000, -1000, -1000), glm::vec3(1000, 1000, 0)}};
    Enemy& e = a.add(t, 1, glm::vec3(0.0f, 0.0f, -500.0f));
    e.moveFree(a.world, a.water, {0.0f, 0.0f}, 380.0f); // toward the surface, the centre 20 below it
    EXPECT_NEAR(e.state.pos.z + 100.0f, -50.0f, 1e-3); // centre one radius below the top
    e.moveFree(a.world, a.water, {5000.0f, 0.0f}, 0.0f); // out of the box: no longer kept
    EXPECT_NEAR(e.state.pos.x, 5000.0f, 1e-3);
}

/// Two cells, the second 158 + `extra` higher, joined only by a link of kind 1.
NavMesh linkedCells(float rise) {
    NavMesh m;
    m.radius = 50.0f;
    m.polygons = {testkit::squarePolygon(0, 0, 500, 500, 0), testkit::squarePolygon(600, 0, 1100, 500, rise)};
    NavLink link;
    link.edgeA = {glm::vec3(500, 100, 0), glm::vec3(500, 400, 0)};
    link.edgeB = {glm::vec3(600, 100, rise), glm::vec3(600, 400, rise)};
    link.fromPolygon = 0;
    link.toPolygon = 1;
    link.forward = link.backward = true;
    link.kind = 1;
    link.costFactor = 1.0f;
    m.links = {link};
    return m;
}

std::shared_ptr<EnemyType> jumper() {
    auto t = kit::walker();
    t->linkMask = 1;
    t->jumpAcross = JumpClips{"", "jump_loop", ""};
    t->clips["jump_loop"] = kit::clip(10);
    return t;
}

TEST(EnemyLink, AJumpAcrossFliesOverAnApex158AboveTheHigherEnd) {
    const NavMesh nav = linkedCells(158.0f);
    Arena a;
    Enemy& e = a.add(jumper(), 1, glm::vec3(470.0f, 250.0f, 0.0f));
    e.nav = &nav;
    const glm::vec3 goal(900.0f, 250.0f, 158.0f);
    const glm::vec3 waypoint = e.nextWaypoint(goal);
    ASSERT_TRUE(e.linkArmed); // exactly 158 up: the across set
    EXPECT_EQ(waypoint, e.pendingLink.linkEnd);
    ASSERT_TRUE(e.startLinkJump());
    const glm::vec3 from = e.state.pos, to = e.state.leapTo;
    EXPECT_EQ(e.state.leap, 2); // no start clip: in the air at once
    const double g = e.type->gravity;
    const double apex = std::max(double(to.z), double(from.z)) + 158.0;
    const double length = std::sqrt(2.0 * (apex - from.z) / g) + std::sqrt(2.0 * (apex - to.z) / g);
    EXPECT_NEAR(e.state.leapLength, length, 1e-5);
    const double u = std::sqrt(2.0 * g * (apex - from.z));
    double peak = 0.0, t = 0.0;
    for (int i = 0; i < 200 && e.state.leap != 0; ++i) {
        e.jumpStep(kit::kTick);
        t += kit::kTick;
        if (e.state.leap == 0) break;
        const double z = from.z + u * t - 0.5 * g * t * t;
        EXPECT_NEAR(e.state.pos.z, z, 0.05) << i;
        peak = std::max(peak, double(e.state.pos.z));
    }
    EXPECT_EQ(e.state.leap, 0);
    EXPECT_EQ(e.state.pos, to);
    EXPECT_LE(peak, apex + 1e-3);
    EXPECT_GT(peak, apex - 2.0);
}

TEST(EnemyLink, ArmingNeedsAUsableSetAndAStartWithinReach) {
    struct Case {
        const char* what;
        float rise;
        glm::vec3 from;
        bool armed;
    } cases[] = {
        {"158 up, across", 158.0f, {470, 250, 0}, true},
        {"158.5 up needs an up set", 158.5f, {470, 250, 0}, false},
        {"the start farther than 60 + radius", 158.0f, {300, 250, 0}, false},
    };
    for (const Case& c : cases) {
        const NavMesh nav = linkedCells(c.rise);
        Enemy e(jumper(), 1);
        e.state.pos = c.from;
        e.nav = &nav;
        const glm::vec3 w = e.nextWaypoint(glm::vec3(900.0f, 250.0f, c.rise));
        EXPECT_EQ(e.linkArmed, c.armed) << c.what;
        if (!c.armed) EXPECT_EQ(w.z, 0.0f) << c.what; // the link's start on the lower cell
    }
    // A jump armed in one mode does not start once the mode has changed.
    const NavMesh nav = linkedCells(100.0f);
    Enemy e(jumper(), 1);
    e.state.pos = glm::vec3(470, 250, 0);
    e.nav = &nav;
    e.nextWaypoint(glm::vec3(900.0f, 250.0f, 100.0f));
    ASSERT_TRUE(e.linkArmed);
    e.state.mode = kSearch;
    EXPECT_FALSE(e.startLinkJump());
    EXPECT_EQ(e.state.leap, 0);
}

TEST(EnemyLink, PathPointsWithinTenUnitsArePassed) {
    const NavMesh nav = testkit::gridMesh(4, 1, 500.0f, [](int, int) { return true; });
    Enemy e(kit::walker(), 1);
    e.nav = &nav;
    e.state.pos = glm::vec3(250.0f, 250.0f, 0.0f);
    const glm::vec3 goal(1750.0f, 250.0f, 0.0f);
    const glm::vec3 w = e.nextWaypoint(goal);
    EXPECT_GT(glm::length(glm::vec2(w) - glm::vec2(e.state.pos)), 10.0f);
    e.state.pos = goal - glm::vec3(5.0f, 0, 0); // one polygon: the path is the goal
    EXPECT_EQ(e.nextWaypoint(goal), goal);
    e.nav = nullptr;
    EXPECT_EQ(e.nextWaypoint(glm::vec3(9, 9, 9)), glm::vec3(9, 9, 9));
}

} // namespace
} // namespace qz::game::ai
