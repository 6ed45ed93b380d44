// Portable objects (stowing, the runtime's carried list, insertion into an
// uber section) and the script objects' joints and joint sounds.

#include "UberFixture.h"

#include "base/Angles.h"
#include "physics/model/ObjectPhysics.h"
#include "support/audio/AudioPlex.h"
#include "support/physics/PhysicsModel.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <string>

namespace qz::game {
namespace {

using test::UberWorld;

TEST(Portables, StowingTakesEightDistinctObjectsAndHidesThem) {
    UberWorld w({101, 102, 103, 104, 105, 106, 107, 108, 109});
    w.world.player().current.position = {10, 20, 30};
    w.world.portables().hold(101);
    const uint64_t changes = w.world.script().changeCount();
    EXPECT_TRUE(stowObject(101, w.world.portableContext()));
    EXPECT_EQ(w.world.portables().held(), 0);
    EXPECT_TRUE(w.object(101).hidden);
    EXPECT_EQ(w.object(101).position + w.object(101).offset, glm::vec3(10, 20, 30));
    EXPECT_EQ(w.world.script().changeCount(), changes + 1);
    EXPECT_FALSE(stowObject(101, w.world.portableContext())); // already stowed
    EXPECT_FALSE(stowObject(555, w.world.portableContext())); // no such object
    for (int uid = 102; uid <= 108; ++uid) EXPECT_TRUE(stowObject(uid, w.world.portableContext())) << uid;
    w.world.portables().hold(109);
    EXPECT_FALSE(stowObject(109, w.world.portableContext())); // the ninth
    EXPECT_EQ(w.world.portables().held(), 109);
    EXPECT_EQ(w.world.portables().stowed().size(), 8u);
}

TEST(Portables, TheRuntimeFollowsTheCarriedUidsAndABadUnitIndexChangesNothing) {
    UberWorld w({101, 102});
    syncRuntimeCarried(w.world.portableContext()); // no loaded units: nothing
    LoadedUnit unit;
    unit.name = "u1";
    w.world.units().loadedForTest() = {unit};
    w.world.units().setCurrentForTest(3); // outside the loaded set
    EXPECT_NO_THROW(syncRuntimeCarried(w.world.portableContext()));
    w.world.units().setCurrentForTest(0);
    w.world.portables().stowedForTest() = {102};
    w.world.portables().hold(101);
    syncRuntimeCarried(w.world.portableContext());
    EXPECT_EQ(w.object(101).unit, "u1");
}

TEST(Portables, InsertingIntoASectionStartsItsTransitionAndTakingOutReverses) {
    UberWorld w({101, 102});
    ASSERT_TRUE(w.make(101));
    formats::UberObject& block = *w.world.uber().blocksForTest().at(101);
    formats::UberSection& leaf = block.sections.at(testkit::door::kLeaf);
    // Closed goes on {20, 5} by a new transition, which the insertion
    // takes before the plain kind 22 after it.
    formats::UberTransition valued = leaf.transitions.at(0);
    valued.triggerKind = 20;
    valued.triggerValue = 5;
    formats::UberTransition plain = valued;
    plain.triggerKind = 22;
    leaf.transitions.push_back(plain);
    leaf.transitions.push_back(valued);
    leaf.stateTransitions.at(size_t(testkit::door::kClosed)) = {uint32_t(leaf.transitions.size() - 2), uint32_t(leaf.transitions.size() - 1)};
    w.world.portables().hold(102);
    w.world.player().current.state = 0;
    PickupCandidate target{101, testkit::door::kLeaf, InteractionSpot{5, 0, 0, 0.0f, {}}};
    EXPECT_FALSE(tryInsert(w.object(102), PickupCandidate{101, testkit::door::kLeaf, InteractionSpot{4, 0, 0, 0.0f, {}}},
                           w.world.portableContext()));
    w.world.player().current.state = 1; // walking: not an interaction state
    EXPECT_FALSE(tryInsert(w.object(102), target, w.world.portableContext()));
    w.world.player().current.state = 0;
    ASSERT_TRUE(tryInsert(w.object(102), target, w.world.portableContext()));
    EXPECT_EQ(w.world.portables().held(), 0);
    const Insertion& in = w.world.portables().insertions().at(102);
    EXPECT_EQ(in.receiverUid, 101);
    EXPECT_EQ(in.section, testkit::door::kLeaf);
    EXPECT_TRUE(w.world.portables().everInserted().contains(102));
    EXPECT_EQ(w.world.bodies().bodyObjectCount(), -1);
    EXPECT_EQ(w.leaf().transition, int(leaf.transitions.size() - 2)); // the first of the state's list
}

/// The reach test worked out in double precision, with the spot's bounds
/// grown (`slack` > 0) or shrunk (< 0) by that share.
bool reachedInDouble(const glm::dmat4& w, const physics::Spot& spot, glm::dvec3 player, double slack) {
    const glm::dmat4 inverse = glm::inverse(w);
    const double r = spot.sizeA * (1.0 + slack), h = spot.sizeB, band = h * slack;
    for (const double k : {-79.012505, 276.54373, 632.1}) {
        const glm::dvec4 q = inverse * glm::dvec4(player.x, player.y, player.z + k, 1.0);
        const glm::dvec3 e = glm::dvec3(q) - glm::dvec3(spot.position);
        const double flat = e.x * e.x + e.y * e.y, up = e.z + h / 2.0;
        const bool upright = flat < r * r && up >= -band && up < h + band;
        bool passes = upright;
        if (spot.value == 0) {
            passes = flat + e.z * e.z < r * r;
        } else if (spot.value == 2) {
            const double turn = std::remainder(std::atan2(e.y, e.x) - double(spot.angleA), 2.0 * std::numbers::pi);
            passes = upright && std::fabs(turn) < spot.angleB * (1.0 + slack);
        }
        if (passes) return true;
    }
    return false;
}

TEST(Portables, TheReachTestAgreesWithADoublePrecisionReference) {
    // Spots of the three shapes on turned, stretched and far-off markers,
    // the player placed in and around each; the answer must match the
    // reference wherever it is not within a ten-thousandth of an edge.
    UberWorld w;
    const physics::ObjectPhysics model; // no markers: the spot hangs on the object transform
    std::mt19937 random(5711);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const std::array<double, 3> heights{-79.012505, 276.54373, 632.1};
    int reached = 0, missed = 0;
    for (int n = 0; n < 3000; ++n) {
        physics::Spot spot;
        spot.kind = 4;
        spot.value = uint32_t(n % 3);
        spot.position = glm::vec3(uniform(-100, 100), uniform(-100, 100), uniform(-100, 100));
        spot.sizeA = float(uniform(10, 300));
        spot.sizeB = float(uniform(10, 400));
        spot.angleA = float(uniform(-3, 3));
        spot.angleB = float(uniform(0.1, 3));
        const glm::vec3 far(uniform(-20000, 20000), uniform(-20000, 20000), uniform(-2000, 2000));
        const glm::vec3 axis = glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(0.1, 1)));
        glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.0f), far), float(uniform(-3, 3)), axis);
        t = glm::scale(t, n % 4 == 0 ? glm::vec3(float(uniform(0.5, 2)), float(uniform(0.5, 2)), float(uniform(0.5, 2)))
                                     : glm::vec3(float(uniform(0.5, 2))));
        // The player's point: around the spot in its frame, then down by one of the reach heights.
        const double reach = spot.sizeA + spot.sizeB;
        const glm::dvec3 around(uniform(-0.6, 0.6), uniform(-0.6, 0.6), uniform(-0.6, 0.6));
        const glm::dvec3 local = glm::dvec3(spot.position) + around * reach;
        glm::dvec3 player = glm::dvec3(glm::dmat4(t) * glm::dvec4(local, 1.0));
        player.z -= heights[size_t(n) % 3];
        w.world.player().current.position = glm::vec3(player);
        player = glm::dvec3(w.world.player().current.position); // what the float test sees
        const bool got = spotReachable(w.world.player().current.position, model, t, spot, nullptr);
        if (reachedInDouble(glm::dmat4(t), spot, player, -1e-4)) {
            EXPECT_TRUE(got) << n;
            ++reached;
        } else if (!reachedInDouble(glm::dmat4(t), spot, player, 1e-4)) {
            EXPECT_FALSE(got) << n;
            ++missed;
        }
    }
    EXPECT_GT(reached, 300);
    EXPECT_GT(missed, 300);
}

