// Objects in the physics scene: the sample block dropping on its
// three-axis joint, the door's hinge motor, a loose object drawn where its
// body is, the hinge drive rules, the hazard primitives and their distances.
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/combat/ShotStep.h"
#include "game/world/objects/hazards/ObjectHazards.h"
#include "game/world/player/grapple/GrapplePoint.h"
#include "script/RuntimeFixture.h"
#include "support/archive/Archive.h"
#include "support/archive/ObjectData.h"
#include "support/collision/CollisionMeshes.h"
#include "support/level/SampleBlock.h"
#include "support/level/SamplePortables.h"
#include "support/level/UberDoor.h"
#include "vrx/BigfileSet.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>

namespace qz::game {
namespace {

namespace st = script::test;
namespace door = testkit::door;
namespace block = testkit::block;
namespace spikes = testkit::spikes;

constexpr float kDt = 1.0f / 60.0f;
constexpr uint16_t kSwitchId = 80;
constexpr uint16_t kCrateId = 81;
constexpr uint16_t kGateId = 82;

/// A World on a 6000 x 6000 floor at z 0 with the sample door (101), the
/// block (201, 280 above the floor), the spikes (202), a switch (301) and a
/// crate (302), all of script class "thing".
struct ObjectWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};

    ObjectWorld() {
        const std::string list = testkit::writeObjectList({{door::kObjectId, door::kName},
                                                           {door::kBlastObjectId, door::kBlastName},
                                                           {block::kObjectId, block::kName},
                                                           {spikes::kObjectId, spikes::kName},
                                                           {kSwitchId, "sample_switch"},
                                                           {kCrateId, "crate"},
                                                           {kGateId, "gate"}});
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                               {door::kFile, testkit::writeDrm(testkit::sampleDoorFile())},
                               {door::kBlastFile, testkit::writeDrm(testkit::sampleDoorBlastFile())},
                               {block::kFile, testkit::writeDrm(testkit::sampleBlockFile())},
                               {spikes::kFile, testkit::writeDrm(testkit::sampleSpikesFile())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        st::sa::ScriptUnit unit;
        unit.classes = {st::scriptClass(101, "thing")};
        unit.intros = {st::intro(101, uint16_t(door::kObjectId), 101, {0, 600, 0}),
                       st::intro(201, uint16_t(block::kObjectId), 101, {600, 0, 280}),
                       st::intro(202, uint16_t(spikes::kObjectId), 101, {-600, -600, 0}),
                       st::intro(301, kSwitchId, 101, {0, -900, 0}), st::intro(302, kCrateId, 101, {900, 900, 0}),
                       st::intro(303, kGateId, 101, {-900, 900, 0})};
        world.script().syncUnits({st::unitRef("u1", unit, *world.script().archive())});
        LoadedUnit floor;
        floor.name = "u1";
        floor.collision = testkit::meshOf({{glm::vec3(-3000, -3000, 0), glm::vec3(3000, -3000, 0), glm::vec3(3000, 3000, 0)},
                                           {glm::vec3(-3000, -3000, 0), glm::vec3(3000, 3000, 0), glm::vec3(-3000, 3000, 0)}});
        world.units().loadedForTest().push_back(std::move(floor));
        world.player().current.position = {-2000, 2000, 0};
        world.combat().health().health = 1000.0f;
    }

    script::Object& object(int uid) {
        script::Object* o = world.script().findObject(uid);
        if (!o) throw std::runtime_error("no object " + std::to_string(uid));
        return *o;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) world.tickObjects(kDt);
    }
};

TEST(ObjectPhysicsStep, TheBlockDropsOntoTheFloorAndTheDoorSwingsToItsLimit) {
    ObjectWorld w;
    ASSERT_TRUE(w.world.uber().runUberCommand(101, 0, w.world.uberContext()));
    w.ticks(180);
    const UberState& crate = w.world.uber().states().at(201);
    ASSERT_EQ(crate.joints3.count(0), 1u);
    EXPECT_NEAR(crate.joints3.at(0).offset.z, -280.0f, 2.0f);
    EXPECT_NEAR(crate.joints3.at(0).offset.x, 0.0f, 1.0f);
    const UberJointState& hinge = w.world.uber().states().at(101).joints.at(0);
    EXPECT_GE(hinge.amount, 1.5f);
    EXPECT_LE(hinge.amount, 1.58f);

    // Both are drawn where the scene put them: the crate's section on the
    // floor, the leaf turned by the hinge's angle.
    const std::map<int, std::vector<glm::mat4>> moving = dynamicObjects(w.world.dynamicObjectsView());
    ASSERT_EQ(moving.count(201), 1u);
    EXPECT_NEAR(moving.at(201).at(0)[3].z, 0.0f, 2.0f);
    ASSERT_EQ(moving.count(101), 1u);
    const glm::mat4& leaf = moving.at(101).at(door::kLeaf);
    EXPECT_NEAR(std::atan2(leaf[0].y, leaf[0].x), hinge.amount, 1e-3);
    EXPECT_EQ(moving.count(202), 0u); // the spikes never move
}

