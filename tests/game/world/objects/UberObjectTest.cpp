// Uber objects on the sample door: creation, commands and transitions,
// state actions and joints, saved state, damage and blasts, watches.
#include "UberFixture.h"

#include "game/world/objects/uber/UberMath.h"

#include <gtest/gtest.h>

#include <glm/ext/matrix_transform.hpp>

#include <cmath>
#include <numbers>

namespace qz::game {
namespace {

using test::UberWorld;
namespace door = testkit::door;

constexpr double kDeg = std::numbers::pi / 180.0;

TEST(UberCreation, MakesTheRecordsOnceAndSharesTheFileAndClipsByName) {
    UberWorld w({101, 102});
    const formats::UberObject* block = w.make(101);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(w.make(101), block); // the same pointer, nothing made again
    ASSERT_EQ(block->sections.size(), 2u);
    ASSERT_EQ(w.state(101).sections.size(), 2u);
    EXPECT_EQ(w.leaf().state, door::kClosed); // the default state, entered
    EXPECT_EQ(w.leaf().transition, -1);
    EXPECT_EQ(w.leaf().hitPoints, 100.0f);
    EXPECT_EQ(w.world.uber().setStates().at(101), (std::vector<int>{0, door::kClosed}));

    const UberAnims& anims = *w.state(101).anims;
    ASSERT_EQ(anims.clips.size(), 1u);
    EXPECT_EQ(anims.names, std::vector<std::string>{"open"});
    EXPECT_EQ(double(anims.clips[0].frameCount) * anims.clips[0].frameTicks / 3000.0, 1.0);
    // Each clip's channel table, which the section poses are sampled from.
    ASSERT_EQ(anims.tables.size(), 1u);
    ASSERT_TRUE(anims.tables[0]);
    EXPECT_EQ(anims.tables[0]->frameCount(), anims.clips[0].frameCount);
    EXPECT_EQ(anims.tables[0]->groups(), (anims.clips[0].tracks.size() + 3) / 4);
    ASSERT_EQ(anims.clipSets.size(), 1u);
    EXPECT_EQ(anims.clipSets[0].clips, std::vector<uint16_t>{0});
    EXPECT_EQ(anims.clipSets[0].rate, 1.0f);
    EXPECT_EQ(anims.rootMotion.size(), 1u);

    ASSERT_NE(w.make(102), nullptr);
    EXPECT_EQ(w.state(102).anims, w.state(101).anims);
    EXPECT_NE(w.make(102), block);
    EXPECT_EQ(w.world.uber().objectFiles().size(), 1u);

    // No file: null every time, the archive asked once.
    EXPECT_EQ(w.make(50), nullptr);
    EXPECT_EQ(w.make(50), nullptr);
    EXPECT_EQ(w.world.uber().objectFiles().at("no_file"), nullptr);
    EXPECT_FALSE(w.world.uber().blocks().at(50).has_value());
}

TEST(UberCreation, NoGameDataMakesNothing) {
    UberWorld w;
    World bare{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    EXPECT_EQ(bare.uber().uberObject(w.object(101), bare.uberContext()), nullptr);
    EXPECT_TRUE(bare.uber().blocks().empty());
}

TEST(UberCommands, CommandZeroOpensTheDoorAndItsStateEngagesTheHinge) {
    UberWorld w;
    ASSERT_TRUE(w.make(101));
    EXPECT_FALSE(w.world.uber().runUberCommand(101, 1, w.world.uberContext())); // past the commands
    EXPECT_FALSE(w.world.uber().runUberCommand(7, 0, w.world.uberContext()));   // no such object
    ASSERT_TRUE(w.world.uber().runUberCommand(101, 0, w.world.uberContext()));
    EXPECT_TRUE(w.state(101).commanded);
    EXPECT_EQ(w.leaf().state, -1);
    EXPECT_EQ(w.leaf().transition, 0);
    EXPECT_EQ(w.leaf().clip, 0);                 // the clip set's first clip
    EXPECT_FLOAT_EQ(w.leaf().duration, 1.0f);    // flag bit 1: as long as the clip
    EXPECT_EQ(w.world.uber().setStates().at(101)[1], -1);
    EXPECT_TRUE(w.world.uber().runUberCommand(101, 0, w.world.uberContext())); // while it runs: skipped, still true

    w.ticks(59);
    EXPECT_EQ(w.leaf().transition, 0);
    EXPECT_TRUE(w.state(101).joints.empty());
    w.ticks(2);
    EXPECT_EQ(w.leaf().state, door::kOpen);
    EXPECT_EQ(w.leaf().transition, -1);
    EXPECT_FLOAT_EQ(w.leaf().clipTime, 1.0f); // clamped at the clip's end
    EXPECT_TRUE(w.leaf().jointed);
    EXPECT_EQ(w.world.uber().setStates().at(101), (std::vector<int>{0, door::kOpen}));
    EXPECT_EQ(w.state(101).fired, 1u); // the once-watch on entering open
    EXPECT_TRUE(w.world.uber().watchEvents().empty()); // delivered by the tick

    // The hinge, from the leaf model's HInfo record and the placement, in double precision.
    ASSERT_EQ(w.state(101).joints.count(0), 1u);
    const UberJointState& j = w.state(101).joints.at(0);
    EXPECT_TRUE(j.hinge);
    // Engaged at rest; the motor has turned it by at most one step since.
    EXPECT_GE(j.amount, 0.0f);
    EXPECT_LT(j.amount, 0.02f);
    EXPECT_NEAR(j.axis.z, 1.0, 1e-6);
    const double c = std::cos(double(test::kDoorTurn)), s = std::sin(double(test::kDoorTurn));
    EXPECT_NEAR(j.pivot.x, 300.0 + door::kHingeX * c, 1e-4);
    EXPECT_NEAR(j.pivot.y, door::kHingeX * s, 1e-4);
    // The leaf box (100 x 10 x 200, centre 100 up) turns about the vertical
    // through (-50, 0, 0): its own inertia about z plus m |d_horizontal|^2.
    const physics::ObjectPhysics* leaf =
        w.world.uber().uberSectionPhysics(w.object(101), door::kLeaf, w.world.uberContext());
    ASSERT_NE(leaf, nullptr);
    const double m = leaf->massProperties().mass;
    EXPECT_GT(m, 0.0);
    EXPECT_FLOAT_EQ(j.mass, float(m));
    EXPECT_NEAR(j.inertia, double(leaf->massProperties().inertia[2][2]) + m * 50.0 * 50.0, 1e-2);
    EXPECT_NEAR(j.lever.x, 50.0 * c, 1e-4); // centre minus pivot, turned by the placement
    EXPECT_NEAR(j.lever.z, 100.0, 1e-4);
    // Actions 12 and 13 from the range records: limits 0..90 degrees, the
    // motor 60 degrees per second as radians per 1/30 s.
    EXPECT_TRUE(j.limited);
    EXPECT_EQ(j.lower, 0.0f);
    EXPECT_NEAR(j.upper, 90.0 * kDeg, 1e-6);
    EXPECT_NEAR(j.motorSpeed, 60.0 * kDeg / 30.0, 1e-7);
    EXPECT_EQ(j.motorForce, door::kMotorForce);
    EXPECT_TRUE(j.motorOn);

    // Entering open again fires nothing more (a once-watch) and engages nothing twice.
    w.world.uber().setUberSectionStateDirect(101, door::kLeaf, door::kClosed, w.world.uberContext());
    w.world.uber().setUberSectionStateDirect(101, door::kLeaf, door::kOpen, w.world.uberContext());
    EXPECT_TRUE(w.world.uber().watchEvents().empty());
    EXPECT_EQ(w.state(101).joints.size(), 1u);
}

TEST(UberCommands, DirectStateWithoutUberDataThrowsBeforeStoringAnything) {
    UberWorld w;
    EXPECT_THROW(w.world.uber().setUberSectionStateDirect(101, 0, 0, w.world.uberContext()), std::out_of_range);
    EXPECT_FALSE(w.world.uber().states().contains(101));
}

TEST(UberActions, IndicesPastTheirListsDoNothing) {
    UberWorld w;
    ASSERT_TRUE(w.make(101));
    w.world.uber().setUberSectionStateDirect(101, door::kLeaf, door::kOpen, w.world.uberContext());
    const UberJointState before = w.state(101).joints.at(0);
    const struct {
        uint32_t kind;
        int32_t joint, range;
    } cases[] = {{9, 5, -1}, {9, -1, -1}, {12, 0, 7}, {13, 0, 2}, {12, 3, 0}};
    for (const auto& c : cases) {
        formats::UberStateEntry e;
        e.kind = c.kind;
        e.joint = c.joint;
        e.parameter = c.range;
        w.world.uber().runUberAction(101, door::kLeaf, e, w.world.uberContext());
        EXPECT_EQ(w.state(101).joints.size(), 1u) << c.kind;
        EXPECT_EQ(w.state(101).joints.at(0).upper, before.upper) << c.kind;
        EXPECT_EQ(w.state(101).joints.at(0).motorSpeed, before.motorSpeed) << c.kind;
    }
    formats::UberStateEntry override;
    override.kind = 1;
    override.value = 0x1FF;
    w.world.uber().runUberAction(101, door::kLeaf, override, w.world.uberContext());
    EXPECT_EQ(w.leaf().modelOverride, 255);
    EXPECT_THROW(w.world.uber().runUberAction(7, 0, override, w.world.uberContext()), std::out_of_range);
}

TEST(UberActions, ReleasingTheHingeDetachesTheLeafWithoutVelocity) {
    UberWorld w;
    ASSERT_TRUE(w.make(101));
    w.world.uber().setUberSectionStateDirect(101, door::kLeaf, door::kOpen, w.world.uberContext());
    w.state(101).joints.at(0).amount = 0.25f;
    formats::UberStateEntry release;
    release.kind = 10;
    release.joint = 0;
    w.world.uber().runUberAction(101, door::kLeaf, release, w.world.uberContext());
    EXPECT_TRUE(w.state(101).joints.empty());
    EXPECT_TRUE(w.leaf().detached);
    EXPECT_EQ(w.leaf().detachVelocity, glm::vec3(0.0f));
    // Where the hinge held it: the placement times the joint's turn about the pivot.
    const glm::mat4 p = w.object(101).placementMatrix();
    const std::optional<glm::mat4> now =
        w.world.uber().uberSectionTransform(101, door::kLeaf, nullptr, w.world.uberView());
    ASSERT_TRUE(now);
    const glm::vec4 corner = p * *now * glm::vec4(door::kHingeX + 100.0f, 0, 0, 1);
    const glm::vec3 pivot = glm::vec3(p * glm::vec4(door::kHingeX, 0, 0, 1));
    EXPECT_NEAR(glm::distance(glm::vec3(corner), pivot), 100.0, 1e-3);
    EXPECT_NEAR(std::atan2(corner.y - pivot.y, corner.x - pivot.x), double(test::kDoorTurn) + 0.25, 1e-4);
}

TEST(UberDamage, AHitLowersHitPointsAndBlowsTheOpenLeafIntoABlast) {
    UberWorld w;
    ASSERT_TRUE(w.make(101));
    w.world.uber().damageUberObject(101, 0, 60.0f, w.world.uberContext()); // closed: no trigger-17 transition
    EXPECT_EQ(w.leaf().hitPoints, 40.0f);
    EXPECT_EQ(w.leaf().state, door::kClosed);
    w.world.uber().setUberSectionStateDirect(101, door::kLeaf, door::kOpen, w.world.uberContext());
    w.world.uber().damageUberObject(101, 0, 45.0f, w.world.uberContext()); // not above 50
    EXPECT_EQ(w.leaf().transition, -1);
    w.world.uber().damageUberObject(101, 0, 60.0f, w.world.uberContext());
    EXPECT_EQ(w.leaf().hitPoints, 0.0f); // never below 0
    EXPECT_EQ(w.leaf().transition, 1);
    w.ticks(1); // duration 0: done at the next tick
    EXPECT_EQ(w.leaf().state, door::kBlown);
    ASSERT_EQ(w.world.combat().pendingBlasts().size(), 1u);
    const PendingBlast& b = w.world.combat().pendingBlasts()[0];
    const BlastDefinition& d = b.blast;
    EXPECT_EQ((std::array<float, 6>{d.maxDamage, d.minDamage, d.radius, d.nearPush, d.farPush, d.liftAngle}),
              (std::array<float, 6>{80, 10, 300, 5, 2, 30}));
    EXPECT_EQ(b.countdown, 1);
    EXPECT_EQ(b.cause, int(~(101u * 64u + 1u)));
    EXPECT_NEAR(glm::distance(b.at, test::kDoorAt), 0.0, 1e-4); // no marker: the section's origin
    EXPECT_TRUE(w.world.progress().collected().contains(int(101u | 0x20000000u)));
    // Blowing a second door reads the blast object's file no more.
    EXPECT_EQ(w.world.uber().blastDefinitionCount(), 1u);
}

TEST(UberSavedState, RestoresSectionsOfEveryLengthAndJoints) {
    UberWorld w;
    w.world.uber().pendingStatesForTest()[101] = nlohmann::json::parse(R"({
        "sections": [[0, -1, 0, 0], [2, -1, 0.5, 0, 70, false, -1, 0, 0.25, 1, false, 3, true, false,
                     [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1],
                     [0, -50, 0, 0, 0, 0, 1, -0.5, 1.0, 1]]],
        "fired": 1, "commanded": true,
        "joints": [[0, 0.3, 0.01, 0, 1.5, true, 0.02, 400, false]],
        "links": [4], "watches": [[1, 0, 0, 0, true]]})");
    ASSERT_TRUE(w.make(101));
    EXPECT_FALSE(w.world.uber().pendingStates().contains(101));
    const UberSectionState& r = w.leaf();
    EXPECT_EQ(r.state, door::kOpen);
    EXPECT_EQ(r.timer, 0.5f);
    EXPECT_EQ(r.hitPoints, 70.0f);
    EXPECT_EQ(r.clipTime, 0.25f);
    EXPECT_EQ(r.modelOverride, 3);
    EXPECT_TRUE(r.jointed);
    EXPECT_EQ(r.baseMatrix[3], glm::vec4(5, 0, 0, 1));
    EXPECT_EQ(r.hingeParent, 0);
    EXPECT_EQ(r.hingePivot, glm::vec3(-50, 0, 0));
    EXPECT_EQ(r.hingeLower, -0.5f);
    EXPECT_TRUE(r.hingeLimited);
    EXPECT_EQ(w.world.uber().setStates().at(101), (std::vector<int>{0, door::kOpen}));
    EXPECT_TRUE(w.state(101).commanded);
    EXPECT_EQ(w.state(101).fired, 1u);
    EXPECT_EQ(w.state(101).links, std::set<int>{4});
    ASSERT_EQ(w.state(101).jointWatches.size(), 1u);
    const UberJointState& j = w.state(101).joints.at(0);
    EXPECT_EQ(j.amount, 0.3f);
    EXPECT_EQ(j.upper, 1.5f);
    EXPECT_EQ(j.motorForce, 400.0f);
    EXPECT_FALSE(j.motorOn);
    EXPECT_TRUE(w.world.outbox().messages().empty());
}

TEST(UberSavedState, ShortRecordsRerunOnlyTheModelAndClipActions) {
    UberWorld w;
    w.world.uber().pendingStatesForTest()[101] =
        nlohmann::json::parse(R"({"sections": [[0, -1, 0, 0], [2, -1, 0, 0]], "fired": 0, "commanded": false})");
    ASSERT_TRUE(w.make(101));
    EXPECT_EQ(w.leaf().state, door::kOpen);
    EXPECT_TRUE(w.state(101).joints.empty()); // the open state's joint actions do not run again
    EXPECT_EQ(w.world.uber().setStates().at(101), (std::vector<int>{0, door::kOpen}));
}

TEST(UberSavedState, AMismatchEntersTheDefaultStatesWithOneWarning) {
    const char* cases[] = {
        R"({"sections": [[0, -1, 0, 0]], "fired": 0, "commanded": false})",                           // too few
        R"({"sections": [[0, -1, 0, 0], [1, -1, 0, 0], [0, -1, 0, 0]], "fired": 0, "commanded": false})", // too many
        R"({"sections": [[0, -1, 0, 0], [5, -1, 0, 0]], "fired": 0, "commanded": false})",             // state outside
        R"({"sections": [[0, -1, 0, 0], [-1, 9, 0, 0]], "fired": 0, "commanded": false})",             // transition outside
        R"({"sections": [[0, -1, 0, 0], [1, -1, "x", 0]], "fired": 0, "commanded": false})",           // not a number
        R"({"sections": [[0, -1, 0], [1, -1, 0, 0]], "fired": 0, "commanded": false})",                // three items
        R"({"sections": [[0, -1, 0, 0], [1, -1, 0, 0]], "commanded": false})",                         // no "fired"
        R"({"sections": [[0, -1, 0, 0], [1, -1, 0, 0]], "fired": 0, "commanded": false, "joints": [[0, "a"]]})",
    };
    for (const char* text : cases) {
        UberWorld w;
        w.world.uber().pendingStatesForTest()[101] = nlohmann::json::parse(text);
        ASSERT_TRUE(w.make(101)) << text;
        EXPECT_EQ(w.leaf().state, door::kClosed) << text;
        EXPECT_FALSE(w.state(101).commanded) << text;
        EXPECT_TRUE(w.state(101).joints.empty()) << text;
        EXPECT_EQ(w.world.outbox().messages().size(), 1u) << text;
        EXPECT_FALSE(w.world.uber().pendingStates().contains(101)) << text;
    }
}

TEST(UberSections, ConditionsWatchesAndTriggers) {
    UberWorld w;
    ASSERT_TRUE(w.make(101));
    EXPECT_FALSE(w.world.uber().uberConditionsMet(101, std::vector<formats::UberCondition>{}));
    EXPECT_TRUE(w.world.uber().uberConditionsMet(101, std::vector<formats::UberCondition>{{-1, 2, 0}}));
    EXPECT_TRUE(w.world.uber().uberConditionsMet(101, std::vector<formats::UberCondition>{{1, 1, door::kClosed}}));
    EXPECT_FALSE(w.world.uber().uberConditionsMet(101, std::vector<formats::UberCondition>{{1, 2, 0}}));
    EXPECT_FALSE(w.world.uber().uberConditionsMet(101, std::vector<formats::UberCondition>{{5, 1, 0}}));
    // A script's trigger must match kind and value exactly; a hidden section takes none.
    EXPECT_FALSE(w.world.uber().triggerUberSection(101, 1, 13, 2));
    w.leaf().hidden = true;
    EXPECT_FALSE(w.world.uber().triggerUberSection(101, 1, 13, 1));
    w.leaf().hidden = false;
    EXPECT_TRUE(w.world.uber().triggerUberSection(101, 1, 13, 1));
    EXPECT_FALSE(w.world.uber().triggerUberSection(101, 1, 13, 1)); // now in a transition
}

TEST(UberMath, GrapplePullRateFollowsMassStrengthAndResistance) {
    const struct {
        float mass, strength, resistance;
        double speed, force;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0, 0.0},
        {100.0f, 1.0f, 0.0f, 23.704172, 9.481669 * 100.0 / 112.5},
        {100.0f, 1.0f, 75.9f, 0.0, 0.0}, // at least the most force: no pull
        {400.0f, 2.0f, 10.0f, 23.704172 * 2.0, 2.0 * std::min(142.22504, 0.7585335 * 50.0) * 400.0 / 450.0 *
                                                   (142.22504 * 2.0 - 10.0) / (142.22504 * 2.0)},
    };
    for (const auto& c : cases) {
        const auto [speed, force] = grapplePullRate(c.mass, c.strength, c.resistance);
        EXPECT_NEAR(speed, c.speed, 1e-4) << c.mass;
        EXPECT_NEAR(force, c.force, 1e-4) << c.mass;
    }
}

TEST(UberMath, JointMatrixTurnsAboutThePivotOrSlidesAlongTheAxis) {
    UberJointState hinge;
    hinge.axis = {0, 0, 1};
    hinge.pivot = {10, 0, 0};
    hinge.amount = float(std::numbers::pi / 2);
    const glm::vec4 p = uberJointMatrix(hinge) * glm::vec4(20, 0, 5, 1);
    EXPECT_NEAR(p.x, 10.0, 1e-5);
    EXPECT_NEAR(p.y, 10.0, 1e-5);
    EXPECT_NEAR(p.z, 5.0, 1e-5);
    UberJointState slider;
    slider.hinge = false;
    slider.axis = {0, 1, 0};
    slider.amount = 7.0f;
    EXPECT_EQ(uberJointMatrix(slider) * glm::vec4(1, 2, 3, 1), glm::vec4(1, 9, 3, 1));
}

TEST(ObjectBones, NothingWithoutTheObjectItsClipsOrASkeleton) {
    UberWorld w;
    EXPECT_TRUE(w.world.objectBones(101, -1).empty()); // no clips
    EXPECT_TRUE(w.world.objectBones(7, -1).empty());   // no object
    EXPECT_TRUE(w.world.objectBones(101, 1).empty());  // a section without a skeleton
}

} // namespace
} // namespace qz::game