/// The object tick's joint step alone, over `dt` seconds.
void tickJoints(World& w, float dt) { w.joints().tickObjectJoints(dt, w.script(), w.jointView(), w.objectModels()); }
/// The object tick's joint sound step alone, over `dt` seconds.
void soundJoints(World& w, float dt) { w.joints().updateJointSounds(dt, w.script(), w.jointView(), w.objectModels()); }

/// Physics models by object name, for the joints part on its own.
class NamedModels final : public ObjectPhysicsSource {
public:
    std::map<std::string, physics::ObjectPhysics> byName;
    const physics::ObjectPhysics* objectPhysics(const std::string& name) override {
        const auto found = byName.find(name);
        return found == byName.end() ? nullptr : &found->second;
    }
};

// The limits of a script object's joint, in degrees: the model's range, each
// end replaced by a limit a script set (radians), all of it lifted by the
// limits-off set.
TEST(ObjectJoints, LimitsComeFromTheModelTheScriptsAndTheLimitsOffSet) {
    NamedModels models;
    models.byName["gate"].range = glm::vec2(-30.0f, 60.0f);
    script::Object gate;
    gate.uid = 7;
    gate.name = "gate";
    script::Object bare = gate;
    bare.name = "bare"; // no model
    constexpr float kNone = 1.0e30f;
    struct Case {
        const char* what;
        const script::Object& object;
        std::optional<float> lower, upper; ///< radians
        bool off;
        std::pair<float, float> limits;    ///< degrees
    };
    const Case cases[] = {
        {"the model's range", gate, {}, {}, false, {-30.0f, 60.0f}},
        {"a script's lower end", gate, kPi / 4.0f, {}, false, {45.0f, 60.0f}},
        {"both ends from a script", gate, -kHalfPi, kPi, false, {-90.0f, 180.0f}},
        {"no model: unlimited", bare, {}, {}, false, {-kNone, kNone}},
        {"no model, a script's upper end", bare, {}, kHalfPi, false, {-kNone, 90.0f}},
        {"switched off", gate, kPi / 4.0f, kHalfPi, true, {-kNone, kNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectJoints joints;
        if (c.lower) joints.setLowerLimit(7, *c.lower);
        if (c.upper) joints.setUpperLimit(7, *c.upper);
        joints.switchLimits(7, !c.off);
        const auto [lo, hi] = joints.jointLimits(c.object, models);
        EXPECT_NEAR(lo, c.limits.first, 1e-4f);
        EXPECT_NEAR(hi, c.limits.second, 1e-4f);
    }
}

TEST(ObjectJoints, AJointMovesByItsSpeedWithinItsLimits) {
    UberWorld w({101});
    script::Object& o = w.object(50); // the object without a file: no model limits
    o.joint = script::JointState{.active = 1, .value = 0.0f, .second = 2.0f, .limits = {{0.5f, 100.0f, 3, false}}};
    w.world.joints().setLowerLimit(50, 0.0f);
    w.world.joints().setUpperLimit(50, 90.0f / 57.29578f);
    const auto [lo, hi] = w.world.joints().jointLimits(o, w.world.objectModels());
    EXPECT_EQ(lo, 0.0f);
    EXPECT_NEAR(hi, 90.0f, 1e-4);
    for (int i = 0; i < 95; ++i) tickJoints(w.world, 1.0f / 60.0f);
    EXPECT_NEAR(w.object(50).joint->value, 90.0f, 1e-3);
    EXPECT_TRUE(w.object(50).joint->limits[0].inside);
    // Limits {90, 0} hold it at 90 from both sides; the limits-off set frees it.
    w.world.joints().setLowerLimit(50, 90.0f / 57.29578f);
    w.world.joints().setUpperLimit(50, 0.0f);
    w.object(50).joint->second = -2.0f;
    tickJoints(w.world, 1.0f / 60.0f);
    EXPECT_NEAR(w.object(50).joint->value, 90.0f, 1e-3);
    w.world.joints().switchLimits(50, false);
    tickJoints(w.world, 1.0f / 60.0f);
    EXPECT_NEAR(w.object(50).joint->value, 89.0f, 1e-3);
}

TEST(ObjectJoints, SoundsFollowSpeedStopsAndAStillWorld) {
    UberWorld w({101});
    auto model = std::make_shared<physics::ObjectPhysics>();
    model->linkedData = vrx::Pointer{4, 5};
    model->endStops = true;
    model->range = glm::vec2(0.0f, 10.0f);
    w.world.bodies().models().setObjectPhysics("no_file", model);
    script::Object& o = w.object(50);
    o.joint = script::JointState{.active = 1, .value = 5.0f};
    const auto sounds = [&] { return w.world.joints().jointSoundEvents(); };
    soundJoints(w.world, 1.0f / 60.0f); // first tick: valid, not moving, idle for ever
    EXPECT_TRUE(sounds().empty());
    w.object(50).joint->value = 6.0f;
    soundJoints(w.world, 0.0f); // a still world: no speed, but it moved
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0].angularSpeed, 0.0f);
    EXPECT_EQ(sounds()[0].sounds, (std::array<int32_t, 2>{4, 5}));
    w.object(50).joint->value = 9.6f; // the upper stop zone (threshold 0.25, turning)
    soundJoints(w.world, 1.0f / 60.0f);
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_NEAR(sounds()[0].angularSpeed, 216.0f, 1e-2);
    EXPECT_TRUE(!sounds()[0].impact); // 9.6 < 9.75: between the stops
    w.object(50).joint->value = 10.0f;
    soundJoints(w.world, 1.0f / 60.0f);
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_TRUE(sounds()[0].impact);
    EXPECT_NEAR(sounds()[0].impactSpeed, 216.0f, 1e-2); // the speed of the tick before
    soundJoints(w.world, 1.0f / 60.0f);
    ASSERT_EQ(sounds().size(), 1u); // still, but under half a second
    EXPECT_FALSE(sounds()[0].impact);
    for (int i = 0; i < 30; ++i) soundJoints(w.world, 1.0f / 60.0f);
    EXPECT_TRUE(sounds().empty());
    EXPECT_FALSE(w.world.joints().jointSoundStates().empty());
    w.object(50).joint.reset(); // the joint went: its state goes on the first tick without it
    soundJoints(w.world, 1.0f / 60.0f);
    EXPECT_TRUE(w.world.joints().jointSoundStates().empty());
}

