#include "game/world/objects/bodies/ObjectTransforms.h"

#include "game/world/World.h"
#include "game/world/objects/bodies/ObjectMarkup.h"
#include "script/RuntimeFixture.h"
#include "transform/EulerMatrix.h"
#include "transform/Transforms.h"

#include <gtest/gtest.h>

#include <glm/ext/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <numbers>

namespace qz::game {
namespace {

namespace st = script::test;
using transform::eulerMatrix;
using transform::placementMatrix;
using transform::worldMatrix;
namespace sa = testkit::script;

constexpr uint32_t kSlot = 8;

void expectMat(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-4f) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], tolerance) << c << "," << r;
}

// Independent rotations, written out from their definitions.
glm::mat4 rx(double a) {
    glm::mat4 m(1.0f);
    m[1][1] = float(std::cos(a)), m[1][2] = float(std::sin(a)), m[2][1] = float(-std::sin(a)), m[2][2] = float(std::cos(a));
    return m;
}
glm::mat4 ry(double a) {
    glm::mat4 m(1.0f);
    m[0][0] = float(std::cos(a)), m[0][2] = float(-std::sin(a)), m[2][0] = float(std::sin(a)), m[2][2] = float(std::cos(a));
    return m;
}
glm::mat4 rz(double a) {
    glm::mat4 m(1.0f);
    m[0][0] = float(std::cos(a)), m[0][1] = float(std::sin(a)), m[1][0] = float(-std::sin(a)), m[1][1] = float(std::cos(a));
    return m;
}
glm::mat4 t(glm::vec3 v) { return glm::translate(glm::mat4(1.0f), v); }

