#include "game/world/unit/LoadUnit.h"

#include "formats/ObjectList.h"
#include "game/combat/WeaponList.h"
#include "vrx/FormatError.h"

#include "support/level/Births.h"
#include "support/archive/ErrorText.h"
#include "support/archive/ObjectData.h"
#include "support/script/ScriptAssembler.h"
#include "support/level/UberObject.h"
#include "WorldFixture.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace qz::game {
namespace {

using testkit::WorldInstall;
using testkit::WorldIntro;
using testkit::WorldUnitRecord;

constexpr float kHalfPi = 1.5707964f;

std::vector<uint8_t> rewardRecord(uint32_t id) {
    std::vector<uint8_t> r(52);
    std::memcpy(r.data() + 48, &id, 4);
    return r;
}

TEST(RewardKind, FirstMatchInArtifactTreasureShardOrder) {
    const std::pair<const char*, std::optional<uint8_t>> cases[] = {
        {"x_rw_artifact_1", 0},       {"a_rw_treasure_rw_artifact", 0}, {"gold_rw_treasure", 1},
        {"_rw_shardling", 2},         {"rw_shard", std::nullopt},       {"plain", std::nullopt},
        {"x_RW_ARTIFACT", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(rewardKind(name), kind) << name;
}

TEST(LoadUnit, IntroListsFollowTheNamingRules) {
    WorldInstall install;
    WorldUnitRecord unit;
    const std::string weapon(kWeaponList[2].objectName);
    auto intro = [](std::string object, int uid, glm::vec3 at, float yaw = 0.0f) {
        WorldIntro i;
        i.object = std::move(object);
        i.uid = uid;
        i.position = at;
        i.rotation = {0.0f, 0.0f, yaw};
        i.introId = uint16_t(100 + uid);
        return i;
    };
    unit.intros = {
        intro("crate", 1, {1, 2, 3}, 0.5f),
        intro("checkpoint", 2, {4, 0, 0}, 2.0f),
        intro("invis_checkpoint", 3, {5, 0, 0}),
        intro("checkpoint_big", 4, {6, 0, 0}),
        intro("gem_rw_treasure", 5, {7, 0, 0}),
        intro("a_rw_shard", 6, {8, 0, 0}),
        intro(weapon, 7, {9, 0, 0}),
        intro("motorcycle", 8, {10, 0, 0}, 1.0f),
        intro("", 9, {11, 0, 0}),
        intro("player", 10, {12, 13, 14}, 3.0f),
        intro("player", 11, {15, 0, 0}),
    };
    unit.intros[4].record = rewardRecord(2047);
    unit.intros[5].record = rewardRecord(2048);
    unit.intros[4].object = "gem_rw_treasure";
    install.addUnit("l2_test", unit);
    install.addRecord({.name = "pc-w\\music\\l2_test_mus_01\\l2_test_mus_01.mus", .data = {1, 2, 3, 4}});
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData data = loadUnit(caches, *opened.bigfiles, "l2_test");

    EXPECT_EQ(data.name, "l2_test");
    ASSERT_TRUE(data.drm);
    EXPECT_FALSE(data.scene);
    ASSERT_EQ(data.placements.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(data.placements[i].uid, int(i + 1));
        EXPECT_EQ(data.placements[i].introId, 101 + i);
    }
    ASSERT_EQ(data.checkpoints.size(), 2u);
    EXPECT_EQ(data.checkpoints[0].uid, 2);
    EXPECT_FLOAT_EQ(data.checkpoints[0].heading, 2.0f - kHalfPi);
    EXPECT_EQ(data.checkpoints[1].uid, 3);
    ASSERT_EQ(data.rewards.size(), 2u);
    EXPECT_EQ(data.rewards[0].uid, 5);
    EXPECT_EQ(data.rewards[0].kind, 1);
    EXPECT_EQ(data.rewards[0].rewardId, 2047);
    EXPECT_EQ(data.rewards[0].sourceUid, 0);
    EXPECT_EQ(data.rewards[1].kind, 2);
    EXPECT_EQ(data.rewards[1].rewardId, 0); // 2048 is out of range
    ASSERT_EQ(data.weaponPickups.size(), 1u);
    EXPECT_EQ(data.weaponPickups[0].object, weapon);
    EXPECT_EQ(data.weaponPickups[0].position, glm::vec3(9, 0, 0));
    ASSERT_EQ(data.motorcycles.size(), 1u);
    EXPECT_FLOAT_EQ(data.motorcycles[0].heading, 1.0f - kHalfPi);
    // The first "player" intro wins although it is not the first intro.
    ASSERT_TRUE(data.start);
    EXPECT_EQ(data.start->position, glm::vec3(12, 13, 14));
    EXPECT_FLOAT_EQ(data.start->yaw, 3.0f - kHalfPi);
    EXPECT_TRUE(data.start->given);
    EXPECT_EQ(data.music, "l2_test_mus_01");
    EXPECT_TRUE(data.grapplePoints.empty()); // no object has a file
    EXPECT_TRUE(data.breakables.empty());
}

TEST(LoadUnit, StartFallsBackToTheFirstIntroAndIsEmptyWithoutIntros) {
    WorldInstall install;
    WorldUnitRecord some;
    some.intros = {WorldIntro{.object = "crate", .uid = 4, .position = {1, 1, 1}, .rotation = {0, 0, kHalfPi}}};
    install.addUnit("some", some);
    install.addUnit("none", WorldUnitRecord{});
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData first = loadUnit(caches, *opened.bigfiles, "some");
    ASSERT_TRUE(first.start);
    EXPECT_EQ(*first.start, (Spawn{{1, 1, 1}, 0.0f, false}));
    EXPECT_TRUE(first.music.empty());
    const UnitData empty = loadUnit(caches, *opened.bigfiles, "none");
    EXPECT_FALSE(empty.start);
    EXPECT_TRUE(empty.placements.empty());
    // The music answer is cached per unit, whether or not the file exists.
    EXPECT_EQ(caches.musicCache, (std::map<std::string, bool>{{"none_mus_01", false}, {"some_mus_01", false}}));
}

TEST(LoadUnit, CollisionPortalsAndObjectNamesOfTheLevel) {
    WorldInstall install;
    WorldUnitRecord unit;
    unit.origin = {100, 0, 0};
    unit.portals = {{.unit = "l2_next", .number = 3, .partner = 4, .boxLow = {150, 0, 0}}};
    unit.settings = testkit::LevelSettingsRecord{};
    unit.settings->word656 = install.objectId("snowfx");
    unit.settings->word660 = install.objectId("vessra_wetsuit");
    install.addUnit("l2_here", unit);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData data = loadUnit(caches, *opened.bigfiles, "l2_here");
    ASSERT_EQ(data.portals.size(), 1u);
    EXPECT_EQ(data.portals[0].unitName, "l2_next");
    EXPECT_EQ(data.portals[0].value128, 3);
    EXPECT_EQ(data.portals[0].value130, 4);
    EXPECT_FALSE(data.collision.faces.empty());
    EXPECT_EQ(data.collision.markups.size(), 2u); // the ledge and the ladder
    EXPECT_EQ(data.weatherObject, "snowfx");
    EXPECT_EQ(data.outfit, "vessra_wetsuit");
    // The records it parsed stay with the unit for its other readers.
    ASSERT_TRUE(data.level);
    ASSERT_EQ(data.level->portals.size(), 1u);
    EXPECT_EQ(data.level->portals[0].unitName, "l2_next");
    EXPECT_EQ(data.level->settingsWord656, install.objectId("snowfx"));
    ASSERT_TRUE(data.objectNames);
    EXPECT_EQ(*data.objectNames, *formats::readObjectList(*opened.bigfiles));
}

TEST(LoadUnit, AUnitAwayFromTheLoadedSetIsReadAsItsLoadReadsIt) {
    WorldInstall install;
    install.addRecord({.name = "pc-w\\broken.drm", .data = {1, 2, 3}});
    WorldUnitRecord unit;
    unit.portals = {{.unit = "l2_next", .number = 3, .partner = 4, .boxLow = {150, 0, 0}}};
    unit.intros = {WorldIntro{.object = "motorcycle", .uid = 2}};
    install.addUnit("l2_away", unit);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData loaded = loadUnit(caches, *opened.bigfiles, "l2_away");

    const UnitFile read = readUnitFile(*opened.bigfiles, "l2_away");
    ASSERT_TRUE(read.drm);
    ASSERT_TRUE(read.level);
    EXPECT_EQ(read.drm->sections.size(), loaded.drm->sections.size());
    ASSERT_EQ(read.level->portals.size(), 1u);
    EXPECT_EQ(read.level->portals[0].unitName, loaded.level->portals[0].unitName);
    ASSERT_EQ(read.level->intros.size(), 1u);
    EXPECT_EQ(read.level->intros[0].uid, 2);

    const UnitFile missing = readUnitFile(*opened.bigfiles, "missing");
    EXPECT_FALSE(missing.drm);
    EXPECT_FALSE(missing.level);
    EXPECT_NE(testkit::formatErrorOf([&] { readUnitFile(*opened.bigfiles, "broken"); }), "no error");

    const std::shared_ptr<const formats::ObjectNames> names = loadObjectNames(*opened.bigfiles);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, *loaded.objectNames);
}

TEST(LoadUnit, ErrorsAndRepeatLoads) {
    WorldInstall install;
    install.addRecord({.name = "pc-w\\broken.drm", .data = {1, 2, 3}});
    WorldUnitRecord unit;
    unit.intros = {WorldIntro{.object = "a_rw_artifact", .uid = 1}, WorldIntro{.object = "motorcycle", .uid = 2}};
    install.addUnit("twice", unit);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    EXPECT_EQ(testkit::formatErrorOf([&] { loadUnit(caches, *opened.bigfiles, "missing"); }),
              "pc-w\\missing.drm not in bigfile");
    EXPECT_NE(testkit::formatErrorOf([&] { loadUnit(caches, *opened.bigfiles, "broken"); }), "no error");
    const UnitData a = loadUnit(caches, *opened.bigfiles, "twice");
    const UnitData b = loadUnit(caches, *opened.bigfiles, "twice");
    EXPECT_EQ(a.rewards.size(), b.rewards.size());
    EXPECT_EQ(a.motorcycles.size(), 1u);
    EXPECT_EQ(b.motorcycles.size(), 1u);
    EXPECT_EQ(a.collision.faces.size(), b.collision.faces.size());
}

TEST(LoadUnit, WithoutObjectListNoIntroHasAName) {
    WorldInstall install;
    install.withObjectList = false;
    WorldUnitRecord unit;
    unit.intros = {WorldIntro{.object = "checkpoint", .uid = 1}, WorldIntro{.object = "player", .uid = 2}};
    install.addUnit("bare", unit);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData data = loadUnit(caches, *opened.bigfiles, "bare");
    EXPECT_EQ(data.placements.size(), 2u);
    EXPECT_TRUE(data.checkpoints.empty());
    ASSERT_TRUE(data.start);
    EXPECT_FALSE(data.start->given);
    ASSERT_TRUE(data.level);
    EXPECT_EQ(data.level->intros.size(), 2u);
    EXPECT_FALSE(data.objectNames);
}

} // namespace
} // namespace qz::game