TEST(ObjectPhysicsStep, TheDoorsHingeSoundsWhileItSwingsThenFallsSilent) {
    // The hinge's sound is the definition its target pointer names: the
    // sound section of the door's file, at its start.
    const testkit::DrmFile file = testkit::sampleDoorFile();
    const auto section = std::find_if(file.sections.begin(), file.sections.end(),
                                      [](const testkit::DrmSection& s) { return s.id == door::kHingeSoundId; });
    ASSERT_NE(section, file.sections.end());
    const std::array<int32_t, 2> sound{int32_t(section - file.sections.begin()), 0};

    ObjectWorld w;
    ASSERT_TRUE(w.world.uber().runUberCommand(101, 0, w.world.uberContext()));
    int sounding = 0, impacts = 0, lastSounding = -1;
    float fastest = 0.0f;
    for (int k = 0; k < 240; ++k) {
        w.world.tickObjects(kDt);
        for (const JointSound& j : w.world.joints().jointSoundEvents()) {
            ASSERT_EQ(j.uid, 101);
            ASSERT_EQ(j.joint, 0);
            EXPECT_EQ(j.object, door::kName);
            EXPECT_EQ(j.sounds, sound);
            EXPECT_EQ(j.linearSpeed, 0.0f); // a hinge turns
            fastest = std::max(fastest, j.angularSpeed);
            impacts += j.impact ? 1 : 0;
            ++sounding;
            lastSounding = k;
        }
    }
    EXPECT_GT(sounding, 30);
    EXPECT_GT(fastest, 30.0f); // degrees a second
    EXPECT_LE(impacts, 1);     // at most once, at the upper stop
    // Half a second after the leaf halts at its limit the hinge is quiet.
    EXPECT_LT(lastSounding, 200);
    EXPECT_TRUE(w.world.joints().jointSoundEvents().empty());
}

TEST(ObjectPhysicsStep, ALooseObjectFallsWithItsBodyAndIsDrawnAtIt) {
    ObjectWorld w;
    w.object(302).position.z = 500.0f;
    w.object(302).loose = true;
    // The crate has no file: its model goes straight into the cache.
    physics::ObjectPhysics model;
    model.segments = {glm::mat4(1.0f)};
    physics::ObjectPhysics::Primitive box;
    box.kind = 1;
    box.size = {60, 60, 60};
    box.mass = 20;
    box.attributes[1] = 1;
    model.primitives = {box};
    w.world.bodies().models().setObjectPhysics("crate", std::make_shared<const physics::ObjectPhysics>(model));
    w.ticks(60);
    const std::optional<glm::mat4> body = w.world.bodies().scene().bodyMatrix(302);
    ASSERT_TRUE(body.has_value());
    EXPECT_LT((*body)[3].z, 500.0f);
    const std::vector<glm::mat4> drawn = dynamicObjects(w.world.dynamicObjectsView()).at(302);
    ASSERT_EQ(drawn.size(), 1u);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(drawn[0][c][r], (*body)[c][r], 1e-3f) << c << " " << r;
    // A thrown object starts with its launch velocity, which one step consumes.
    w.world.combat().melee().launch[302] = {0, 0, 100};
    w.ticks(1);
    EXPECT_TRUE(w.world.combat().melee().launch.empty());
}

TEST(ObjectPhysicsStep, ARopeOnAnUberObjectPullsItsJointsAMountedPullDoesNot) {
    // The door swings open on its hinge; one tick with the grapple on the
    // leaf, against the same tick without it.
    const auto hingeAfter = [](int grapple, uint8_t kind) {
        ObjectWorld w;
        EXPECT_TRUE(w.world.uber().runUberCommand(101, 0, w.world.uberContext()));
        w.ticks(75);
        EXPECT_EQ(w.world.uber().states().at(101).joints.count(0), 1u);
        PlayerState& p = w.world.player().current;
        p.grappleTarget = grapple;
        p.grappleKind = kind;
        p.grappleAnchor = {40, 600, 150};
        w.ticks(1);
        return w.world.uber().states().at(101).joints.at(0).amount;
    };
    const float free = hingeAfter(0, 0);
    EXPECT_NE(hingeAfter(101, uint8_t(GrappleKind::Ceiling)), free);
    EXPECT_NE(hingeAfter(101, uint8_t(GrappleKind::Wall)), free);
    EXPECT_EQ(hingeAfter(101, uint8_t(GrappleKind::Mounted)), free);
}

