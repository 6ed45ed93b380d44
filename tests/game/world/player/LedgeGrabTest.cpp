#include "TraversalRig.h"

#include "game/world/player/LedgeGrabSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace qz::game::test {
namespace {

/// The local minima of |a + v t + g t^2| over (0, horizon] found by dense
/// sampling in double, with the horizon when still approaching there.
std::vector<double> sampledMinima(glm::dvec3 a, glm::dvec3 v, glm::dvec3 g, double horizon) {
    const auto d2 = [&](double t) {
        const glm::dvec3 p = a + v * t + g * (t * t);
        return glm::dot(p, p);
    };
    std::vector<double> out;
    const int n = 400000;
    const double step = horizon / n;
    for (int i = 1; i < n; ++i) {
        const double t = i * step;
        if (d2(t) < d2(t - step) && d2(t) <= d2(t + step)) out.push_back(t);
    }
    if (d2(horizon) < d2(horizon - step)) out.push_back(horizon);
    return out;
}

TEST(ClosestApproach, TimesAgreeWithDenseSampling) {
    struct Case {
        const char* what;
        glm::vec3 a, v, g;
        float horizon;
    };
    const glm::vec3 arc(0, 0, -2.862215f);
    const Case cases[] = {
        {"rising through the line and falling back through it", {-150, 0, -94.31f}, {0, 0, 48.04f}, arc, 40},
        {"passing a fixed point once", {-300, 50, 20}, {20, 0, 10}, arc, 40},
        {"still approaching at the horizon", {-500, 0, 0}, {5, 0, 0}, {0, 0, 0}, 40},
        {"moving away from the start", {10, 0, 0}, {3, 0, 0}, {0, 0, 0}, 40},
        {"a straight line passing by", {-100, 30, 0}, {10, 0, 0}, {0, 0, 0}, 40},
        {"falling past below", {0, 0, 300}, {0, 2, 0}, arc, 30},
    };
    for (const Case& c : cases) {
        const ApproachTimes times = closestApproachTimes(c.a, c.v, c.g, c.horizon);
        const std::vector<double> want = sampledMinima(c.a, c.v, c.g, c.horizon);
        // At most two bisected minima, then the horizon when still closing.
        ASSERT_EQ(size_t(times.count), std::min<size_t>(want.size(), 3)) << c.what;
        for (int i = 0; i < times.count; ++i) EXPECT_NEAR(times.t[size_t(i)], want[size_t(i)], 2e-3) << c.what;
    }
}

/// A standing jump straight up at (x, y) on the floor: the search of the
/// take-off with the catch rules of set 1.
LedgeGrabQuery straightUp(glm::vec2 xy, float z = 0.0f) {
    LedgeGrabQuery q;
    q.start = {xy, z + 300};
    q.grab1 = {xy, z + 505.69f};
    q.grab2 = {xy, z};
    q.vel = {0, 0, 48.04f};
    q.ref = {xy, z};
    q.dir = {1, 0};
    q.horizon = 40;
    q.minT = 1;
    q.angle = 2.0944f;
    q.dist = 20;
    q.descending = true;
    q.classOn = true;
    q.mode = 1;
    q.minZ = z + 158;
    return q;
}

TEST(LedgeGrab, AStraightUpJumpCatchesTheLedgeAsTheHandsComeDownThroughIt) {
    BlockRig r;
    r.s().position = {-150, 0, 0};
    const LedgeGrabResult found = findLedgeGrab(r.player, straightUp({-150, 0}));
    ASSERT_EQ(found.markupIndex, 0);
    EXPECT_EQ(found.segment, 0);
    EXPECT_NEAR(found.distance, 1000.0f, 1e-3f);
    EXPECT_EQ(found.side, -1.0f);
    // The feet's arc passes closest to the line at its apex, 8.39 frames in
    // (48.04 / 5.72443), still rising too little to count: the high catch
    // (rule 4) takes it there, before the hands come down through it.
    EXPECT_EQ(found.rule, 4);
    EXPECT_NEAR(found.time, 48.04 / 5.72443, 1e-3);
    // The culling box changes nothing but the work.
    const LedgeGrabResult all = searchLedgeGrab(r.player, straightUp({-150, 0}), false);
    EXPECT_EQ(all.markupIndex, found.markupIndex);
    EXPECT_EQ(all.time, found.time);
}

TEST(LedgeGrab, CandidatesAcceptedAndRefused) {
    struct Case {
        const char* what;
        std::function<void(BlockRig&, LedgeGrabQuery&)> setUp;
        int markup;         ///< -1: nothing found
        float distance = 0; ///< along the segment, when found
        int rule = 4;
    };
    const Case cases[] = {
        {"the plain catch", [](BlockRig&, LedgeGrabQuery&) {}, 0, 1000},
        {"no markup at all", [](BlockRig& r, LedgeGrabQuery&) { r.mesh.markups.clear(); }, -1},
        {"the ledge the player holds is skipped", [](BlockRig& r, LedgeGrabQuery&) { r.s().attachMarkup = 0; }, -1},
        {"a ledge too high to reach", [](BlockRig& r, LedgeGrabQuery&) {
             r.mesh.markups = {ledgeItem({{0, 1000, 1200}, {0, -1000, 1200}})};
         }, -1},
        {"79 units at a ledge's end are never caught", [](BlockRig& r, LedgeGrabQuery& q) {
             r.s().position.y = 960;
             q = straightUp({-150, 960});
         }, 0, 79},
        {"a one-segment ledge shorter than 158 is caught at its middle", [](BlockRig& r, LedgeGrabQuery& q) {
             r.mesh.markups = {ledgeItem({{0, 50, 600}, {0, -50, 600}})};
             r.s().position.y = 30;
             q = straightUp({-150, 30});
         }, 0, 50},
        {"of two equal catches the first found stays", [](BlockRig& r, LedgeGrabQuery&) {
             r.mesh.markups.push_back(r.mesh.markups[0]);
         }, 0, 1000},
        {"the hands' catch when the high catch is out of reach", [](BlockRig& r, LedgeGrabQuery&) {
             r.mesh.markups = {ledgeItem({{0, 1000, 250}, {0, -1000, 250}})}; // 250: below the high catch's 300
         }, 0, 1000, 2},
        {"ground less than 200 below on the hanging side", [](BlockRig& r, LedgeGrabQuery&) {
             std::vector<Triangle> t = bigFloor();
             addBlock(t, {0, -1000, 0}, {1000, 1000, 600});
             addFloor(t, -400, -1000, 0, 1000, 450); // a shelf 150 below the ledge, under the player
             r.setMesh(t);
             r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, -1000, 600}})};
         }, -1},
        {"a jump starting away from the ledge's hanging side", [](BlockRig& r, LedgeGrabQuery& q) {
             r.s().position = {150, 0, 600};
             q = straightUp({150, 0}, 600); // on the top: below minZ and over no drop
         }, -1},
    };
    for (const Case& c : cases) {
        BlockRig r;
        r.s().position = {-150, 0, 0};
        LedgeGrabQuery q = straightUp({-150, 0});
        c.setUp(r, q);
        const LedgeGrabResult found = findLedgeGrab(r.player, q);
        EXPECT_EQ(found.markupIndex, c.markup) << c.what;
        if (c.markup < 0) {
            EXPECT_EQ(found.time, 0.0f) << c.what;
            continue;
        }
        EXPECT_NEAR(found.distance, c.distance, 1e-2f) << c.what;
        EXPECT_EQ(found.rule, c.rule) << c.what;
    }
}