namespace qz::game {
namespace {

TEST(LoadUnit, GrapplePointsBreakablesAndWaterVolumes) {
    WorldInstall install;
    testkit::PhysicsObjectRecord grapple;
    grapple.models = {test::boxModel({1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, glm::vec3(0, 0, 10))};
    for (const char* name : {"hook", "wall_grapple", "post_ceiling_grapple", "ceiling_grapple", "x_grapple",
                             "fx_grapple"})
        install.addObject(name, testkit::objectPhysicsDrm(grapple));
    testkit::PhysicsObjectRecord breakable;
    breakable.models = {test::boxModel({1, 1, 1}, {0, 0, 0})};
    breakable.data = testkit::PhysicsDataBlock{.kind = 30};
    install.addObject("vase", testkit::objectPhysicsDrm(breakable));

    WorldUnitRecord unit;
    // A non-"_grapple" object: its point through the intro's placement.
    unit.intros.push_back({.object = "hook", .uid = 1, .position = {100, 0, 0}, .rotation = {0, 0, 0}});
    const std::pair<const char*, uint8_t> named[] = {
        {"wall_grapple", 1}, {"post_ceiling_grapple", 2}, {"ceiling_grapple", 0}, {"x_grapple", 3}};
    int uid = 10;
    for (const auto& [name, kind] : named)
        unit.intros.push_back({.object = name, .uid = uid++, .position = {1, 2, 3}});
    unit.intros.push_back({.object = "fx_grapple", .uid = 20});
    std::vector<uint8_t> values(16);
    const uint32_t words[] = {1028, 1, 77, 88};
    std::memcpy(values.data(), words, 16);
    unit.intros[1].record = values;
    unit.intros.push_back({.object = "vase", .uid = 30, .position = {5, 0, 0}});
    unit.intros.push_back({.object = "vase", .uid = 31, .placementFlags = 0x02});
    unit.intros.push_back({.object = "vase", .uid = 32, .placementFlags = 0x80});
    testkit::WaterVolumeRecord water;
    water.halfExtents = {10, 20, 5};
    water.depth = 3;
    unit.intros.push_back({.object = "watervolume", .uid = 0x10041, .position = {50, 60, 70},
                           .record = testkit::writeWaterVolumeRecord(water)});
    install.addUnit("l2_grapple", unit);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData data = loadUnit(caches, *opened.bigfiles, "l2_grapple");

    ASSERT_EQ(data.grapplePoints.size(), 5u);
    EXPECT_EQ(data.grapplePoints[0].uid, 1);
    EXPECT_EQ(data.grapplePoints[0].kind, 0);
    EXPECT_EQ(data.grapplePoints[0].position, glm::vec3(100, 0, 10));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(data.grapplePoints[i + 1].kind, named[i].second) << named[i].first;
        EXPECT_EQ(data.grapplePoints[i + 1].position, glm::vec3(1, 2, 3)) << named[i].first;
    }
    EXPECT_EQ(data.grapplePoints[1].valueA, 77);
    EXPECT_EQ(data.grapplePoints[1].valueB, 88);
    EXPECT_EQ(data.grapplePoints[2].valueA, 0);
    ASSERT_EQ(data.breakables.size(), 1u);
    EXPECT_EQ(data.breakables[0].uid, 30);
    EXPECT_EQ(data.breakables[0].transform[3], glm::vec4(5, 0, 0, 1));

    // The water volume follows the unit's own markup items.
    ASSERT_EQ(data.collision.markups.size(), 3u);
    const formats::MarkupItem& volume = data.collision.markups[2];
    EXPECT_EQ(volume.kind, 10);
    EXPECT_EQ(volume.id, 0x41);
    ASSERT_EQ(volume.points.size(), 17u);
    EXPECT_EQ(volume.points[0], glm::vec3(40, 40, 65));
    EXPECT_EQ(volume.points[1], glm::vec3(60, 80, 68)); // z: floor plus depth
    EXPECT_EQ(volume.points[2], glm::vec3(50, 60, 70));
    EXPECT_EQ(volume.points[5], glm::vec3(0.0f)); // no flow without flag 0x2
}

} // namespace
} // namespace qz::game