TEST(ObjectPhysicsStep, HingeDriveRules) {
    struct Case {
        const char* what;
        int uid;
        int state;
        bool commanded;
        bool grapple;
        float upper;
        bool motorOn;
        float target;
    };
    const Case cases[] = {
        {"a commanded uber object opens to 80 degrees", 101, 0, true, true, 1.0f, true, 1.3962635f},
        {"a grapple drive wins over the kind rules", 101, 2, false, true, 1.0f, true, 0.25f},
        {"no object: back to 0", 999, 2, false, false, 1.0f, true, 0.0f},
        {"a door in state 2 opens to 80 degrees", 101, 2, false, false, 1.0f, true, 1.3962635f},
        {"a door elsewhere goes to its upper limit", 101, 0, false, false, 1.0f, true, 1.0f},
        {"an upper limit of 2 degrees counts as closed", 101, 0, false, false, 0.0349f, true, 0.0f},
        {"a switch in state 2 opens to 40 degrees", 301, 2, false, false, 1.0f, true, 0.69813174f},
        {"another object in state 2 opens to 80 degrees", 302, 2, false, false, 1.0f, true, 1.3962635f},
        {"otherwise it is driven shut", 302, 0, false, false, 1.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        ObjectWorld w;
        physics::MassProperties mass;
        mass.mass = 10.0f;
        const int body = w.world.bodies().scene().addHingeBody(mass, glm::mat4(1.0f));
        const int joint = w.world.bodies().scene().addHingeJoint(body, glm::vec3(0.0f), glm::vec3(0, 0, 1));
        w.world.bodies().scene().hingeJoints()[size_t(joint)].limitMax = c.upper;
        PieceSource source;
        source.uid = c.uid;
        source.joint = joint;
        w.world.bodies().clear();
        w.world.bodies().addPieceSource(source);
        if (script::Object* o = w.world.script().findObject(c.uid)) o->state = c.state;
        if (c.uid == 101) {
            ASSERT_NE(w.world.uber().uberObject(w.object(101), w.world.uberContext()), nullptr);
            w.world.uber().statesForTest().at(101).commanded = c.commanded;
        }
        if (c.grapple) w.world.joints().requestHingeDrive(c.uid, {0.25f, 1.5f});
        stepPhysics(kDt, w.world.physicsStepContext());
        const physics::HingeJointDesc& h = w.world.bodies().scene().hingeJoints()[size_t(joint)];
        EXPECT_EQ(h.motorEnabled, c.motorOn) << c.what;
        EXPECT_FLOAT_EQ(h.motorTarget, c.target) << c.what;
        if (c.grapple && !c.commanded) EXPECT_FLOAT_EQ(h.motorMaxSpeed, 1.5f) << c.what;
    }
}

/// A grapple model (data kind 34): a 100-unit box of 40 kg whose first
/// HInfo record (kind 0) is the hinge, and optionally a grapple ring.
std::shared_ptr<const physics::ObjectPhysics> grappleModel(bool ring, bool noGrapple = false) {
    physics::ObjectPhysics m;
    m.dataKind = 34;
    m.dataFlag3 = noGrapple;
    m.segments = {glm::mat4(1.0f)};
    physics::ObjectPhysics::Primitive box;
    box.kind = 1;
    box.size = {100, 10, 200};
    box.position = {50, 0, 100};
    box.mass = 40;
    box.attributes[1] = 1;
    m.primitives = {box};
    m.jointFrames = {{.position = {0, 0, 0}, .angles = {0, 0, 0}, .kind = 0}};
    if (ring) m.points = {{.id = 1, .flags = 0x4}};
    return std::make_shared<const physics::ObjectPhysics>(m);
}

TEST(ObjectBodies, PiecesSourcesAndHingesOfTheObjects) {
    ObjectWorld w;
    w.world.bodies().models().setObjectPhysics("gate", grappleModel(false));
    w.world.joints().setUpperLimit(303, 1.2f);
    w.ticks(1);
    const auto& sources = w.world.bodies().pieceSources();
    ASSERT_EQ(sources.size(), w.world.units().collision().pieces.size());
    // The door: its leaf section's model and its own model (the frame's
    // root section); the block its own model; the gate its hinged box.
    std::vector<std::tuple<int, int, int>> seen; // uid, section, joint >= 0
    for (const PieceSource& s : sources) seen.emplace_back(s.uid, s.section, s.joint >= 0 ? 1 : 0);
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{101, door::kLeaf, 0}, {101, -1, 0}, {201, -1, 0}, {303, -1, 1}}));
    EXPECT_EQ(w.world.bodies().bodyObjectCount(), int64_t(w.world.script().objects().size()));
    ASSERT_EQ(w.world.joints().sceneHinges().size(), 1u);
    const physics::HingeJointDesc& hinge = w.world.bodies().scene().hingeJoints()[size_t(w.world.joints().sceneHinges()[0].joint)];
    EXPECT_EQ(hinge.limitMin, 0.0f);      // the scene's default
    EXPECT_EQ(hinge.limitMax, 1.2f);      // the override
    EXPECT_EQ(hinge.motorMaxTorque, 1e11f);
    EXPECT_FALSE(w.world.objectPlaces().hasGrappleRing(303));

    // A rebuild keeps the hinge's angle; limits switched off are +-pi.
    w.world.bodies().scene().setJointValue(w.world.joints().sceneHinges()[0].joint, 0.7f);
    w.world.joints().switchLimits(303, false);
    w.world.bodies().requestRebuild();
    addObjectBodies(w.world.bodyContext());
    ASSERT_EQ(w.world.joints().sceneHinges().size(), 1u);
    const int joint = w.world.joints().sceneHinges()[0].joint;
    EXPECT_NEAR(w.world.bodies().scene().jointValue(joint), 0.7f, 1e-4f);
    EXPECT_FLOAT_EQ(w.world.bodies().scene().hingeJoints()[size_t(joint)].limitMin, -3.1415927f);
    EXPECT_FLOAT_EQ(w.world.bodies().scene().hingeJoints()[size_t(joint)].limitMax, 3.1415927f);

    // A hidden root section leaves the door its section's pieces only; an
    // intangible object has none.
    w.world.uber().statesForTest().at(101).sections[door::kFrame].hidden = true;
    w.world.uber().statesForTest().at(201).intangible = true;
    addObjectBodies(w.world.bodyContext());
    seen.clear();
    for (const PieceSource& s : w.world.bodies().pieceSources()) seen.emplace_back(s.uid, s.section, s.joint >= 0 ? 1 : 0);
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{101, door::kLeaf, 0}, {303, -1, 1}}));
}