TEST(WorldMatrix, QuarterTurnAndTheAngleOrder) {
    const glm::vec3 p(10, -20, 30);
    struct Case {
        float yaw, pitch, roll;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{1.2f, 0.0f, 0.0f}, Case{-0.4f, 0.3f, 0.0f},
                          Case{2.0f, -0.25f, 0.6f}, Case{0.7f, 0.0f, -1.1f}}) {
        const glm::mat4 expected = t(p) * rz(double(c.yaw) + std::numbers::pi / 2) * rx(-c.pitch) * ry(c.roll);
        expectMat(worldMatrix(p, c.yaw, c.pitch, c.roll), expected);
    }
    // Yaw 0: the model's -Y axis points along +X.
    const glm::vec4 forward = worldMatrix({}, 0.0f, 0.0f, 0.0f) * glm::vec4(0, -1, 0, 0);
    EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
    // -0 is zero (left out), NaN is applied.
    EXPECT_EQ(worldMatrix(p, 0.5f, -0.0f, -0.0f), worldMatrix(p, 0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(std::isnan(worldMatrix(p, 0.5f, std::nanf(""), 0.0f)[1][1]));
    EXPECT_TRUE(std::isnan(worldMatrix(p, 0.5f, 0.0f, std::nanf(""))[0][0]));
}

TEST(PlacementMatrix, TranslationThenXYZTurnsAndTheObjectsOwnUsesOnlyItsPlacement) {
    const glm::vec3 p(1, 2, 3), a(0.3f, -0.7f, 1.9f);
    expectMat(placementMatrix(p, a), t(p) * rx(a.x) * ry(a.y) * rz(a.z));
    expectMat(glm::mat4(glm::mat3(placementMatrix(p, a))), glm::mat4(eulerMatrix({a.x, a.y}, a.z)));
    script::Object o;
    o.position = p;
    o.angles = a;
    o.offset = {100, 0, 0};
    o.motion = t({0, 0, 50});
    EXPECT_EQ(o.placementMatrix(), placementMatrix(p, a));
}

physics::ObjectPhysics model() {
    physics::ObjectPhysics m;
    m.segments = {t({0, 0, 10}), t({0, 5, 0}) * rz(0.5)};
    m.markers = {{.segment = 1, .id = 7, .position = {1, 0, 0}, .angles = {0, 0, 0.25f}},
                 {.segment = 0, .id = 7, .position = {9, 9, 9}},  // a second 7: never used
                 {.segment = -1, .id = 8, .position = {0, 2, 0}},
                 {.segment = 5, .id = 9, .position = {0, 0, 3}},
                 {.segment = 0, .id = 4464, .position = {0, 0, 1}}}; // 70000 & 0xffff
    m.jointFrames = {{.position = {0, 0, 20}, .angles = {0, 0.5f, 0}}};
    return m;
}

TEST(ModelMarkerTransform, MarkersBySegmentRestAndSkin) {
    const physics::ObjectPhysics m = model();
    const glm::mat4 base = t({100, 0, 0}) * rz(1.0);
    const glm::mat4 marker7 = placementMatrix({1, 0, 0}, {0, 0, 0.25f});
    expectMat(modelMarkerTransform(m, base, 7, nullptr), base * m.segments[1] * marker7);
    // Ids are 16 bits: 70000 and -1 match nothing; a missing id neither.
    for (const int32_t id : {70000, -1, 3}) EXPECT_EQ(modelMarkerTransform(m, base, id, nullptr), base) << id;
    // A segment index outside the list uses the identity.
    expectMat(modelMarkerTransform(m, base, 8, nullptr), base * t({0, 2, 0}));
    expectMat(modelMarkerTransform(m, base, 9, nullptr), base * t({0, 0, 3}));
    // Skin matrices pose the segment; a list too short for it is ignored.
    const std::vector<glm::mat4> skin{glm::mat4(1.0f), t({0, 0, 40})};
    expectMat(modelMarkerTransform(m, base, 7, &skin), base * t({0, 0, 40}) * m.segments[1] * marker7);
    const std::vector<glm::mat4> shortSkin{t({0, 0, 40})};
    expectMat(modelMarkerTransform(m, base, 7, &shortSkin), base * m.segments[1] * marker7);
}

/// A World whose script runtime holds objects 1 ... count ("thing1", ...),
/// each with a "lamp" instance.
struct ScriptedWorld {
    testkit::TempDir dir;
    std::unique_ptr<vrx::BigfileSet> archive;
    World world{collision::CollisionMesh{}, nullptr, Spawn{}, PlayerTuning{}};
    /// The objects' physics models, put straight into the World's cache.
    ObjectModels& models = world.bodies().models();
    /// The uber blocks of the objects, as uberObject made them.
    std::map<int, std::optional<formats::UberObject>>& ubers = world.uber().blocksForTest();

    explicit ScriptedWorld(int count) {
        std::vector<std::pair<unsigned, std::string>> names;
        for (int i = 1; i <= count; ++i) names.emplace_back(unsigned(i), "thing" + std::to_string(i));
        const std::string list = testkit::writeObjectList(names);
        testkit::writeArchive(dir / "bigfile.000",
                              {{"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(list.begin(), list.end())}});
        archive = std::make_unique<vrx::BigfileSet>(dir.path(), 1u);
        world.script().loadPlayerScript(archive.get());
        sa::ScriptUnit unit;
        unit.classes = {st::scriptClass(101, "lamp", {}, {sa::member(1, kSlot)})};
        for (int i = 1; i <= count; ++i) unit.intros.push_back(st::intro(i, uint16_t(i), 101));
        world.script().syncUnits({st::unitRef("u1", unit, *world.script().archive())});
    }

    script::Object& object(int uid) {
        script::Object* o = world.script().findObject(uid);
        if (!o) throw std::runtime_error("no object " + std::to_string(uid));
        return *o;
    }
    /// The attach native: `child` hangs on marker `marker` of `parent`.
    void attach(int child, int parent, int marker) {
        script::vm::NativeContext c;
        c.className = "instance";
        c.method = 23;
        c.self = script::vm::Value::makeFieldRef(child, kSlot);
        script::vm::Value target = script::vm::Value::makeObject(parent);
        target.number = int32_t(0xFFFF0000u | uint32_t(marker));
        c.args = &target;
        c.argCount = 1;
        ASSERT_TRUE(world.script().callNative(child, c));
        ASSERT_EQ(world.script().markers().at(child).uid, uint32_t(parent));
    }
    /// Section `section` of uber object `uid` posed on a two-bone skeleton
    /// whose second bone stands `bone` above the root (a one-frame clip
    /// holding the rest pose).
    void poseSection(int uid, int section, glm::vec3 bone) {
        auto anims = std::make_shared<UberAnims>();
        auto skeleton = std::make_shared<scene::Skeleton>();
        skeleton->bones = {{-1, {0, 0, 0}}, {0, bone}};
        anims->skeletons[0] = skeleton;
        anim::Clip rest;
        rest.frameCount = 1;
        rest.frameTicks = 100;
        anims->clips = {rest};
        anims->rootMotion = {std::nullopt};
        UberState& s = world.uber().statesForTest()[uid];
        s.anims = anims;
        s.sections.resize(ubers.at(uid)->sections.size());
        s.sections.at(size_t(section)).clip = 0;
    }
    /// A slider engaged on section `section` of uber object `uid` that has
    /// moved it by `by` (world space).
    void slide(int uid, int section, glm::vec3 by) {
        formats::UberObject& block = *ubers.at(uid);
        formats::UberJoint def;
        def.kind = 2;
        def.bodyB = section;
        block.joints.push_back(def);
        UberState& s = world.uber().statesForTest()[uid];
        s.sections.resize(block.sections.size());
        UberJointState j;
        j.hinge = false;
        j.axis = glm::normalize(by);
        j.amount = glm::length(by);
        s.joints[int(block.joints.size() - 1)] = j;
    }
    void place(int uid, glm::vec3 p, glm::vec3 a, glm::vec3 offset = {}, glm::mat4 motion = glm::mat4(1.0f)) {
        script::Object& o = object(uid);
        o.position = p;
        o.angles = a;
        o.offset = offset;
        o.motion = motion;
    }
    glm::mat4 own(int uid) {
        const script::Object& o = object(uid);
        return t(o.offset) * placementMatrix(o.position, o.angles) * o.motion;
    }
};

TEST(ObjectMarkerTransform, TheMarkerAtTheObjectsRestPlacement) {
    ScriptedWorld w(2);
    w.models.setObjectPhysics("thing1", std::make_shared<const physics::ObjectPhysics>(model()));
    w.place(1, {10, 0, 0}, {0, 0, 0.5f}, {0, 0, 7}, t({0, 0, 500}));
    expectMat(*w.world.objectPlaces().objectMarkerTransform(w.object(1), 7),
              t({0, 0, 7}) * placementMatrix({10, 0, 0}, {0, 0, 0.5f}) * model().segments[1] *
                  placementMatrix({1, 0, 0}, {0, 0, 0.25f}));
    EXPECT_FALSE(w.world.objectPlaces().objectMarkerTransform(w.object(1), 3));
    EXPECT_FALSE(w.world.objectPlaces().objectMarkerTransform(w.object(2), 7)); // no model
}

TEST(AttachedTransform, HangsOnTheParentsMarker) {
    ScriptedWorld w(4);
    w.models.setObjectPhysics("thing2", std::make_shared<const physics::ObjectPhysics>(model()));
    w.place(1, {555, 0, 0}, {1, 1, 1}, {3, 3, 3}, t({0, 9, 0})); // none of it counts once attached
    w.place(2, {0, 100, 0}, {0, 0, 1.0f}, {0, 0, 5}, t({1, 0, 0}));
    w.place(3, {0, 0, 50}, {0.2f, 0, 0});
    EXPECT_EQ(w.world.objectPlaces().attachedTransform(w.object(1), 0), w.own(1)); // not attached
    w.attach(1, 2, 7);
    expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0),
              w.own(2) * model().segments[1] * placementMatrix({1, 0, 0}, {0, 0, 0.25f}));
    // A parent model without the marker, or no model at all: the parent's transform.
    w.attach(1, 2, 3);
    expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0), w.own(2));
    w.attach(1, 3, 7);
    expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0), w.own(3));
    // Attached to itself: its own transform.
    w.attach(4, 4, 7);
    EXPECT_EQ(w.world.objectPlaces().attachedTransform(w.object(4), 0), w.own(4));
}