// A shelf 100 below the ledge on its hanging side, 60 wide, from 60 to 120
// out: the catch's drop class is 11 (a step down), which every rule of set
// 1 refuses; the drop test still passes (its first probe, 40 out, misses
// the shelf). With the class off the class is 0 and the catch is taken.
TEST(LedgeGrab, WithoutTheDropClassTheClassTestsPass) {
    BlockRig r;
    std::vector<Triangle> t = bigFloor();
    addBlock(t, {0, -1000, 0}, {1000, 1000, 600});
    addFloor(t, -120, -1000, -60, 1000, 500);
    r.setMesh(t);
    r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, -1000, 600}})};
    r.s().position = {-150, 0, 0};
    LedgeGrabQuery q = straightUp({-150, 0});
    EXPECT_EQ(findLedgeGrab(r.player, q).markupIndex, -1);
    q.classOn = false;
    EXPECT_EQ(findLedgeGrab(r.player, q).markupIndex, 0);
}

// Set 2 for a ledge over a middle drop (class 6: the player's side floor
// 400 below): rules 1 and 2 refuse class 6; rule 3 has no class tests but
// admits only contexts 16 to 20, and a context of 0 skips the filter.
TEST(LedgeGrab, ContextZeroSkipsTheContextFilters) {
    std::vector<Triangle> t;
    addFloor(t, -3000, -3000, 3000, 3000, 200);
    addBlock(t, {0, -1000, 200}, {1000, 1000, 600});
    struct Case {
        int32_t context;
        int markup, rule;
    };
    for (const Case c : {Case{0, 0, 3}, Case{16, 0, 3}, Case{1, -1, 0}}) {
        BlockRig r;
        r.setMesh(t);
        r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, -1000, 600}})};
        r.s().position = {-150, 0, 200};
        LedgeGrabQuery q = straightUp({-150, 0}, 200);
        q.minZ = -1e9f;
        q.mode = 2;
        q.context = c.context;
        const LedgeGrabResult found = findLedgeGrab(r.player, q);
        EXPECT_EQ(found.markupIndex, c.markup) << c.context;
        if (c.markup >= 0) EXPECT_EQ(found.rule, c.rule) << c.context;
    }
}

} // namespace
} // namespace qz::game::test