// A jointed object's model gives its joint limits and drive only when both
// its flags 0 and 3 are set and its range is not empty; otherwise the joint
// takes its own limits and the default drive.
TEST(ObjectPhysicsStep, AModelGivesAnObjectJointItsLimitsOnlyWithBothFlags) {
    struct Case {
        bool flag0, flag3;
        glm::vec2 range;
        bool fromModel;
    };
    const Case cases[] = {{true, true, {-30, 20}, true},
                          {true, false, {-30, 20}, false},
                          {false, true, {-30, 20}, false},
                          {true, true, {20, -30}, false}};
    for (const Case& c : cases) {
        ObjectWorld w;
        physics::ObjectPhysics gate = *grappleModel(false);
        gate.dataFlag0 = c.flag0;
        gate.dataFlag3 = c.flag3;
        gate.range = c.range;
        gate.rangeParams = {60.0f, 700.0f};
        w.world.bodies().models().setObjectPhysics("gate", std::make_shared<const physics::ObjectPhysics>(gate));
        w.object(303).joint = script::JointState{.active = 1, .limits = {{-10.0f, 5.0f, 1, false}}};
        w.ticks(1);
        ASSERT_TRUE(w.world.joints().objectJoints().contains(303)) << c.flag0 << c.flag3;
        const UberJointState& j = w.world.joints().objectJoints().at(303);
        const std::string what = "flags " + std::to_string(c.flag0) + std::to_string(c.flag3);
        EXPECT_EQ(j.lower, c.fromModel ? -30.0f : -10.0f) << what;
        EXPECT_EQ(j.upper, c.fromModel ? 20.0f : 0.0f) << what;
        EXPECT_EQ(j.motorSpeed, c.fromModel ? 2.0f : 4.0f) << what;
        if (c.fromModel) EXPECT_EQ(j.motorForce, 700.0f) << what;
    }
}

TEST(ObjectBodies, GrappleRingsAndTheHingesThatOfferThem) {
    struct Case {
        const char* what;
        bool ring;
        bool noGrapple;
        bool expected;
    };
    const Case cases[] = {{"a ring", true, false, true}, {"no ring point", false, false, false}, {"grapple off", true, true, false}};
    for (const Case& c : cases) {
        ObjectWorld w;
        w.world.bodies().models().setObjectPhysics("gate", grappleModel(c.ring, c.noGrapple));
        EXPECT_EQ(w.world.objectPlaces().hasGrappleRing(303), c.expected) << c.what;
        EXPECT_FALSE(w.world.objectPlaces().hasGrappleRing(999)) << c.what;
        w.ticks(1);
        const std::optional<RingHinge> hinge = w.world.bodies().grappleRingHinge(303);
        ASSERT_TRUE(hinge.has_value()) << c.what;
        // A ring turns the hinge about the frame's Z axis, else about its X axis.
        EXPECT_EQ(hinge->axis, c.expected ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0)) << c.what;
        EXPECT_FLOAT_EQ(hinge->high, 1.4162635f) << c.what;
    }
}

TEST(ObjectPhysicsStep, JointWatchesFollowTheirRangeBounds) {
    ObjectWorld w;
    ASSERT_TRUE(w.world.uber().runUberCommand(101, 0, w.world.uberContext()));
    w.ticks(61); // open: the hinge is engaged, limits 0..90 degrees (range 0)
    UberState& s = w.world.uber().statesForTest().at(101);
    ASSERT_EQ(s.joints.count(0), 1u);
    s.jointWatches = {{.section = door::kLeaf, .joint = 0, .range = 0, .kind = 0, .inside = false},
                      {.section = door::kLeaf, .joint = 0, .range = 0, .kind = 2, .inside = false},
                      {.section = door::kLeaf, .joint = 5, .range = 0, .kind = 0, .inside = false}};
    struct Case {
        float degrees;
        bool inside;
    };
    const Case cases[] = {{0.0f, true}, {45.0f, true}, {91.0f, false}, {-1.0f, false}, {std::nanf(""), false}, {10.0f, true}};
    for (const Case& c : cases) {
        w.world.uber().statesForTest().at(101).joints.at(0).amount = c.degrees * 0.017453292f;
        w.world.uber().updateJointWatches();
        const std::vector<UberJointWatch>& watches = w.world.uber().states().at(101).jointWatches;
        EXPECT_EQ(watches[0].inside, c.inside) << c.degrees;
        EXPECT_FALSE(watches[1].inside) << "a kind other than 0 or 1 is skipped";
        EXPECT_FALSE(watches[2].inside) << "a joint that is not engaged is skipped";
    }
}

TEST(ObjectPhysicsStep, OnlyWatchesOfAKnownRangePushALooseObjectsSlider) {
    // The crate, loose, rides an uber slider along x (joint 0 carrying its
    // root section); a watch that is inside pushes the slider, unless its
    // range is not one of the object's range records (a restored save of
    // other data).
    struct Case {
        int32_t range;
        bool pushed;
    };
    const Case cases[] = {{0, true}, {1, false}, {-1, false}};
    for (const Case& c : cases) {
        ObjectWorld w;
        formats::UberObject block;
        block.sections.resize(1);
        block.sections[0].model = 0;
        block.joints = {formats::UberJoint{.kind = 2, .bodyA = -1, .bodyB = 0}};
        block.parameters.resize(1);
        w.world.uber().blocksForTest()[302] = block;
        UberState& s = w.world.uber().statesForTest()[302];
        s.sections.resize(1);
        s.joints[0] = UberJointState{.hinge = false, .axis = {1, 0, 0}};
        s.jointWatches = {{.section = 0, .joint = 0, .range = c.range, .kind = 0, .inside = true}};
        w.object(302).loose = true;
        ASSERT_EQ(w.world.uber().uberRootJoint(302, w.world.uberView()), 0) << c.range;
        for (int i = 0; i < 10; ++i) stepPhysics(kDt, w.world.physicsStepContext());
        const float v = w.world.uber().states().at(302).joints.at(0).velocity;
        if (c.pushed)
            EXPECT_LT(v, -1.0f) << c.range;
        else
            EXPECT_NEAR(v, 0.0f, 0.01f) << c.range;
    }
}