TEST(ObjectJoints, AJointMovesWatchesAndSoundsWhetherOrNotItIsPhysical) {
    // A lever whose script set its joint going without making it physical
    // turns, reports its watched range and sounds like a physical one.
    for (const uint8_t physical : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(physical));
        UberWorld w({101});
        auto model = std::make_shared<physics::ObjectPhysics>();
        model->linkedData = vrx::Pointer{4, 5};
        w.world.bodies().models().setObjectPhysics("no_file", model);
        w.object(50).joint =
            script::JointState{.active = physical, .value = 0.0f, .second = 2.0f, .limits = {{0.5f, 100.0f, 3, false}}};
        for (int i = 0; i < 30; ++i) {
            tickJoints(w.world, 1.0f / 60.0f);
            soundJoints(w.world, 1.0f / 60.0f);
        }
        EXPECT_NEAR(w.object(50).joint->value, 30.0f, 1e-3); // 2 per 1/30 s
        EXPECT_TRUE(w.object(50).joint->limits[0].inside);
        ASSERT_EQ(w.world.joints().jointSoundEvents().size(), 1u);
        EXPECT_NEAR(w.world.joints().jointSoundEvents()[0].angularSpeed, 60.0f, 1e-2);
    }
}

// A jointed model's sound is the definition its data block's pointer at
// +100 leads to; it plays at the object's placement and its end stops make
// no impact (no file says otherwise).
TEST(ObjectJoints, AJointedModelSoundsTheDefinitionItsDataBlockLinks) {
    testkit::PhysicsObjectRecord gate;
    gate.data = testkit::PhysicsDataBlock{.kind = 34};
    gate.data->kind34 = testkit::PhysicsDataBlock::Kind34{.head = {0, 0, 10}, .linked = true};
    testkit::PhysicsModelRecord model;
    model.segments = {testkit::PhysicsSegmentRecord{}};
    gate.models = {model};
    // The sound definition, a section after the object's own.
    const uint32_t sound = uint32_t(testkit::objectPhysicsDrm(gate).sections.size());
    gate.data->kind34->linkTarget = std::array<uint32_t, 2>{sound, 0};
    testkit::DrmFile file = testkit::objectPhysicsDrm(gate);
    testkit::PlexBuilder tone;
    file.sections.push_back(tone.section(7300, tone.oscillator(300.0f, 1.0f, 0)));
    const physics::ObjectPhysics read = physics::loadObjectPhysics(vrx::parseDrm(testkit::writeDrm(file)), 0);
    ASSERT_TRUE(read.linkedData.has_value());
    EXPECT_EQ(read.soundMode, 0);
    EXPECT_FALSE(read.endStops);

    UberWorld w({101});
    w.world.bodies().models().setObjectPhysics("no_file", std::make_shared<const physics::ObjectPhysics>(read));
    w.object(50).position = {100, 200, 0};
    w.object(50).motion = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 40)); // the moved point is not used
    w.object(50).joint = script::JointState{.active = 1, .value = 5.0f};
    soundJoints(w.world, 1.0f / 60.0f);
    for (float value : {6.0f, 10.0f, 10.0f}) {
        w.object(50).joint->value = value;
        soundJoints(w.world, 1.0f / 60.0f);
        ASSERT_EQ(w.world.joints().jointSoundEvents().size(), 1u) << value;
        const JointSound& j = w.world.joints().jointSoundEvents()[0];
        EXPECT_EQ(j.sounds, (std::array<int32_t, 2>{int32_t(sound), 0}));
        EXPECT_EQ(j.object, "no_file");
        EXPECT_EQ(j.position, glm::vec3(100, 200, 0));
        EXPECT_FALSE(j.impact) << "at the upper stop " << value;
    }
    // Without the pointer the model makes no joint sound.
    physics::ObjectPhysics silent = read;
    silent.linkedData.reset();
    w.world.bodies().models().setObjectPhysics("no_file", std::make_shared<const physics::ObjectPhysics>(silent));
    w.object(50).joint->value = 3.0f;
    soundJoints(w.world, 1.0f / 60.0f);
    EXPECT_TRUE(w.world.joints().jointSoundEvents().empty());
}

} // namespace
} // namespace qz::game
