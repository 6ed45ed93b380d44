#include "ScriptWorld.h"
#include "support/physics/PhysicsModel.h"
#include "support/collision/CollisionMeshes.h"

#include "game/world/objects/uber/UberMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qz::game {
namespace {

using test::ScriptWorld;
namespace sa = testkit::script;

TEST(Interaction, CanStartOnlyInIdleLikeStatesOnDryGround) {
    for (int state = 0; state < 45; ++state) {
        const bool idleLike = state <= 4 || state == 8 || state == 20;
        EXPECT_EQ(canStartInteraction(state, -1), idleLike) << state;
        EXPECT_FALSE(canStartInteraction(state, 0)) << state;
    }
}

/// Object 2 ("crate") offers a handle spot on part 1. Its uber block:
/// section 0 (model 0) and section 1 (model 1, the part), which rests in
/// state 0 and goes to state 1 on trigger {20, 1} (transition 0) and back
/// on {21, 1} (transition 1); joint 0 a hinge and joint 1 a three-axis
/// body, both on section 1. Each test engages what it needs.
struct HoldWorld : ScriptWorld {
    InteractionSpot spot{1, 3, 0, 0.0f, {}};
    /// `base`: a class the objects' class derives from.
    explicit HoldWorld(std::optional<sa::ClassDef> base = std::nullopt) : ScriptWorld({}, std::move(base)) {
        formats::UberObject block;
        block.sections.resize(2);
        block.sections[1].model = 1;
        block.sections[1].stateTransitions = {{0}, {1}};
        block.sections[1].stateEntries.resize(2);
        block.sections[1].transitions.resize(2);
        for (int k = 0; k < 2; ++k) {
            formats::UberTransition& t = block.sections[1].transitions[size_t(k)];
            t.targetState = uint32_t(1 - k); // 20 engages (state 1), 21 releases (state 0)
            t.triggerKind = uint32_t(20 + k);
            t.triggerValue = 1;
        }
        block.joints.resize(2);
        block.joints[0].kind = 0;
        block.joints[0].bodyB = 1;
        block.joints[1].kind = 7;
        block.joints[1].bodyB = 1;
        world.uber().blocksForTest()[2] = block;
        world.uber().statesForTest()[2].sections.resize(2);
        world.uber().statesForTest()[2].sections[1].state = 0;
        // The handle: a spot of section 1's list, in reach anywhere.
        world.uber().statesForTest()[2].sections[1].slotList = 0;
        world.uber().objectFilesForTest()["crate"] = std::make_shared<const vrx::Drm>(
            vrx::parseDrm(testkit::writeDrm(testkit::objectPhysicsDrm(testkit::PhysicsObjectRecord{}))));
        world.uber().modelsForTest()[{"crate", 1}] = std::make_shared<const physics::ObjectPhysics>();
        physics::Spot handle;
        handle.kind = uint32_t(spot.kind);
        handle.id = uint32_t(spot.value);
        handle.sizeA = 1.0e6f;
        world.bodies().models().setSectionSpots("crate", 0, physics::SpotSet{0, {handle}});
    }
    /// Section 1's state and running transition.
    std::pair<int, int> part() const {
        const UberSectionState& r = world.uber().states().at(2).sections[1];
        return {r.state, r.transition};
    }
    void hold(float right, float forward, bool pressed = false) {
        world.controls().recordInteract(!pressed);
        Actions a;
        a.interact = true;
        a.right = right;
        a.forward = forward;
        world.interaction().clearDrives();
        world.updateInteraction(a);
    }
    /// A hinge about z through the origin, on part 1.
    UberJointState& hinge() { return world.uber().statesForTest()[2].joints[0]; }
    /// The body carrying part 1 (a movable section).
    UberJoint3State& block() { return world.uber().statesForTest()[2].joints3[1]; }
};

TEST(Interaction, EngagingNeedsANewPressAndReleasingFollowsTheButton) {
    HoldWorld w;
    w.hold(0, 0); // held from an earlier tick
    EXPECT_EQ(w.world.interaction().held().uid, 0);
    w.world.player().current.waterIndex = 0;
    w.hold(0, 0, true); // in water
    EXPECT_EQ(w.world.interaction().held().uid, 0);
    w.world.player().current.waterIndex = -1;
    w.hold(0, 0, true);
    EXPECT_EQ(w.world.interaction().held().uid, 2);
    EXPECT_EQ(w.world.interaction().held().part, 1);
    EXPECT_EQ(w.world.interaction().held().spotValue, 3);
    EXPECT_EQ(w.part(), std::pair(-1, 0)); // trigger {20, 1}: transition 0 runs
    w.hold(0, 0);
    EXPECT_EQ(w.world.interaction().held().uid, 2);
    w.world.uber().setUberSectionStateDirect(2, 1, 1, w.world.uberContext()); // the transition ends
    w.world.updateInteraction(Actions{});       // button up: released on the same tick
    EXPECT_EQ(w.world.interaction().held().uid, 0);
    EXPECT_EQ(w.world.interaction().held().part, -1);
    EXPECT_EQ(w.world.interaction().held().aligned, -1);
    EXPECT_EQ(w.part(), std::pair(-1, 1)); // trigger {21, 1}: transition 1 runs
}

TEST(Interaction, ASpotListChangeEndsTheUseOfASpotItNoLongerOffers) {
    // The crate's class hears the use's end ("instance" event 68 with -1 and
    // the spot kind): its handler keeps the kind in field 20.
    sa::ClassDef instance;
    instance.id = 102;
    instance.name = "instance";
    instance.events.assign(69, -1);
    instance.events[68] = 40;
    instance.functions = {sa::handler(40, {sa::op(0x0F, 20), sa::op(0x0A, 8), sa::op(0x2F), sa::op(0x7B)}, {4, 8})};
    physics::Spot handle;
    handle.kind = 1;
    handle.id = 3;
    handle.sizeA = 1.0e6f;
    physics::Spot other = handle;
    other.id = 4;
    struct Case {
        const char* what;
        int section;      ///< the section whose entry runs
        int32_t slotList; ///< its new spot list
        bool kept;
    };
    const Case cases[] = {
        {"a list with the same spot", 1, 16, true},
        {"a list without it", 1, 32, false},
        {"no list", 1, -1, false},
        {"the same list", 1, 0, true},
        {"another section", 0, 32, true},
    };
    for (const Case& c : cases) {
        HoldWorld w(instance);
        w.world.bodies().models().setSectionSpots("crate", 16, physics::SpotSet{0, {other, handle}});
        w.world.bodies().models().setSectionSpots("crate", 32, physics::SpotSet{0, {other}});
        w.hold(0, 0, true);
        ASSERT_EQ(w.world.interaction().held().uid, 2) << c.what;
        ASSERT_EQ(w.world.interaction().held().part, 1) << c.what;
        formats::UberStateEntry entry;
        entry.kind = 29;
        entry.offset = c.slotList;
        w.world.uber().runUberAction(2, c.section, entry, w.world.uberContext());
        EXPECT_EQ(w.world.uber().states().at(2).sections[size_t(c.section)].slotList, c.slotList) << c.what;
        EXPECT_EQ(w.world.interaction().held().uid, c.kept ? 2 : 0) << c.what;
        const script::vm::FieldMap& fields = w.world.script().findObject(2)->instance->fields;
        EXPECT_EQ(fields.contains(20), !c.kept) << c.what;
        if (!c.kept && fields.contains(20)) EXPECT_EQ(fields.at(20), 1u) << c.what; // the spot kind that was in use
    }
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
        // A joint's limit is its motor: on at speed 0 it holds with its force.
        j.motorOn = c.limited;
        j.motorForce = c.limit;
        w.world.player().current.position = {100, 0, 0};
        w.world.player().current.yaw = float(M_PI / 2); // facing along the tangent
        w.hold(0, c.forward, true);
        EXPECT_NEAR(w.world.interaction().pushDirection().y, 1.0, 1e-6);
        const UberJointState& after = w.world.uber().statesForTest()[2].joints[0];
        EXPECT_FLOAT_EQ(after.push, c.turns ? 120.0f / 100.0f / 30.0f : 0.0f) << c.forward;
        EXPECT_EQ(w.world.interaction().jointDrive().uid, c.turns ? 2 : 0) << c.forward;
        EXPECT_EQ(w.world.interaction().moveCode(), c.forward > 0.5f ? 1 : 0);
    }
}