TEST(ObjectTick, LongInsertedObjectsBecomePolesInTheirReceivers) {
    struct Case {
        glm::vec3 size;
        bool pole;
    };
    const Case cases[] = {{{30, 10, 9}, true}, {{30, 10, 11}, false}};
    for (const Case& c : cases) {
        ObjectWorld w;
        physics::ObjectPhysics rod;
        rod.boundsMin = -c.size * 0.5f;
        rod.boundsMax = c.size * 0.5f;
        w.world.bodies().models().setObjectPhysics("crate", std::make_shared<const physics::ObjectPhysics>(rod));
        w.world.bodies().models().setObjectPhysics("gate", grappleModel(false));
        w.world.portables().insertionsForTest()[302] = Insertion{.receiverUid = 303, .markupIndex = -1, .section = -1};
        w.object(302).loose = true;
        const size_t before = w.world.units().collision().markups.size();
        tickInsertions(kDt, w.world.objectTickContext());
        EXPECT_FALSE(w.object(302).loose);
        // The rod sits at the receiver's insertion point: the gate's own
        // transform, as nothing in its model names another.
        const glm::mat4 at = w.object(302).placementMatrix() * w.object(302).motion;
        EXPECT_NEAR(at[3].x, -900.0f, 1e-3f);
        EXPECT_NEAR(at[3].y, 900.0f, 1e-3f);
        if (!c.pole) {
            EXPECT_EQ(w.world.units().collision().markups.size(), before);
            EXPECT_EQ(w.world.portables().insertions().at(302).markupIndex, -1);
            continue;
        }
        ASSERT_EQ(w.world.units().collision().markups.size(), before + 1);
        const int index = w.world.portables().insertions().at(302).markupIndex;
        EXPECT_EQ(index, int(before));
        const formats::MarkupItem& item = w.world.units().collision().markups[size_t(index)];
        EXPECT_EQ(item.kind, 6);
        ASSERT_EQ(item.points.size(), 2u);
        EXPECT_NEAR(item.points[0].x, -915.0f, 1e-3f);
        EXPECT_NEAR(item.points[1].x, -885.0f, 1e-3f);
        // The next tick rewrites the same item.
        tickInsertions(kDt, w.world.objectTickContext());
        EXPECT_EQ(w.world.units().collision().markups.size(), before + 1);
    }
}

TEST(ObjectHazards, TheSpikesHurtAStillPlayerBesideThemOnceAReactionAllows) {
    ObjectWorld w;
    w.ticks(1); // builds the hazards
    ASSERT_EQ(w.world.hazards().primitives().size(), 1u);
    const HazardPrimitive& h = w.world.hazards().primitives()[0];
    EXPECT_EQ(h.uid, 202);
    EXPECT_EQ(h.damage, 25.0f);
    EXPECT_TRUE(h.hurtsWhenStill);
    EXPECT_TRUE(h.worldValid);
    EXPECT_TRUE(w.world.hazards().hits().empty()); // the player is far away

    w.world.player().current.position = {-540, -600, 0};
    w.ticks(1);
    ASSERT_EQ(w.world.hazards().hits().size(), 1u);
    EXPECT_EQ(w.world.hazards().hits()[0].uid, 202);
    EXPECT_EQ(w.world.hazards().hits()[0].amount, 25.0f);
    EXPECT_EQ(w.world.combat().health().health, 975.0f);

    // A primitive that only hurts while moving does not, standing still.
    ObjectWorld still;
    still.ticks(1);
    still.world.hazards().primitivesForTest()[0].hurtsWhenStill = false;
    still.world.player().current.position = {-540, -600, 0};
    still.ticks(3);
    EXPECT_TRUE(still.world.hazards().hits().empty());
    EXPECT_EQ(still.world.combat().health().health, 1000.0f);
    // ... but does once it moves faster than 1/12 unit a tick.
    still.object(202).offset = {0, 0.5f, 0};
    still.ticks(1);
    EXPECT_EQ(still.world.hazards().hits().size(), 1u);

    // A dead player is not hurt, yet the primitives are still placed.
    ObjectWorld dead;
    dead.ticks(1);
    dead.world.combat().health().health = 0.0f;
    dead.world.player().current.position = {-540, -600, 0};
    dead.world.hazards().primitivesForTest()[0].worldValid = false;
    dead.ticks(1);
    EXPECT_TRUE(dead.world.hazards().hits().empty());
    EXPECT_TRUE(dead.world.hazards().primitives()[0].worldValid);
}

