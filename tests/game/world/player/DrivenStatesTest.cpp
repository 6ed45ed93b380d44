#include "PlayerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game::test {
namespace {


TEST(UseState, EntryRefusalsAndTheReturnToIdle) {
    struct Case {
        int state;
        int water;
        bool enters;
    };
    const Case cases[] = {
        {player_state::kIdle, -1, true},        {player_state::kCrouch, -1, true},
        {player_state::kLand, -1, true},        {player_state::kHang, -1, false},
        {player_state::kUse, -1, false},        {player_state::kSwimTread, 0, false},
        {player_state::kIdle, 0, false}, // in a water volume
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.setMesh(bigFloor());
        r.addClip("lever_pull", forwardClip(0, 1));
        r.s().state = c.state;
        r.s().waterIndex = c.water;
        r.s().position = {5, 5, 0};
        EXPECT_EQ(r.player.startUseClip("lever_pull", {100, 0}, 0, 1.0f), c.enters) << c.state;
        EXPECT_EQ(r.s().state, c.enters ? player_state::kUse : c.state);
        EXPECT_EQ(r.s().position, c.enters ? glm::vec3(100, 0, 0) : glm::vec3(5, 5, 0));
    }
    PlayerRig r;
    r.setMesh(bigFloor());
    r.addClip("lever_pull", forwardClip(0, 1));
    EXPECT_FALSE(r.player.startUseClip("missing", {0, 0}, 0, 0));
    ASSERT_TRUE(r.player.startUseClip("lever_pull", {0, 0}, 0, 0));
    r.ticks(1);
    r.ticks(1);
    EXPECT_EQ(r.s().state, player_state::kIdle);
    EXPECT_EQ(r.s().clip, "ng_idle");
    EXPECT_TRUE(r.s().clipLoop);
}

TEST(KnockedState, VelocityCarriesThePlayerAndDecays) {
    PlayerRig r;
    r.setMesh(bigFloor());
    r.s().state = player_state::kKnocked;
    r.s().velocity = {600, 0, 0};
    r.ticks(1);
    EXPECT_NEAR(r.s().position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(r.s().velocity.x, 600.0f * std::exp(-4.0f / 60.0f), 1e-3f);
    r.ticks(120);
    EXPECT_EQ(r.s().state, player_state::kKnocked);
}

TEST(MeleeState, AStepOverAnEdgeFalls) {
    PlayerRig r;
    std::vector<Triangle> t;
    addFloor(t, -100, -100, 100, 100, 0);
    r.setMesh(t);
    r.addClip("melee_kick", forwardClip(3000, 30));
    r.s().state = player_state::kMelee;
    r.player.playClip("melee_kick", false, false, 1.0f);
    r.ticks(10);
    EXPECT_EQ(r.s().state, player_state::kFall);
    EXPECT_GT(r.s().velocity.x, 1000.0f); // the fall keeps the step's speed
}

/// A rail of kind 8 through the given points.
formats::MarkupItem rail(std::vector<glm::vec3> points) { return {.kind = 8, .points = std::move(points)}; }

TEST(RailSlide, SlidesDownhillAcrossSegmentsAndFallsOffTheEnd) {
    PlayerRig r;
    // Rises along its point order: attachDir -1 slides from the top back to point 0.
    r.mesh.markups = {rail({{0, 0, 0}, {300, 0, 100}, {600, 0, 200}})};
    r.s().state = player_state::kRailSlide;
    r.s().attachMarkup = 0;
    r.s().attachSegment = 1;
    r.s().attachParam = r.mesh.markups[0].segmentLength3(1);
    r.s().attachDir = -1.0f;
    r.s().position = {600, 0, 200};
    float lastSpeed = 0.0f;
    int ticks = 0;
    while (r.s().state == player_state::kRailSlide && ticks++ < 600) {
        r.ticks(1);
        if (r.s().state == player_state::kRailSlide) {
            EXPECT_GE(glm::length(r.s().velocity), lastSpeed);
            lastSpeed = glm::length(r.s().velocity);
        }
    }
    EXPECT_EQ(r.s().state, player_state::kFall);
    EXPECT_EQ(r.s().attachSegment, 0);
    EXPECT_NEAR(r.s().position.x, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(r.s().grabCooldown, 0.4f);
    EXPECT_LT(r.s().velocity.x, 0.0f);
}

TEST(RailSlide, JumpAddsTheJumpSpeedAndBadAttachmentsFall) {
    PlayerRig r;
    r.mesh.markups = {rail({{0, 0, 0}, {1000, 0, 0}})};
    r.s().state = player_state::kRailSlide;
    r.s().attachMarkup = 0;
    r.s().velocity = {500, 0, 0};
    r.ticks(1, Actions{.jump = true});
    EXPECT_EQ(r.s().state, player_state::kJump);
    EXPECT_FLOAT_EQ(r.s().velocity.z, 1441.2f);
    EXPECT_EQ(r.s().velocity.x, 500.0f);
    EXPECT_EQ(r.s().grabCooldown, 0.3f);

    for (const int bad : {1, -1}) {
        PlayerRig b;
        b.mesh.markups = {rail({{0, 0, 0}, {1000, 0, 0}}), formats::MarkupItem{.kind = 1, .points = {{0, 0, 0}, {1, 0, 0}}}};
        b.s().state = player_state::kRailSlide;
        b.s().attachMarkup = bad; // a ledge, then no item
        b.s().velocity = {10, 20, 30};
        b.ticks(1);
        EXPECT_EQ(b.s().state, player_state::kFall) << bad;
        EXPECT_EQ(b.s().velocity, glm::vec3(10, 20, 30)) << bad;
    }
}

TEST(HitState, InWaterEndsInTheSwimmingIdleByDepthAndNamesOnlyWaterItems) {
    struct Case {
        uint8_t kind;   ///< of the item waterIndex names
        float below;    ///< feet below waterSurfaceZ
        int state;
    };
    const Case cases[] = {
        {10, 2.0f, player_state::kSwimUnder},
        {10, 0.5f, player_state::kSwimTread},
        {1, 2.0f, player_state::kIdle}, // not a water item: the land reaction
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.setMesh(bigFloor());
        r.mesh.markups = {formats::MarkupItem{.kind = c.kind, .points = {{-1000, -1000, -2000}, {1000, 1000, 500}}}};
        r.s().state = player_state::kHit;
        r.s().waterIndex = 0;
        r.s().position = {0, 0, c.kind == 10 ? 500.0f - 44.1f - c.below : 0.0f};
        if (c.kind == 10) {
            ASSERT_TRUE(r.player.waterSurfaceZ());
            EXPECT_FLOAT_EQ(*r.player.waterSurfaceZ(), 500.0f - 44.1f);
        } else {
            EXPECT_FALSE(r.player.waterSurfaceZ());
        }
        r.ticks(1); // the hit clip is missing: it ends at once
        EXPECT_EQ(r.s().state, c.state) << int(c.kind) << " " << c.below;
    }
}

} // namespace
} // namespace qz::game::test
