#include "game/world/unit/ObjectCaches.h"

#include "game/world/objects/bodies/ObjectModels.h"

#include "physics/model/ObjectPhysics.h"

#include "support/level/LevelUnit.h"
#include "support/level/UberObject.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace qz::game {
namespace {

using testkit::DrmFile;
using testkit::PhysicsObjectRecord;

using BendObject = testkit::BendObjectRecord;

const glm::vec4 kQuarterTurnZ{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};

std::shared_ptr<const BendType> bendTypeOf(const DrmFile& file, ObjectCaches& caches) {
    testkit::WorldInstall install;
    install.addObject("bend_fern", file);
    const test::OpenedInstall opened(install);
    return loadBendType(caches, *opened.bigfiles, "bend_fern");
}

TEST(BendType, RecordsFromTheBoxesOfTheirSegments) {
    BendObject bend;
    bend.object.models = {test::boxModel({2, 4, 6}, {10, 0, 0}, kQuarterTurnZ, std::nullopt, {0, 0, 10})};
    bend.object.models[0].segments.push_back({.parent = 0});
    bend.object.models[0].segments[1].boxes.push_back({.size = {2, 2, 2}, .position = {20000, -20000, 0}});
    bend.records = {{.segment = 0}, {.params = {-1, 0, 0, 0, 0, 0, 0, 0, 9}, .segment = 1}};
    const DrmFile file = testkit::bendObjectDrm(bend);
    ObjectCaches caches;
    const auto type = bendTypeOf(file, caches);
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->flag);
    EXPECT_EQ(type->segmentCount, 2);
    ASSERT_EQ(type->records.size(), 2u);
    const BendType::BendRecord& r = type->records[0];
    EXPECT_EQ(r.params, bend.records[0].params);
    // Corners (9, -2, -3) and (11, 2, 3) turned a quarter about z.
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(r.boundsMin[a], glm::vec3(-2, 9, -3)[a], 1e-4);
        EXPECT_NEAR(r.boundsMax[a], glm::vec3(2, 11, 3)[a], 1e-4);
    }
    EXPECT_EQ(r.inverseSize, glm::vec2(0.25f, 0.125f));
    // The centre goes through the segment's matrix, as the physics reader gives it.
    const physics::ObjectPhysics physics = physics::loadObjectPhysics(vrx::parseDrm(testkit::writeDrm(file)), 0);
    const glm::vec3 centre = glm::vec3(physics.segments[0] * glm::vec4(10, 0, 0, 1));
    EXPECT_EQ(r.centre, centre);
    EXPECT_NE(centre, glm::vec3(10, 0, 0));
    // Far boxes: only the minimum is capped at 10000 and the maximum at -10000.
    const BendType::BendRecord& far = type->records[1];
    EXPECT_EQ(far.segment, 1);
    EXPECT_EQ(far.boundsMin, glm::vec3(10000, -20001, -1));
    EXPECT_EQ(far.boundsMax, glm::vec3(20001, -10000, 1));
}

TEST(BendType, UnusableBendDataGivesNoBendType) {
    BendObject base;
    base.object.models = {test::boxModel({1, 1, 1}, {0, 0, 0})};
    base.object.models[0].segments.push_back({.parent = 0});
    base.object.models[0].segments[1].spheres.push_back({.radius = 3});
    base.records = {{}};
    struct Case {
        const char* what;
        BendObject object;
    };
    std::vector<Case> cases(10, {"", base});
    cases[0] = {"another kind", base}, cases[0].object.kind = 56;
    cases[1] = {"bad magic", base}, cases[1].object.magic = 0xB00C;
    cases[2] = {"count 0", base}, cases[2].object.count = 0;
    cases[3] = {"count 65", base}, cases[3].object.count = 65;
    cases[4] = {"no array pointer", base}, cases[4].object.arrayPointer = false;
    cases[5] = {"array past the section end", base}, cases[5].object.count = 2;
    cases[6] = {"first parameter 0", base}, cases[6].object.records[0].params[0] = 0.0f;
    cases[7] = {"segment without primitive", base}, cases[7].object.records.push_back({.segment = 5});
    cases[8] = {"segment whose primitive is a sphere", base}, cases[8].object.records.push_back({.segment = 1});
    cases[9] = {"no physics model", base}, cases[9].object.object.models.clear();
    for (const Case& c : cases) {
        ObjectCaches caches;
        EXPECT_FALSE(bendTypeOf(testkit::bendObjectDrm(c.object), caches)) << c.what;
        EXPECT_EQ(caches.bendTypeCache.size(), 1u) << c.what; // the empty answer is kept
    }
    ObjectCaches caches;
    EXPECT_TRUE(bendTypeOf(testkit::bendObjectDrm(base), caches));
}

