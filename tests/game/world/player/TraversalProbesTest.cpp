#include "TraversalRig.h"

#include "game/world/player/Heading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qz::game::test {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(HangPose, FacesByKindSideAndPoleOrientation) {
    BlockRig r;
    r.library.ledgeGrip = {1, 2, 3};
    r.library.polePerpGrip = {4, 5, 6};
    r.library.poleParaGrip = {7, 8, 9};
    r.mesh.markups.push_back({.kind = 6, .points = {{0, 0, 800}, {0, 100, 800}}}); // a pole along +y
    struct Case {
        int item;
        bool alongPole;
        float side, yaw;
        glm::vec3 grip;
    };
    const Case cases[] = {
        {0, false, -1, 0, {1, 2, 3}},         // the ledge runs -y: side -1 faces +x, the block
        {0, false, 1, kPi, {1, 2, 3}},
        {0, true, -1, 0, {1, 2, 3}},          // a ledge has no along-the-pole hang
        {1, false, 1, kPi, {4, 5, 6}},        // across the pole
        {1, true, 1, kPi / 2, {7, 8, 9}},     // along it, facing the way it runs
        {1, true, -1, -kPi / 2, {7, 8, 9}},
    };
    for (const Case& c : cases) {
        const HangPoseResult pose = *r.player.hangPose(c.item, 0, c.alongPole, 40, c.side);
        EXPECT_NEAR(wrapAngle(pose.yaw - c.yaw), 0.0f, 1e-5f) << c.item << c.alongPole << c.side;
        const glm::vec3 hands = r.mesh.markups[size_t(c.item)].pointAlong(0, 40);
        const glm::vec3 offset = rotateByYaw(pose.yaw, c.grip);
        EXPECT_NEAR(glm::length(pose.position + offset - hands), 0.0f, 1e-3f) << c.item << c.alongPole << c.side;
    }
    for (const auto& [item, segment] : {std::pair{2, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        EXPECT_FALSE(r.player.hangPose(item, segment, false, 0, -1)) << item << " " << segment;
}

TEST(DropBeside, OneMissedProbeIsADrop) {
    struct Case {
        const char* what;
        float shelfFrom, shelfTo; ///< a shelf at 500 this far out from the ledge on the hanging side
        float side;
        bool drop;
    };
    const Case cases[] = {
        {"open to the floor 600 below", 0, 0, -1, true},
        {"the block's own top", 0, 0, 1, false},
        {"a shelf under all six probes", -300, 0, -1, false},
        {"a shelf under the first two only", -100, 0, -1, true},
        {"a shelf from 60 out: the first probe misses", -300, -60, -1, true},
    };
    for (const Case& c : cases) {
        BlockRig r;
        std::vector<Triangle> t = bigFloor();
        addBlock(t, {0, -1000, 0}, {1000, 1000, 600});
        if (c.shelfFrom < c.shelfTo) addFloor(t, c.shelfFrom, -1000, c.shelfTo, 1000, 500);
        r.setMesh(t);
        r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, -1000, 600}})};
        EXPECT_EQ(r.player.dropBeside(0, 0, 1000, c.side), c.drop) << c.what;
    }
    BlockRig r;
    EXPECT_FALSE(r.player.dropBeside(3, 0, 0, -1)); // no such item
}

// The spot at z 0 over a floor at height d: the bands are open intervals,
// probed here a hundredth inside and outside each bound.
TEST(DropClass, BandsAtTheirBounds) {
    struct Case {
        float d;
        int plain, level; ///< reference elsewhere; reference level and ahead
    };
    const Case cases[] = {
        {10, 4, 4},           {0, 4, 4},            {-0.5f, 11, 11},   {-154.857f, 11, 11}, {-154.877f, 5, 8},
        {-312.885f, 5, 8},    {-312.905f, 6, 9},    {-474.073f, 6, 9}, {-474.093f, 7, 10},  {-635.262f, 7, 10},
        {-635.282f, 4, 4},    {-1100, 4, 4}, // beyond the probe's reach
    };
    for (const Case& c : cases) {
        std::vector<Triangle> t;
        addFloor(t, -2000, -2000, 2000, 2000, c.d);
        PlayerRig r;
        r.setMesh(t);
        const glm::vec2 ahead(1, 0);
        EXPECT_EQ(dropClass(r.mesh, {0, 0}, 0, ahead, -500, ahead), c.plain) << c.d;
        EXPECT_EQ(dropClass(r.mesh, {0, 0}, 0, ahead, 0, ahead), c.level) << c.d;
        // A reference 6.3281126 below, or facing away, keeps the plain class.
        EXPECT_EQ(dropClass(r.mesh, {0, 0}, 0, ahead, -6.3281126f, ahead), c.plain) << c.d;
        EXPECT_EQ(dropClass(r.mesh, {0, 0}, 0, ahead, 0, {-1, 0}), c.plain) << c.d;
    }
    // A low ceiling over the spot leaves nothing usable.
    std::vector<Triangle> t;
    addFloor(t, -2000, -2000, 2000, 2000, 200);
    addFloor(t, -2000, -2000, 2000, 2000, 800);
    PlayerRig r;
    r.setMesh(t);
    EXPECT_FALSE(isClearAbove(r.mesh, {0, 0}, 400, {1, 0}));
    EXPECT_EQ(dropClass(r.mesh, {0, 0}, 400, {1, 0}, 0, {1, 0}), 4);
}

// Beyond the ledge 0 line: a floor level with the ledge and a wall at a
// given distance past the line.
TEST(ClimbUpKind, ByTheTopTheWallAndTheHeadroom) {
    struct Case {
        const char* what;
        float topZ;     ///< height of the block's top (the ledge stays at 600)
        float wallAt;   ///< a wall this far past the line, 0: none
        float ceiling;  ///< a ceiling this high above the ledge, 0: none
        int kind;
    };
    const Case cases[] = {
        {"open top", 600, 0, 0, 2},
        {"a top 31 below the ledge", 569, 0, 0, 1},
        {"a top 29 below", 571, 0, 0, 2},
        {"a top 41 above", 641, 0, 0, 1},
        {"room to crouch only", 600, 0, 400, 5},
        {"no room at all", 600, 0, 255, 1},
        {"a wall 120 past the line", 600, 120, 0, 8},
        {"a wall 30 past the line", 600, 30, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<Triangle> t = bigFloor();
        addBlock(t, {0, -1000, 0}, {1000, 1000, c.topZ});
        if (c.wallAt > 0) addBlock(t, {c.wallAt, -1000, 0}, {1000, 1000, 1500});
        if (c.ceiling > 0) addFloor(t, -500, -1000, 1000, 1000, 600 + c.ceiling);
        BlockRig r;
        r.setMesh(t);
        r.mesh.markups = {ledgeItem({{0, 1000, 600}, {0, -1000, 600}})};
        r.hangAt(1000);
        EXPECT_EQ(r.player.climbUpKind(), c.kind) << c.what;
        EXPECT_EQ(r.player.ledgeHasWallBehind(0, 0, 1000), c.kind == 8) << c.what;
    }
}

} // namespace
} // namespace qz::game::test