TEST(ObjectHazards, RebuildKeepsLastPositionsByOccurrenceAndTakesOnlyDamagingPrimitives) {
    ObjectWorld w;
    physics::ObjectPhysics model;
    model.segments = {glm::mat4(1.0f)};
    for (const int16_t damage : {int16_t(0), int16_t(-5), int16_t(12)}) {
        physics::ObjectPhysics::Primitive p;
        p.kind = 0;
        p.radius = 10.0f;
        p.signedParam = damage;
        model.primitives.push_back(p);
    }
    w.world.bodies().models().setObjectPhysics("crate", std::make_shared<const physics::ObjectPhysics>(model));
    w.world.hazards().rebuildObjectPrimitives(w.world.script(), w.world.bodies().pieceSources(), w.world.hazardModels(),
                                              w.world.objectModels());
    std::vector<float> damages;
    for (const HazardPrimitive& h : w.world.hazards().primitives())
        if (h.uid == 302) damages.push_back(h.damage);
    EXPECT_EQ(damages, (std::vector<float>{-5.0f, 12.0f}));

    // The crate's second primitive keeps its last position; a saved entry
    // for its first wins over the live one.
    size_t first = 0;
    while (w.world.hazards().primitives()[first].uid != 302) ++first;
    w.world.hazards().primitivesForTest()[first].lastPosition = {1, 2, 3};
    w.world.hazards().primitivesForTest()[first].lastValid = true;
    w.world.hazards().primitivesForTest()[first + 1].lastPosition = {4, 5, 6};
    w.world.hazards().primitivesForTest()[first + 1].lastValid = true;
    w.world.hazards().pendingForTest()[{302, 0}] = {7, 8, 9};
    w.world.hazards().rebuildObjectPrimitives(w.world.script(), w.world.bodies().pieceSources(), w.world.hazardModels(),
                                              w.world.objectModels());
    EXPECT_EQ(w.world.hazards().primitives()[first].lastPosition, glm::vec3(7, 8, 9));
    EXPECT_EQ(w.world.hazards().primitives()[first + 1].lastPosition, glm::vec3(4, 5, 6));
    EXPECT_TRUE(w.world.hazards().primitives()[first + 1].lastValid);
    EXPECT_TRUE(w.world.hazards().pendingPositions().empty());
    EXPECT_EQ(w.world.hazards().objectCount(), int64_t(w.world.script().objects().size()));
}

TEST(ObjectClips, StateAnimationsUberSectionsAndTheirEnds) {
    ObjectWorld w;
    anim::Clip active, idle;
    active.frameCount = 30;
    active.frameTicks = 100; // 1 s
    idle.frameCount = 60;
    idle.frameTicks = 50; // 1 s
    script::Object& lever = w.object(301);
    lever.clips = std::make_shared<const std::vector<anim::Clip>>(std::vector<anim::Clip>{active, idle});
    lever.clipNames = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"pull", "rest"});
    lever.t = 0.25;
    ASSERT_TRUE(w.world.uber().runUberCommand(101, 0, w.world.uberContext()));
    w.ticks(30);

    struct Case {
        int state;
        bool twoClips;
        const char* clip; ///< null: not listed
        bool loop;
    };
    const Case cases[] = {{1, true, "pull", false}, {2, true, "rest", true}, {3, true, "rest", false},
                          {0, true, nullptr, false}, {3, false, nullptr, false}};
    for (const Case& c : cases) {
        script::Object& o = w.object(301);
        o.state = c.state;
        if (!c.twoClips) o.clips = std::make_shared<const std::vector<anim::Clip>>(std::vector<anim::Clip>{active});
        const std::vector<ObjectClip> list = w.world.objectClipList();
        const auto it = std::find_if(list.begin(), list.end(), [](const ObjectClip& e) { return e.uid == 301; });
        if (!c.clip) {
            EXPECT_EQ(it, list.end()) << c.state;
            continue;
        }
        ASSERT_NE(it, list.end()) << c.state;
        EXPECT_EQ(it->clip, c.clip);
        EXPECT_EQ(it->loop, c.loop);
        EXPECT_EQ(it->time, 0.25);
        EXPECT_EQ(it->duration, 1.0);
        EXPECT_EQ(it->section, -1);
        EXPECT_EQ(it->model, "sample_switch");
    }

    // The door's leaf plays "open" half way; at its end it is no longer listed.
    const auto leafClip = [&] {
        const std::vector<ObjectClip> list = w.world.objectClipList();
        const auto it = std::find_if(list.begin(), list.end(), [](const ObjectClip& e) { return e.uid == 101; });
        return it == list.end() ? std::optional<ObjectClip>() : std::optional<ObjectClip>(*it);
    };
    const std::optional<ObjectClip> open = leafClip();
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->clip, "open");
    EXPECT_EQ(open->section, door::kLeaf);
    EXPECT_NEAR(open->time, 0.5, 1e-5);
    EXPECT_EQ(open->transform[3], glm::vec4(0, 600, 0, 1)); // the leaf has not turned yet
    w.ticks(31);
    EXPECT_FALSE(leafClip().has_value());
}