TEST(AttachedTransform, FollowsAtMostEightLinks) {
    ScriptedWorld w(10);
    physics::ObjectPhysics link;
    link.markers = {{.segment = 0, .id = 1, .position = {0, 0, 100}}};
    for (int i = 1; i <= 10; ++i) {
        w.models.setObjectPhysics("thing" + std::to_string(i), std::make_shared<const physics::ObjectPhysics>(link));
        w.place(i, {float(i), 0, 0}, {});
    }
    for (int i = 1; i < 10; ++i) w.attach(i, i + 1, 1);
    const glm::mat4 first = w.world.objectPlaces().attachedTransform(w.object(1), 0);
    // Eight links up from object 1 is object 9, which contributes its own
    // placement; each link adds the marker's 100 up.
    expectMat(first, t({9, 0, 800}));
    w.place(10, {0, 0, -5000}, {0.5f, 0, 0});
    EXPECT_EQ(w.world.objectPlaces().attachedTransform(w.object(1), 0), first);
    w.place(9, {9, 50, 0}, {});
    expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0), t({9, 50, 800}));
}

TEST(AttachedTransform, TheParentsFirstStaticSectionPosesTheBone) {
    ScriptedWorld w(2);
    physics::ObjectPhysics parent = model();
    w.models.setObjectPhysics("thing2", std::make_shared<const physics::ObjectPhysics>(parent));
    formats::UberObject uber;
    uber.sections.resize(3);
    uber.sections[0].model = 2;
    uber.sections[1].model = 0; // the first section of model 0
    uber.sections[2].model = 0;
    w.ubers[2] = uber;
    w.poseSection(2, 1, {0, 0, 70}); // section 2 (also of model 0) plays nothing
    w.attach(1, 2, 7);
    expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0),
              w.own(2) * t({0, 0, 70}) * placementMatrix({1, 0, 0}, {0, 0, 0.25f}));
}

