#include "ScriptWorld.h"
#include "support/collision/CollisionMeshes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using test::ScriptWorld;

TEST(Interaction, CanStartOnlyInIdleLikeStatesOnDryGround) {
    for (int state = 0; state < 45; ++state) {
        const bool idleLike = state <= 4 || state == 8 || state == 20;
        EXPECT_EQ(canStartInteraction(state, -1), idleLike) << state;
        EXPECT_FALSE(canStartInteraction(state, 0)) << state;
    }
}

/// Object 2 ("crate") offers a handle spot on part 1; its uber state is
/// set up by each test.
struct HoldWorld : ScriptWorld {
    std::vector<std::string> triggers;
    InteractionSpot spot{1, 3, 0, 0.0f, {}};
    HoldWorld() {
        world.pickupCandidate = [this] { return PickupCandidate{2, 1, spot}; };
        world.triggerUberSection = [this](int uid, int part, int kind, int spotKind) {
            triggers.push_back(std::to_string(uid) + " " + std::to_string(part) + " " + std::to_string(kind) + " " +
                               std::to_string(spotKind));
            return true;
        };
        world.grapplePullRate = [](float, glm::vec2, float) { return std::pair(5.0f, 50.0f); };
    }
    void hold(float right, float forward, bool pressed = false) {
        world.interactWasDown = !pressed;
        Actions a;
        a.interact = true;
        a.right = right;
        a.forward = forward;
        world.pushTarget = PushTarget{};
        world.jointDrive = JointDrive{};
        world.pushDirection = glm::vec3(0.0f);
        world.updateInteraction(a);
    }
    /// A hinge about z through the origin, on part 1.
    UberJointState& hinge() {
        UberJoints& uber = world.ubers[2];
        uber.hasJoints = true;
        uber.links = {{0, -1, 1}};
        return uber.joints[0];
    }
};

TEST(Interaction, EngagingNeedsANewPressAndReleasingFollowsTheButton) {
    HoldWorld w;
    w.hold(0, 0); // held from an earlier tick
    EXPECT_EQ(w.world.interaction.uid, 0);
    w.world.player.current.waterIndex = 0;
    w.hold(0, 0, true); // in water
    EXPECT_EQ(w.world.interaction.uid, 0);
    w.world.player.current.waterIndex = -1;
    w.hold(0, 0, true);
    EXPECT_EQ(w.world.interaction.uid, 2);
    EXPECT_EQ(w.world.interaction.part, 1);
    EXPECT_EQ(w.world.interaction.spotValue, 3);
    EXPECT_EQ(w.triggers, std::vector<std::string>{"2 1 20 1"});
    w.hold(0, 0);
    EXPECT_EQ(w.world.interaction.uid, 2);
    w.world.updateInteraction(Actions{}); // button up: released on the same tick
    EXPECT_EQ(w.world.interaction.uid, 0);
    EXPECT_EQ(w.world.interaction.part, -1);
    EXPECT_EQ(w.world.interaction.aligned, -1);
    EXPECT_EQ(w.triggers, (std::vector<std::string>{"2 1 20 1", "2 1 21 1"}));
}

TEST(Interaction, HingeTurnsOutsideTheDeadZoneUnlessItsLimitHolds) {
    struct Case {
        float forward;
        bool limited;
        float limit;
        bool turns;
    };
    const Case cases[] = {
        {0.5f, false, 0, false},     // a stick at 0.5 moves nothing
        {0.51f, false, 0, true},
        {1.0f, true, 14222.6f, false}, // limit above 142.22504 x strength x lever (100)
        {1.0f, true, 14000.0f, true},
    };
    for (const Case& c : cases) {
        HoldWorld w;
        UberJointState& j = w.hinge();
        j.limit = {c.limited, 0.0f, c.limit};
        w.world.player.current.position = {100, 0, 0};
        w.world.player.current.yaw = float(M_PI / 2); // facing along the tangent
        w.hold(0, c.forward, true);
        EXPECT_NEAR(w.world.pushDirection.y, 1.0, 1e-6);
        const UberJointState& after = w.world.ubers[2].joints[0];
        EXPECT_FLOAT_EQ(after.drive.targetSpeed, c.turns ? 120.0f / 100.0f / 30.0f : 0.0f) << c.forward;
        EXPECT_EQ(w.world.jointDrive.uid, c.turns ? 2 : 0) << c.forward;
        EXPECT_EQ(w.world.moveCode, c.forward > 0.5f ? 1 : 0);
    }
}

TEST(Interaction, SliderDrivesAlongItsAxisOrHoldsStill) {
    HoldWorld w;
    UberJointState& j = w.hinge();
    j.hinge = false;
    j.axis = {1, 0, 0};
    j.mass = 0.0f;
    w.hold(0, -1.0f, true); // pull: backwards along the axis
    EXPECT_EQ(w.world.moveCode, -1);
    EXPECT_TRUE(w.world.ubers[2].joints[0].drive.active);
    EXPECT_EQ(w.world.ubers[2].joints[0].drive.targetSpeed, -5.0f);
    EXPECT_EQ(w.world.ubers[2].joints[0].drive.force, 50.0f);
    w.hold(0, 0);
    EXPECT_EQ(w.world.ubers[2].joints[0].drive.targetSpeed, 0.0f); // held in place
    EXPECT_EQ(w.world.jointDrive.joint, 0);
    EXPECT_EQ(w.world.moveCode, 0);
}