TEST(ObjectRagdolls, ThePlayersRagdollStartsRunsAndEndsWhenSettled) {
    // A two-bone ragdoll lying on the floor: requested (1), running once
    // handed to the scene (2), over once every body sleeps (3).
    // A three-bone chain standing upright from 20 above the floor.
    AnimLibrary anims;
    physics::RagdollDesc doll;
    doll.totalMass = 50.0f;
    doll.bones.resize(3);
    for (int i = 0; i < 3; ++i)
        doll.bones[size_t(i)] = {.startBone = i, .endBone = i + 1, .parent = i - 1, .massPercent = 30.0f, .radius = 8.0f,
                                 .jointKind = i == 2 ? 3 : 1, .limits = {-20, 40, 0, 0, -30}};
    anims.ragdoll = doll;
    for (int i = 0; i < 4; ++i) anims.restPositions.push_back(glm::vec3(0, 0, 20.0f + 40.0f * float(i)));
    World world{collision::CollisionMesh{}, &anims, Spawn{}, PlayerTuning{}};
    LoadedUnit floor;
    floor.name = "u1";
    floor.collision = testkit::meshOf({{glm::vec3(-3000, -3000, 0), glm::vec3(3000, -3000, 0), glm::vec3(3000, 3000, 0)},
                                       {glm::vec3(-3000, -3000, 0), glm::vec3(3000, 3000, 0), glm::vec3(-3000, 3000, 0)}});
    world.units().loadedForTest().push_back(std::move(floor));
    world.player().current.state = player_state::kDead; // no capsule in the scene

    stepPhysics(kDt, world.physicsStepContext());
    EXPECT_FALSE(world.bodies().scene().ragdollPose(-1).has_value()); // phase 0: none

    world.combat().state().ragdollPhase = 1;
    for (int i = 0; i < 2; ++i) world.combat().state().ragdoll.push_back(glm::translate(glm::mat4(1.0f), anims.restPositions[size_t(i)]));
    // A bone count that does not match: no ragdoll, the phase kept.
    stepPhysics(kDt, world.physicsStepContext());
    EXPECT_EQ(world.combat().state().ragdollPhase, 1);
    EXPECT_FALSE(world.bodies().scene().ragdollPose(-1).has_value());

    world.combat().state().ragdoll.push_back(glm::translate(glm::mat4(1.0f), anims.restPositions[2]));
    stepPhysics(kDt, world.physicsStepContext());
    EXPECT_EQ(world.combat().state().ragdollPhase, 2);
    ASSERT_TRUE(world.bodies().scene().ragdollPose(-1).has_value());
    for (int i = 0; i < 1800 && world.combat().state().ragdollPhase == 2; ++i) stepPhysics(kDt, world.physicsStepContext());
    EXPECT_EQ(world.combat().state().ragdollPhase, 3);
    const glm::mat4 last = world.combat().state().ragdoll[0];
    stepPhysics(kDt, world.physicsStepContext()); // over: no longer requested, the bones keep the last pose
    EXPECT_FALSE(world.bodies().scene().ragdollPose(-1).has_value());
    EXPECT_EQ(world.combat().state().ragdoll[0], last);
    EXPECT_GT(last[3].z, -1.0f); // on the floor, not through it
}

TEST(ObjectTick, SectionClipsWithRootMotionLoopOncePerCompletedLoop) {
    struct Case {
        const char* what;
        uint16_t frames;
        float rate;
        bool loop;
        int ticks;
        double time;  ///< expected clipTime, worked out in double
        int loops;    ///< root motions carried into the base
    };
    // 30 frames of 100 ticks: 1 s long, a loop of 29/30 s.
    const double loopLength = 29.0 / 30.0;
    const Case cases[] = {
        {"two loops in one tick", 30, 150.0f, true, 1, 2.5 - 2 * loopLength, 2},
        {"one frame: no loop length, it runs on", 1, 1.0f, true, 10, 10.0 / 60.0, 0},
        {"not looping: held at the end", 30, 90.0f, false, 1, 1.0, 0},
        {"not looping, backwards: below 0", 30, -6.0f, false, 1, -0.1, 0},
    };
    for (const Case& c : cases) {
        ObjectWorld w;
        ASSERT_NE(w.world.uber().uberObject(w.object(101), w.world.uberContext()), nullptr);
        UberState& s = w.world.uber().statesForTest().at(101);
        anim::Clip clip = s.anims->clips[0];
        clip.frameCount = c.frames;
        clip.frameTicks = 100;
        s.anims->setClip(0, std::move(clip));
        s.anims->rootMotion[0] = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
        UberSectionState& leaf = s.sections[door::kLeaf];
        leaf.clip = 0;
        leaf.clipTime = 0.0f;
        leaf.clipRate = c.rate;
        leaf.clipLoop = c.loop;
        w.ticks(c.ticks);
        const UberSectionState& now = w.world.uber().states().at(101).sections[door::kLeaf];
        EXPECT_NEAR(now.clipTime, c.time, 1e-5) << c.what;
        EXPECT_NEAR(now.baseMatrix[3].x, 5.0 * c.loops, 1e-5) << c.what;
    }
}

/// The exact distance from point p to the shape in its own frame, in double.
double shapeDistance(const HazardPrimitive& h, glm::dvec3 p, glm::dvec3 scale) {
    switch (h.shape) {
    case 0:
        return glm::length(p) - double(h.radius) * scale.x;
    case 1: {
        const glm::dvec3 half = 0.5 * glm::dvec3(h.size) * scale;
        return glm::length(glm::max(glm::abs(p) - half, glm::dvec3(0.0)));
    }
    default: {
        const double e = 0.5 * double(h.length) * scale.z;
        const glm::dvec3 axis(0.0, 0.0, std::clamp(p.z, -e, e));
        return glm::length(p - axis) - double(h.radius) * scale.x;
    }
    }
}