TEST(AttachedTransform, TheParentsOwnClipPosesTheBoneOverItsSection) {
    ScriptedWorld w(2);
    w.models.setObjectPhysics("thing2", std::make_shared<const physics::ObjectPhysics>(model()));
    formats::UberObject uber;
    uber.sections.resize(1); // a model-0 section whose bones the clip overrides
    w.ubers[2] = uber;
    w.poseSection(2, 0, {0, 0, 70});
    // Two bones; the clip holds bone 1 at 90 above the root on both frames.
    auto skeleton = std::make_shared<scene::Skeleton>();
    skeleton->bones = {{-1, {0, 0, 0}}, {0, {0, 0, 40}}};
    anim::Clip clip;
    clip.frameCount = 2;
    clip.frameTicks = 3000;
    clip.tracks.resize(2);
    clip.tracks[1].channels[8] = {90.0f, 90.0f};
    auto set = std::make_shared<script::GraphSet>();
    set->skeleton = skeleton;
    set->clips = {clip};
    script::GraphState graph;
    graph.set = set;
    graph.clip = 0;
    graph.clipTime = 1.5;
    w.object(2).graph = graph;
    w.attach(1, 2, 7); // marker 7 sits on segment 1
    const glm::mat4 marker = placementMatrix({1, 0, 0}, {0, 0, 0.25f});
    expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0), w.own(2) * t({0, 0, 90}) * marker);

    // No clip playing, or a clip index past the set: the section's bone again.
    struct Case {
        int32_t clip;
        const char* what;
    } cases[] = {{-1, "no clip"}, {1, "clip past the set"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.object(2).graph->clip = c.clip;
        expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0), w.own(2) * t({0, 0, 70}) * marker);
    }
    // A skeleton without the marker's segment: the clip does not apply.
    w.object(2).graph->clip = 0;
    skeleton->bones.resize(1);
    expectMat(w.world.objectPlaces().attachedTransform(w.object(1), 0), w.own(2) * t({0, 0, 70}) * marker);
}