TEST(Interaction, SliderDrivesAlongItsAxisOrHoldsStill) {
    HoldWorld w;
    UberJointState& j = w.hinge();
    j.hinge = false;
    j.axis = {1, 0, 0};
    j.mass = 0.0f;
    w.hold(0, -1.0f, true); // pull: backwards along the axis
    EXPECT_EQ(w.world.interaction().moveCode(), -1);
    const auto [speed, force] = grapplePullRate(1.0f, w.world.script().playerFloat(), 0.0f); // mass 0 counts as 1
    const UberJointState& after = w.world.uber().statesForTest()[2].joints[0];
    EXPECT_TRUE(after.pushOn);
    EXPECT_EQ(after.push, -speed);
    EXPECT_EQ(after.pushForce, force);
    w.hold(0, 0);
    EXPECT_EQ(after.push, 0.0f); // held in place
    EXPECT_EQ(w.world.interaction().jointDrive().joint, 0);
    EXPECT_EQ(w.world.interaction().moveCode(), 0);
}

TEST(Interaction, PushingABlockDrivesItsSectionByMassAndStrength) {
    HoldWorld w;
    UberJoint3State& s = w.block();
    s.offset = {100, 0, 0};
    s.mass = 0.0f; // counts as 1
    EXPECT_EQ(w.world.uber().uberSectionForPart(2, 1), 1);
    w.hold(0, 1.0f, true);
    const double h = 1, g = 0.125 * h;
    const double k = std::min(2054.3616 / g, 23.704172);
    EXPECT_TRUE(s.steering);
    EXPECT_FLOAT_EQ(s.steerGain, 0.027777778f);
    EXPECT_NEAR(s.steerVelocity.x, k, 1e-4);
    EXPECT_NEAR(s.steerVelocity.y, 0.0, 1e-6);
    EXPECT_NEAR(s.maxSteer, std::min(142.22504, 0.7585335 * g) * h / (h + g), 1e-6);
    EXPECT_EQ(w.world.interaction().moveCode(), 1);
    EXPECT_EQ(w.world.interaction().pushTarget().section, 1);
    EXPECT_EQ(w.world.interaction().held().anchorOffset, glm::vec3(-100, 0, 0));

    s.motorOn[0] = true; // a motor at speed 0 resists more than the player can push
    s.motorForce.x = 1.0f;
    s.steering = false;
    w.hold(0, 1.0f);
    EXPECT_FALSE(s.steering);
}