TEST(Interaction, PushingABlockDrivesItsSectionByMassAndStrength) {
    HoldWorld w;
    w.world.uberSectionForPart = [](int, int part) { return part == 1 ? 0 : -1; };
    UberSectionState& s = w.world.ubers[2].sections[0];
    s.position = {100, 0, 0};
    s.mass = 0.0f; // counts as 1
    w.hold(0, 1.0f, true);
    const double h = 1, g = 0.125 * h;
    const double k = std::min(2054.3616 / g, 23.704172);
    const UberSectionState& after = w.world.ubers[2].sections[0];
    EXPECT_TRUE(after.drive.active);
    EXPECT_FLOAT_EQ(after.drive.rate, 0.027777778f);
    EXPECT_NEAR(after.drive.velocity.x, k, 1e-4);
    EXPECT_NEAR(after.drive.velocity.y, 0.0, 1e-6);
    EXPECT_NEAR(after.drive.force, std::min(142.22504, 0.7585335 * g) * h / (h + g), 1e-6);
    EXPECT_EQ(w.world.moveCode, 1);
    EXPECT_EQ(w.world.pushTarget.section, 0);
    EXPECT_EQ(w.world.interaction.anchorOffset, glm::vec3(-100, 0, 0));

    w.world.ubers[2].sections[0].limits[0] = {true, 0.0f, 1.0f}; // resists more than the player can push
    w.world.ubers[2].sections[0].drive = {};
    w.hold(0, 1.0f);
    EXPECT_FALSE(w.world.ubers[2].sections[0].drive.active);

    HoldWorld missing;
    missing.world.uberSectionForPart = [](int, int) { return 5; };
    missing.world.ubers[2];
    EXPECT_THROW(missing.hold(0, 1.0f, true), std::out_of_range);
}

TEST(Interaction, ABlockPushedIntoAWallIsPutBackWhereThePlayerFollows) {
    HoldWorld w;
    w.world.uberSectionForPart = [](int, int part) { return part == 1 ? 0 : -1; };
    w.world.ubers[2].sections[0].position = {100, 0, 0};
    w.world.ubers[2].sections[0].motion = {3, 4};
    w.world.tickObjects = [&](float) {
        if (w.world.player.current.state == 39) w.world.ubers[2].sections[0].position.x += 10.0f;
    };
    // A floor and a wall that stops the body 2 units further along x (the
    // capsule's radius and the 1 unit kept off walls beyond).
    const float wall = 2.0f + w.world.player.tuning.capsuleRadius + 1.0f;
    w.world.collision = testkit::meshOf({{glm::vec3(-1000, -1000, 0), glm::vec3(1000, -1000, 0), glm::vec3(1000, 1000, 0)},
                                         {glm::vec3(-1000, -1000, 0), glm::vec3(1000, 1000, 0), glm::vec3(-1000, 1000, 0)},
                                         {glm::vec3(wall, -1000, -100), glm::vec3(wall, 1000, -100), glm::vec3(wall, 1000, 1000)},
                                         {glm::vec3(wall, -1000, -100), glm::vec3(wall, 1000, 1000), glm::vec3(wall, -1000, 1000)}});
    Actions push;
    push.interact = true;
    push.forward = 1.0f;
    w.world.tick(push);
    ASSERT_EQ(w.world.interaction.uid, 2);
    w.world.player.current.state = 39; // the grab clip's state (the movement code's)
    w.world.tick(push);
    EXPECT_FLOAT_EQ(w.world.ubers[2].sections[0].position.x, 102.0f); // 110 put back by (1 - 2/10) x 10
    EXPECT_EQ(w.world.ubers[2].sections[0].motion, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(w.world.player.current.state, 39);
    EXPECT_EQ(w.world.interaction.uid, 2);
}

TEST(Interaction, GrapplePullDrivesConnectedJointsButNeverGrappleAnchors) {
    HoldWorld w;
    PlayerState& p = w.world.player.current;
    p.state = 35;
    p.position = {0, 0, 0};
    p.grappleAnchor = {0, 500, 400};
    p.grappleTarget = 3; // "hook_grapple": a plain anchor
    EXPECT_FALSE(w.world.grapplePullOnObject(true));

    p.grappleTarget = 2;
    UberJoints& uber = w.world.ubers[2];
    uber.hasJoints = true;
    uber.links = {{0, 7, 1}, {0, 1, 4}};
    uber.sections[1] = {};
    uber.joints[0] = UberJointState{.hinge = true, .pivot = {0, 600, 400}, .axis = {0, 0, 1}};
    uber.joints[1] = UberJointState{.hinge = false, .axis = {0, 1, 0}};
    w.world.grappleTargetPart = [](int) { return 7; };
    w.world.uberSectionParent = [](int, int section) { return section == 1 ? 7 : -1; };
    EXPECT_FALSE(w.world.grapplePullOnObject(false));
    EXPECT_TRUE(w.world.grapplePullOnObject(true));
    // The hinge's lever (grapple point - pivot) points along the pull: no
    // turning sense, so it is left alone.
    EXPECT_EQ(uber.joints[0].drive.targetSpeed, 0.0f);
    EXPECT_FLOAT_EQ(uber.joints[1].drive.targetSpeed, -8.0f); // the slider along -y
}

} // namespace
} // namespace qz::game