TEST(ObjectSectionTransform, JointRootUsesTheBodyMatrixElseTheSectionPose) {
    ScriptedWorld w(1);
    w.place(1, {5, 0, 0}, {0, 0, 0.3f}, {0, 1, 0}, t({0, 0, 9}));
    const glm::mat4 base = t({0, 1, 0}) * placementMatrix({5, 0, 0}, {0, 0, 0.3f});
    EXPECT_FALSE(w.world.objectPlaces().objectSectionTransform(w.object(1), 0)); // no uber data
    formats::UberObject uber;
    uber.sections.resize(2);
    uber.sections[1].model = 1;
    w.ubers[1] = uber;
    w.slide(1, 0, {0, 0, 30});
    w.slide(1, 1, {0, 40, 0});
    // A slider moves its section in world space: relative to the placement
    // P the section sits at inverse(P) T P.
    const glm::mat4 p = placementMatrix({5, 0, 0}, {0, 0, 0.3f});
    const auto moved = [&](glm::vec3 by) { return base * glm::inverse(p) * t(by) * p; };
    expectMat(*w.world.objectPlaces().objectSectionTransform(w.object(1), 0), moved({0, 0, 30}));
    expectMat(*w.world.objectPlaces().objectSectionTransform(w.object(1), 1), moved({0, 40, 0}));
    w.world.joints().objectJointsForTest()[1] = {};
    expectMat(*w.world.objectPlaces().objectSectionTransform(w.object(1), 0), base * t({0, 0, 9})); // the section pose is ignored
    expectMat(*w.world.objectPlaces().objectSectionTransform(w.object(1), 1), moved({0, 40, 0}));
    w.world.uber().statesForTest()[1].joints.clear(); // no joint moves the section: the body matrix
    expectMat(*w.world.objectPlaces().objectSectionTransform(w.object(1), 1), base * t({0, 0, 9}));
}

TEST(InsertionPointTransform, SectionHInfoOrTheReceiverItself) {
    ScriptedWorld w(1);
    physics::ObjectPhysics m = model();
    w.models.setObjectPhysics("thing1", std::make_shared<const physics::ObjectPhysics>(m));
    w.place(1, {5, 0, 0}, {}, {}, t({0, 0, 9}));
    const glm::mat4 hinfo = placementMatrix({0, 0, 20}, {0, 0.5f, 0});
    EXPECT_FALSE(w.world.objectPlaces().insertionPointTransform(w.object(1), 0)); // no uber data
    formats::UberObject uber;
    uber.sections.resize(2);
    uber.sections[0].linkedByte = -1;
    uber.sections[1].model = 1;
    uber.sections[1].linkedByte = 0;
    w.ubers[1] = uber;
    w.slide(1, 0, {0, 3, 0});
    w.slide(1, 1, {0, 3, 0});
    const glm::mat4 section = t({5, 0, 0}) * t({0, 3, 0});
    expectMat(*w.world.objectPlaces().insertionPointTransform(w.object(1), 0), section); // HInfo -1: the section itself
    expectMat(*w.world.objectPlaces().insertionPointTransform(w.object(1), 1), section * hinfo);
    EXPECT_FALSE(w.world.objectPlaces().insertionPointTransform(w.object(1), 2));
    // The object itself: its own transform, through the body matrix; none without its model.
    expectMat(*w.world.objectPlaces().insertionPointTransform(w.object(1), -1), t({5, 0, 0}) * t({0, 0, 9}));
    w.models.setObjectPhysics("thing1", nullptr);
    EXPECT_FALSE(w.world.objectPlaces().insertionPointTransform(w.object(1), -1));
}

TEST(MarkupCarrierTransform, TheSmallestKeyOfTheIndexDecides) {
    ObjectMarkup markup;
    for (const auto& [key, index] : std::map<ObjectMarkup::Key, int>{{{5, 100}, 3}, {{9, 1}, 3}, {{2, 1000}, 4}, {{7, 0}, 4}})
        markup.setCarriedForTest(key, index);
    for (const auto& [key, m] : std::map<ObjectMarkup::Key, glm::mat4>{{{5, 100}, t({1, 0, 0})}, {{9, 1}, t({2, 0, 0})},
                                                                      {{7, 0}, t({3, 0, 0})}})
        markup.setCarrierTransformForTest(key, m);
    EXPECT_EQ(markup.markupCarrierTransform(3), t({1, 0, 0}));
    EXPECT_FALSE(markup.markupCarrierTransform(4)); // breakable markup (2, 1000) has none; (7, 0) is not asked
    EXPECT_FALSE(markup.markupCarrierTransform(8));
}

} // namespace
} // namespace qz::game