TEST(Interaction, ABlockPushedIntoAWallIsPutBackWhereThePlayerFollows) {
    HoldWorld w;
    UberJoint3State& s = w.block();
    s.offset = {100, 0, 0};
    s.velocity = {3, 4, 0};
    // A floor and a wall that stops the body 2 units further along x (the
    // capsule's radius and the 1 unit kept off walls beyond).
    const float wall = 2.0f + w.world.player().tuning.capsuleRadius + 1.0f;
    w.world.units().collision() = testkit::meshOf({{glm::vec3(-1000, -1000, 0), glm::vec3(1000, -1000, 0),
                                                    glm::vec3(1000, 1000, 0)},
                                         {glm::vec3(-1000, -1000, 0), glm::vec3(1000, 1000, 0), glm::vec3(-1000, 1000, 0)},
                                         {glm::vec3(wall, -1000, -100), glm::vec3(wall, 1000, -100), glm::vec3(wall, 1000, 1000)},
                                         {glm::vec3(wall, -1000, -100), glm::vec3(wall, 1000, 1000), glm::vec3(wall, -1000, 1000)}});
    Actions push;
    push.interact = true;
    push.forward = 1.0f;
    w.world.tick(push);
    ASSERT_EQ(w.world.interaction().held().uid, 2);
    w.world.player().current.state = 39; // the grab clip's state (the movement code's)
    // The physics step moves the block 10 further on (600 units a second),
    // more than the player can follow against the wall.
    s.velocity = {600, 0, 0};
    w.world.tick(push);
    // Put back by most of the 10 (how far the scene itself moved it this
    // tick decides the rest).
    EXPECT_LT(s.offset.x, 105.0f);
    EXPECT_GT(s.offset.x, 100.0f);
    EXPECT_EQ(s.velocity.x, 0.0f);
    EXPECT_EQ(s.velocity.y, 0.0f);
    EXPECT_EQ(w.world.player().current.state, 39);
    EXPECT_EQ(w.world.interaction().held().uid, 2);
}