namespace qz::game {
namespace {

namespace sa = testkit::script;

/// The script sections of `classes`, for a unit's or an object's file.
std::vector<testkit::DrmSection> scriptSections(const std::vector<sa::ClassDef>& classes) {
    std::vector<testkit::DrmSection> sections = sa::assemble(classes).file.sections;
    for (const testkit::DrmSection& s : sections)
        if (!s.crossPointers.empty()) throw std::logic_error("a class that points into another section");
    return sections;
}

sa::ClassDef scriptClass(uint32_t id, std::string name, std::optional<uint32_t> base = std::nullopt,
                         std::vector<sa::MemberDef> fields = {}) {
    sa::ClassDef c;
    c.id = id;
    c.name = std::move(name);
    c.baseId = base;
    c.fields = std::move(fields);
    return c;
}

/// A breakable's file: one model and uber birth points naming `born`
/// objects, each released at the breakable's own place.
testkit::DrmFile weightBreak(const std::vector<uint16_t>& born) {
    testkit::ObjectData object;
    testkit::ObjectModel model;
    model.dtpId = 200;
    object.models = {model};
    testkit::DrmFile file = testkit::objectDrm(object);
    std::vector<testkit::UberIdValueRecord> points;
    for (uint16_t id : born) points.push_back({id, 255, -1}); // no model: the breakable's origin
    testkit::addUberObject(file, testkit::birthPoints(points));
    return file;
}

TEST(LoadUnit, WeightBreakBirthsGiveTheirRewardsFirst) {
    WorldInstall install;
    const uint16_t gem = install.objectId("gem_rw_treasure");
    const uint16_t lamp = install.objectId("lamp");
    install.addObject("crate_pt_weightbreak_reward", weightBreak({gem, lamp, gem}));
    WorldUnitRecord unit;
    unit.intros = {
        {.object = "gem_rw_treasure", .uid = 6, .position = {20, 0, 0}, .record = rewardRecord(77)},
        {.object = "crate_pt_weightbreak_reward", .uid = 5, .position = {10, 0, 0}, .record = rewardRecord(1234)},
    };
    install.addUnit("l2_births", unit);
    // Two intros of uid 5: the births' source is the later one.
    WorldUnitRecord twice;
    twice.intros = {
        {.object = "crate_pt_weightbreak_reward", .uid = 5, .position = {10, 0, 0}, .record = rewardRecord(1234)},
        {.object = "lamp", .uid = 5, .position = {30, 0, 0}, .record = rewardRecord(999)},
    };
    install.addUnit("l2_twice", twice);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;

    const UnitData data = loadUnit(caches, *opened.bigfiles, "l2_births");
    constexpr int32_t kBorn = 0x20000000;
    ASSERT_EQ(data.births.size(), 3u); // the lamp too, though it is no reward
    EXPECT_EQ(data.births[1].intro.objectId, lamp);
    EXPECT_EQ(data.births[1].sourceUid, 5);
    struct Expected {
        int32_t uid;
        glm::vec3 position;
        int32_t source;
        int16_t rewardId;
    };
    const Expected expected[] = {
        {kBorn | 5, {10, 0, 0}, 5, 1234},
        {2 << 24 | kBorn | 5, {10, 0, 0}, 5, 1234},
        {6, {20, 0, 0}, 0, 77}, // the placed reward follows the births'
    };
    ASSERT_EQ(data.rewards.size(), std::size(expected));
    for (size_t i = 0; i < data.rewards.size(); ++i) {
        const UnitData::Reward& r = data.rewards[i];
        EXPECT_EQ(r.uid, expected[i].uid) << i;
        EXPECT_EQ(r.kind, 1) << i;
        EXPECT_EQ(r.sourceUid, expected[i].source) << i;
        EXPECT_EQ(r.rewardId, expected[i].rewardId) << i;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.position[k], expected[i].position[k], 1e-4f) << i;
    }