TEST(BendType, CachedPerNameEmptyAnswersIncluded) {
    ObjectCaches caches;
    testkit::WorldInstall before;
    before.objectId("bend_fern");
    const test::OpenedInstall without(before);
    EXPECT_FALSE(loadBendType(caches, *without.bigfiles, "bend_fern"));

    BendObject bend;
    bend.object.models = {test::boxModel({1, 1, 1}, {0, 0, 0})};
    bend.records = {{}};
    testkit::WorldInstall after;
    after.addObject("bend_fern", testkit::bendObjectDrm(bend));
    after.addObject("bend_reed", testkit::bendObjectDrm(bend));
    const test::OpenedInstall with(after);
    // Added to the archives later: still not seen under the cached name.
    EXPECT_FALSE(loadBendType(caches, *with.bigfiles, "bend_fern"));
    const auto first = loadBendType(caches, *with.bigfiles, "bend_reed");
    ASSERT_TRUE(first);
    EXPECT_EQ(loadBendType(caches, *with.bigfiles, "bend_reed"), first);
}

TEST(ObjectModels, EachNameIsReadOnceMissesAndMalformedFilesIncluded) {
    PhysicsObjectRecord crate;
    crate.models = {test::boxModel({1, 1, 1}, {0, 0, 0})};
    testkit::WorldInstall install;
    install.addObject("crate", testkit::objectPhysicsDrm(crate));
    install.addObject("late", testkit::objectPhysicsDrm(crate));
    install.addRecord({.name = "pc-w\\junk.drm", .data = {1, 2, 3, 4}});
    const test::OpenedInstall opened(install);
    ObjectModels models;
    std::vector<std::string> messages;
    // Asked before there are archives: none, and that answer is kept.
    EXPECT_EQ(models.objectPhysics("late", nullptr, messages), nullptr);
    EXPECT_EQ(models.objectPhysics("late", opened.bigfiles.get(), messages), nullptr);
    const physics::ObjectPhysics* read = models.objectPhysics("crate", opened.bigfiles.get(), messages);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->segments.size(), 1u);
    EXPECT_EQ(models.objectPhysics("crate", nullptr, messages), read);
    // A malformed file: one warning naming it, then the kept miss.
    EXPECT_EQ(models.objectPhysics("junk", opened.bigfiles.get(), messages), nullptr);
    EXPECT_EQ(models.objectPhysics("junk", opened.bigfiles.get(), messages), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("junk: ")) << messages[0];
}