TEST(Interaction, GrapplePullDrivesConnectedJointsButNeverGrappleAnchors) {
    HoldWorld w;
    PlayerState& p = w.world.player().current;
    p.state = 35;
    p.position = {0, 0, 0};
    p.grappleAnchor = {0, 500, 400};
    p.grappleTarget = 3; // "hook_grapple": a plain anchor
    EXPECT_FALSE(w.world.grapplePullOnObject(true));

    p.grappleTarget = 2;
    // Sections 0 (model 0), 1 (model 1, grappled: the loaded unit's grapple
    // point names model 1) and 2; the hinge (joint 0) links section 1 to 0,
    // the slider (joint 1) section 2 to 1.
    formats::UberObject& block = *w.world.uber().blocksForTest()[2];
    block.sections.resize(3);
    block.joints = {formats::UberJoint{.kind = 0, .bodyA = 0, .bodyB = 1}, formats::UberJoint{.kind = 2, .bodyA = 1, .bodyB = 2}};
    UberState& uber = w.world.uber().statesForTest()[2];
    uber.sections.resize(3);
    uber.joints[0] = UberJointState{.hinge = true, .axis = {0, 0, 1}, .pivot = {0, 600, 400}};
    uber.joints[1] = UberJointState{.hinge = false, .axis = {0, 1, 0}};
    LoadedUnit unit;
    unit.grapplePoints = {UnitData::GrapplePoint{.uid = 2, .model = 1}};
    w.world.units().loadedForTest() = {unit};
    EXPECT_FALSE(w.world.grapplePullOnObject(false));
    EXPECT_TRUE(w.world.grapplePullOnObject(true));
    // The hinge's lever (grapple point - pivot) points along the pull: no
    // turning sense, so it is left alone.
    EXPECT_EQ(uber.joints[0].push, 0.0f);
    EXPECT_FLOAT_EQ(uber.joints[1].push, -8.0f); // the slider along -y
}

/// The crate (2) has a graph whose only state takes an inserted object
/// (transition flag 0x20); the lamp (1) waits for it as its receiver.
struct SocketWorld : ScriptWorld {
    static testkit::ArchiveRecord socketFile() {
        sa::GraphRecord graph;
        graph.states = {{.id = 1, .transitions = {0}}};
        graph.transitions = {{.id = 1, .flags = 0x20, .target = 0}};
        sa::ScriptModel model;
        model.graph = graph;
        return {"pc-w\\crate.drm", sa::writeScriptModel(model)};
    }
    SocketWorld() : ScriptWorld({socketFile()}) { lamp().pendingReceiver = 2; }
    script::Object& lamp() { return *world.script().findObject(1); }
};

TEST(Portables, AnObjectGoesIntoItsPendingReceiverOnceTheReceiversGraphTakesIt) {
    struct Case {
        const char* what;
        void (*setUp)(SocketWorld&);
        bool inserted;
    };
    const Case cases[] = {
        {"waiting", [](SocketWorld&) {}, true},
        {"held", [](SocketWorld& w) { w.world.portables().hold(1); }, false},
        {"inserted once before", [](SocketWorld& w) { w.world.portables().everInsertedForTest().insert(1); }, false},
        {"no such receiver", [](SocketWorld& w) { w.lamp().pendingReceiver = 9; }, false},
        {"receiver in a transition", [](SocketWorld& w) { w.world.script().findObject(2)->graph->transition = 0; }, false},
        {"receiver without a graph", [](SocketWorld& w) { w.lamp().pendingReceiver = 3; }, false},
    };
    for (const Case& c : cases) {
        SocketWorld w;
        ASSERT_TRUE(w.world.script().findObject(2)->graph) << c.what;
        c.setUp(w);
        w.lamp().offset = {5, 5, 5};
        w.world.tickPortables(false);
        ASSERT_EQ(w.world.portables().insertions().contains(1), c.inserted) << c.what;
        if (!c.inserted) continue;
        const Insertion& in = w.world.portables().insertions().at(1);
        EXPECT_EQ(in.receiverUid, 2);
        EXPECT_EQ(in.markupIndex, -1);
        EXPECT_EQ(in.section, -1);
        EXPECT_TRUE(w.world.portables().everInserted().contains(1));
        EXPECT_EQ(w.lamp().offset, glm::vec3(0.0f));
        // Taken out again, it stays out: the receiver is still pending.
        w.world.portables().insertionsForTest().clear();
        w.world.script().findObject(2)->graph->transition = -1;
        w.world.tickPortables(false);
        EXPECT_FALSE(w.world.portables().insertions().contains(1)) << c.what;
    }
}

} // namespace
} // namespace qz::game