TEST(ObjectHazards, DistancesAgreeWithADoublePrecisionSearchAlongTheSegment) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), positive(0.5f, 2.0f);
    for (int n = 0; n < 300; ++n) {
        HazardPrimitive h;
        h.shape = uint8_t(n % 3);
        h.radius = 20.0f + 30.0f * positive(random);
        h.length = n % 9 == 2 ? 0.0f : 100.0f * positive(random); // some capsules are spheres
        h.size = glm::vec3(100.0f * positive(random), 80.0f * positive(random), 60.0f * positive(random));
        const glm::vec3 scale(positive(random), positive(random), positive(random));
        const glm::quat turn = glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
        const glm::vec3 at(200.0f * unit(random), 200.0f * unit(random), 200.0f * unit(random));
        const glm::mat4 world = glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(turn) * glm::scale(glm::mat4(1.0f), scale);
        const glm::vec3 p0(300.0f * unit(random), 300.0f * unit(random), 300.0f * unit(random));
        const glm::vec3 p1 = p0 + glm::vec3(0, 0, 150.0f * positive(random));
        const float got = hazardDistance(h, world, p0, p1);

        // Brute force: many points of the segment in the primitive's frame.
        const glm::dmat4 inverse = glm::inverse(glm::dmat4(glm::translate(glm::mat4(1.0f), at) * glm::mat4_cast(turn)));
        double best = 1e300;
        constexpr int kSamples = 4000;
        for (int i = 0; i <= kSamples; ++i) {
            const double t = double(i) / kSamples;
            const glm::dvec3 p = glm::dvec3(p0) * (1.0 - t) + glm::dvec3(p1) * t;
            best = std::min(best, shapeDistance(h, glm::dvec3(inverse * glm::dvec4(p, 1.0)), glm::dvec3(scale)));
        }
        // The box search finds the segment's nearest point (the distance is
        // convex along it); inside a box the distance is 0.
        EXPECT_NEAR(got, h.shape == 1 ? std::max(best, 0.0) : best, 0.05 + 1e-4 * std::abs(best))
            << "case " << n << " shape " << int(h.shape);
    }
    // A squashed frame never hurts.
    HazardPrimitive sphere;
    sphere.radius = 10.0f;
    EXPECT_EQ(hazardDistance(sphere, glm::scale(glm::mat4(1.0f), glm::vec3(1, 0.0005f, 1)), {}, {0, 0, 1}), 1e9f);
    sphere.shape = 7;
    EXPECT_EQ(hazardDistance(sphere, glm::mat4(1.0f), {}, {0, 0, 1}), 1e9f);
}

TEST(ObjectBodies, ShotsHitAnObjectWhoseOnlyCollisionIsItsSegmentPieces) {
    // A board (uid 7, 20 thick, its near face at x = 990) whose class
    // answers the damage event has no physical treatment: only weapon rays
    // test its model's pieces.
    constexpr uint16_t kBoardId = 90;
    testkit::TempDir dir;
    const std::string list = testkit::writeObjectList({{kBoardId, "target_board"}});
    testkit::PhysicsObjectRecord board;
    board.models = {testkit::boxAt(9000, {20, 400, 400}, {0, 0, 200}, 0)};
    testkit::writeArchive(dir / "bigfile.000",
                          {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())},
                           {"pc-w\\target_board.drm", testkit::writeDrm(testkit::objectPhysicsDrm(board))}});
    const vrx::BigfileSet archive(dir.path(), 1u);
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    world.script().loadPlayerScript(&archive);
    st::sa::ClassDef instance = st::scriptClass(110, "instance", {st::sa::handler(40, st::storeField(20, 1))});
    instance.events.assign(36, -1);
    instance.events[35] = 40; // the damage event
    st::sa::ClassDef boardClass = st::scriptClass(111, "board");
    boardClass.baseId = 110;
    st::sa::ScriptUnit unit;
    unit.classes = {instance, boardClass};
    unit.intros = {st::intro(7, kBoardId, 111, {1000, 0, 0})};
    world.script().syncUnits({st::unitRef("u1", unit, archive)});
    world.tickObjects(kDt);
    ASSERT_FALSE(world.bodies().segmentPieces().empty());
    EXPECT_EQ(world.bodies().segmentPieces()[0].id, 7u);
    EXPECT_TRUE(world.units().collision().pieces.empty()); // nothing else collides with it

    struct Case {
        const char* what;
        bool hidden;
        bool dead;
        int skip; ///< a uid the probe skips
        bool hit;
    };
    const Case cases[] = {
        {"in the way", false, false, 0, true},
        {"hidden", true, false, 0, false},
        {"dead", false, true, 0, false},
        {"skipped", false, false, 7, false},
    };
    const glm::vec3 from(0, 0, 200), along(1, 0, 0);
    for (const Case& c : cases) {
        script::Object& o = *world.script().findObject(7);
        o.hidden = c.hidden;
        o.dead = c.dead;
        const ShotProbe probe = probeShot(world.combat(), world.combatView(), from, along, 6500.0f, c.skip, 0);
        EXPECT_EQ(probe.hit, c.hit) << c.what;
        EXPECT_EQ(probe.uid, c.hit ? 7 : 0) << c.what;
        EXPECT_NEAR(probe.distance, c.hit ? 990.0f : 6500.0f, 0.01f) << c.what;
        if (c.skip != 0) continue;
        ShotRecord shot;
        EXPECT_EQ(resolveShot(world.combat(), world.combatView(), world.combatHost(), 0, false, shot, from, along, 6500.0f, 0.0f),
                  c.hit)
            << c.what;
        EXPECT_NEAR(shot.to.x, c.hit ? 990.0f : 6500.0f, 0.01f) << c.what;
    }
}

} // namespace
} // namespace qz::game