    const UnitData later = loadUnit(caches, *opened.bigfiles, "l2_twice");
    ASSERT_EQ(later.rewards.size(), 2u);
    EXPECT_EQ(later.rewards[0].rewardId, 999);
    EXPECT_EQ(later.rewards[1].rewardId, 999);
    EXPECT_EQ(later.placements.size(), 2u); // both intros keep their entries
}

TEST(LoadUnit, GrappleClassChainFindsUberObjectsThroughBothFiles) {
    WorldInstall install;
    testkit::PhysicsObjectRecord grapple;
    grapple.models = {test::boxModel({1, 1, 1}, {0, 0, 0}, {0, 0, 0, 1}, glm::vec3(0, 0, 10))};
    // Classes 501 and 502 live only in the object's file.
    testkit::DrmFile withClasses = testkit::objectPhysicsDrm(grapple);
    for (testkit::DrmSection& s : scriptSections({scriptClass(501, "middle", 502), scriptClass(502, "uberobjectbase")}))
        withClasses.sections.push_back(std::move(s));
    // An unreadable class in the object's file ends the walk; one in the
    // unit's own file fails the unit's load (below).
    testkit::DrmSection broken{.type = 8, .id = 800};
    broken.data = {1, 2, 3, 4};
    withClasses.sections.push_back(broken);
    install.addObject("wall_grapple", withClasses);
    // The same classes, but the object has uber data without a pull.
    testkit::UberSectionRecord section;
    section.states.resize(2);
    section.transitions = {testkit::UberTransitionRecord{.targetState = 1, .triggerKind = 3}};
    testkit::UberObjectRecord uber;
    uber.sections = {section};
    testkit::DrmFile noPull = withClasses;
    noPull.sections[testkit::kPhysicsBaseSection].data.resize(200);
    testkit::addUberObject(noPull, uber);
    install.addObject("still_grapple", noPull);

    WorldUnitRecord unit;
    unit.sections = scriptSections({
        scriptClass(500, "lever", 501),     // 500 -> 501 -> 502 "uberobjectbase"
        scriptClass(700, "loop", 700),      // its own base: the walk gives up after 16
        scriptClass(710, "plain"),          // no base: the chain ends
    });
    const struct {
        const char* object;
        int32_t scriptId;
        uint8_t kind;
    } cases[] = {
        {"wall_grapple", 500, 3}, // the class chain outranks the name
        {"wall_grapple", 600, 1}, // no such class in either file: by name
        {"wall_grapple", 700, 1},
        {"wall_grapple", 710, 1},
        {"wall_grapple", 800, 1}, // unreadable class
        {"wall_grapple", 0, 1},   // no script
        {"still_grapple", 500, 0}, // uber data without a pull: no walk, and by name 0
    };
    int32_t uid = 1;
    for (const auto& c : cases)
        unit.intros.push_back({.object = c.object, .uid = uid++, .position = {4, 5, 6}, .scriptId = c.scriptId});
    install.addUnit("l2_chain", unit);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData data = loadUnit(caches, *opened.bigfiles, "l2_chain");
    ASSERT_EQ(data.grapplePoints.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(data.grapplePoints[i].kind, cases[i].kind) << cases[i].object << " " << cases[i].scriptId;
        EXPECT_EQ(data.grapplePoints[i].position, glm::vec3(4, 5, 6)) << i; // "_grapple": the intro's place
    }
    ASSERT_TRUE(data.scripts);
    EXPECT_EQ(data.scripts->size(), 3u); // the unit's classes, read with it

    unit.sections.push_back(broken);
    install.addUnit("l2_broken", unit);
    const test::OpenedInstall reopened(install);
    EXPECT_THROW(loadUnit(caches, *reopened.bigfiles, "l2_broken"), vrx::FormatError);
}

TEST(LoadUnit, CinematicObjectsNameTheirCinematicAndChapterStarts) {
    WorldInstall install;
    WorldUnitRecord unit;
    unit.cinematics = {"cine_a", "cine_b"};
    const auto cinematic = [](uint16_t slot, uint32_t index) { return sa::member(1, slot, sa::inPlace(index), 3521); };
    sa::ClassDef named = scriptClass(900, "cineobj", std::nullopt, {sa::member(1, 4, sa::inPlace(1)), cinematic(8, 1)});
    // A property 3521 without a value is passed over.
    sa::ClassDef second = scriptClass(901, "cineobj2", std::nullopt, {sa::member(10, 4, {}, 3521), cinematic(8, 0)});
    sa::ClassDef outOfRange = scriptClass(902, "cineobj3", std::nullopt, {cinematic(8, 2)});
    unit.sections = scriptSections({named, second, outOfRange});
    // Identifiers: NUL-terminated runs of at least 4 characters after a NUL
    // or an unprintable byte, lower-cased, repeats kept.
    // The last run reaches the end of the data: no NUL follows it.
    static const char kWords[] = "\0l2_cliffclimb\0L2_CLIFFCLIMB\0-l1_seatop\0\x01l3_main_bedroom\0\0l4_trailstart";
    std::vector<uint8_t>& data = unit.sections[0].data;
    data.insert(data.end(), kWords, kWords + sizeof kWords - 1);
    const struct {
        const char* object;
        int32_t uid;
        int32_t scriptId;
    } intros[] = {
        {"cinematic_object", 40, 900}, {"cinematic_object", 41, 901}, {"cinematic_object", 42, 902},
        {"crate", 43, 900},            {"cinematic_object", 44, 0},   {"cinematic_object", 45, 903},
    };
    for (const auto& i : intros) unit.intros.push_back({.object = i.object, .uid = i.uid, .scriptId = i.scriptId});
    install.addUnit("l1_cine", unit);
    const test::OpenedInstall opened(install);
    ObjectCaches caches;
    const UnitData loaded = loadUnit(caches, *opened.bigfiles, "l1_cine");
    EXPECT_EQ(loaded.cinematicNames, (std::map<int32_t, std::string>{{40, "cine_b"}, {41, "cine_a"}}));
    EXPECT_EQ(loaded.cinematicIdentifiers,
              (std::map<int32_t, std::vector<std::string>>{
                  {40, {"l2_cliffclimb", "l2_cliffclimb", "l3_main_bedroom"}}}));
}

} // namespace
} // namespace qz::game