TEST(GrappleObject, FirstModelWithAGrapplePointAndThePhysicsType) {
    PhysicsObjectRecord object;
    object.data = testkit::PhysicsDataBlock{.kind = 34, .kind34 = testkit::PhysicsDataBlock::Kind34{}};
    object.models = {test::boxModel({1, 1, 1}, {0, 0, 0}), test::boxModel({1, 1, 1}, {0, 0, 0}),
                     test::boxModel({1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, glm::vec3(1, 2, 3), {0, 0, 50})};
    object.models[0].dtpId = 501;
    object.models[1].dtpId = 502;
    object.models[2].dtpId = 503;
    const DrmFile file = testkit::objectPhysicsDrm(object);
    PhysicsObjectRecord plain;
    plain.models = {test::boxModel({1, 1, 1}, {0, 0, 0})};
    testkit::WorldInstall install;
    install.addObject("pull_crate", file);
    install.addObject("plain_crate", testkit::objectPhysicsDrm(plain));
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const auto g = loadGrappleObject(caches, *opened.bigfiles, "pull_crate");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->model, 2);
    const physics::ObjectPhysics model2 = physics::loadObjectPhysics(vrx::parseDrm(testkit::writeDrm(file)), 2);
    EXPECT_EQ(g->point, glm::vec3(model2.segments[0] * glm::vec4(1, 2, 3, 1)));
    EXPECT_EQ(g->point, glm::vec3(1, 2, 53));
    EXPECT_TRUE(g->pullable);
    EXPECT_FALSE(g->uberWithoutPull);
    ASSERT_TRUE(g->drm);
    EXPECT_EQ(loadGrappleObject(caches, *opened.bigfiles, "pull_crate"), g);

    // No grapple point: empty, but the physics type is recorded.
    EXPECT_FALSE(loadGrappleObject(caches, *opened.bigfiles, "plain_crate"));
    EXPECT_FALSE(loadGrappleObject(caches, *opened.bigfiles, "no_file"));
    EXPECT_EQ(caches.physicsTypeCache, (std::map<std::string, int32_t>{{"plain_crate", -1}, {"pull_crate", 34}}));
    EXPECT_EQ(caches.grappleObjectCache.size(), 3u);
}

/// An uber description of one section with two states and one transition
/// to state 1 on `trigger`.
testkit::UberObjectRecord uberOn(uint32_t trigger) {
    testkit::UberSectionRecord section;
    section.states.resize(2);
    testkit::UberTransitionRecord t;
    t.targetState = 1;
    t.triggerKind = trigger;
    section.transitions = {t};
    testkit::UberObjectRecord uber;
    uber.sections = {section};
    return uber;
}

/// A one-model object with a grapple point and the uber description `uber`
/// at the ObjectBase data pointer.
DrmFile uberGrapple(const testkit::UberObjectRecord& uber) {
    PhysicsObjectRecord object;
    object.models = {test::boxModel({1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, glm::vec3(0, 0, 5))};
    DrmFile file = testkit::objectPhysicsDrm(object);
    // The uber header takes the data pointer's place at 200.
    file.sections[testkit::kPhysicsBaseSection].data.resize(200);
    testkit::addUberObject(file, uber);
    return file;
}

TEST(GrappleObject, UberDataDecidesWhetherPullingMovesTheObject) {
    testkit::UberObjectRecord unreadable = uberOn(14);
    unreadable.sectionCount = 1000; // past the data
    const struct {
        const char* name;
        testkit::UberObjectRecord uber;
        bool pullable;
        bool uberWithoutPull;
    } cases[] = {
        {"pull14", uberOn(14), true, false},
        {"pull15", uberOn(15), true, false},
        {"nopull", uberOn(3), false, true},
        // Uber data that cannot be read counts as none: the physics type
        // decides, and the uber header's is no pull target's.
        {"unreadable", unreadable, false, false},
    };
    testkit::WorldInstall install;
    for (const auto& c : cases) install.addObject(c.name, uberGrapple(c.uber));
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    for (const auto& c : cases) {
        const auto g = loadGrappleObject(caches, *opened.bigfiles, c.name);
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(g->pullable, c.pullable) << c.name;
        EXPECT_EQ(g->uberWithoutPull, c.uberWithoutPull) << c.name;
        EXPECT_EQ(g->point, glm::vec3(0, 0, 5)) << c.name;
    }
}

} // namespace
} // namespace qz::game
