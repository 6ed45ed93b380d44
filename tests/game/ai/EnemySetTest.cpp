// The enemy set on the sample arena: intros made into enemies and a
// generator placement, spawning, parking and return with the units,
// checkpoints, and the saved state with its malformed forms.
#include "game/ai/Enemies.h"
#include "scene/UnitLevel.h"

#include "support/sample/SampleEnemies.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace qz::game::ai {
namespace {

namespace sample = testkit::sample;

const vrx::BigfileSet& sampleArchives() {
    static const vrx::BigfileSet set(testkit::processSampleInstall(), 1);
    return set;
}

std::shared_ptr<const vrx::Drm> arenaDrm() {
    static const auto drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(*sampleArchives().read(sample::kArena)));
    return drm;
}

const glm::vec3 kOrigin(sample::kArenaOrigin[0], sample::kArenaOrigin[1], sample::kArenaOrigin[2]);

/// The arena as its load hands it over: its file, level record and the
/// object list.
std::vector<UnitRef> arena() {
    static const auto level = std::make_shared<const formats::Level>(scene::loadUnitLevel(*arenaDrm()));
    static const auto names = std::make_shared<const formats::ObjectNames>(*formats::readObjectList(sampleArchives()));
    return {UnitRef{"sample_arena", arenaDrm(), kOrigin, false, level, names}};
}

glm::vec3 at(const float (&p)[3]) { return glm::vec3(p[0], p[1], p[2]) + kOrigin; }

struct ArenaSet : ::testing::Test {
    std::vector<Damageable*> targets;
    Enemies set;
    void SetUp() override {
        set.readTypesFrom(&sampleArchives());
        set.targetList = &targets;
        set.syncUnits(arena());
    }
    Enemy& enemy(int uid) {
        Enemy* e = set.findEnemy(uid);
        EXPECT_NE(e, nullptr) << uid;
        return *e;
    }
};

TEST_F(ArenaSet, IntrosBecomeEnemiesAndTheGeneratorAPendingPlacement) {
    ASSERT_EQ(set.enemies.size(), 2u);
    EXPECT_EQ(set.enemies[0]->uid, sample::kArenaGruntUid);
    EXPECT_EQ(set.enemies[1]->uid, sample::kArenaGunnerUid);
    EXPECT_EQ(targets, (std::vector<Damageable*>{set.enemies[0].get(), set.enemies[1].get()}));
    EXPECT_EQ(set.knownUnits, std::vector<std::string>{"sample_arena"});
    EXPECT_EQ(set.enemyObjectFlags.at("player"), 0);
    EXPECT_EQ(set.enemyObjectFlags.at("sample_grunt"), 1);

    Enemy& grunt = enemy(sample::kArenaGruntUid);
    EXPECT_EQ(grunt.unit, "sample_arena");
    EXPECT_EQ(grunt.state.pos, at(sample::kArenaGruntAt));
    EXPECT_NEAR(grunt.state.yaw, 0.0f, 1e-6f);
    EXPECT_EQ(grunt.state.mode, kIdle);
    EXPECT_EQ(grunt.state.clip, "idle");
    EXPECT_EQ(grunt.state.health, 150.0f); // difficulty 1
    EXPECT_EQ(grunt.patrolPolicy, 0);
    ASSERT_EQ(grunt.routes.size(), 1u);
    ASSERT_EQ(grunt.routes[0].size(), 4u);
    // Planner list 0's four patrol points, world space, facing as written.
    const glm::vec3 points[4] = {{-1000, 100, 0}, {1000, 100, 0}, {1000, 1000, 0}, {-1000, 1000, 0}};
    const glm::vec3 facing[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(grunt.routes[0][k].pos, points[k] + kOrigin) << k;
        EXPECT_EQ(grunt.routes[0][k].facing, facing[k]) << k;
        EXPECT_EQ(grunt.routes[0][k].turn, 1) << k;
    }
    EXPECT_EQ(grunt.state.path, 0);
    EXPECT_EQ(grunt.state.patrolIndex, 0);
    EXPECT_EQ(grunt.checkpoint.patrolIndex, 0);
    ASSERT_EQ(grunt.bones.size(), grunt.type->skeleton.bones.size());
    EXPECT_EQ(grunt.prevBones, grunt.bones);

    EXPECT_TRUE(enemy(sample::kArenaGunnerUid).routes.empty());
    EXPECT_EQ(enemy(sample::kArenaGunnerUid).state.path, 0);

    ASSERT_EQ(set.placements.size(), 1u);
    const Placement& p = set.placements[0];
    EXPECT_EQ(p.uid, sample::kArenaGeneratorUid);
    EXPECT_EQ(p.type, "sample_grunt");
    EXPECT_EQ(p.pos, at(sample::kArenaGeneratorAt));
    EXPECT_FALSE(p.spawned);
    EXPECT_TRUE(p.armed);
    EXPECT_EQ(p.radius, 2528.45f);
    EXPECT_EQ(set.generators.at("sample_grunt_generator"), "sample_grunt");
    EXPECT_EQ(set.unitOrigins.at("sample_arena"), kOrigin);
    EXPECT_FALSE(set.coverPoints.empty());
    EXPECT_TRUE(set.navByLayer.contains(1));
}

TEST_F(ArenaSet, SpawningParkingAndReturnKeepEveryState) {
    const uint64_t before = set.generation;
    set.spawnPlacement(set.placements[0]);
    EXPECT_TRUE(set.placements[0].spawned);
    ASSERT_EQ(set.enemies.size(), 3u);
    Enemy& spawned = enemy(sample::kArenaGeneratorUid);
    EXPECT_EQ(spawned.placementUid, sample::kArenaGeneratorUid);
    EXPECT_EQ(spawned.unit, "sample_arena");
    EXPECT_EQ(set.enemies.back().get(), &spawned); // uid 41 sorts last
    EXPECT_EQ(set.generation, before + 1);
    EXPECT_EQ(targets.size(), 3u);

    Enemy& grunt = enemy(sample::kArenaGruntUid);
    grunt.state.pos += glm::vec3(10.5f, -20.25f, 0.0f);
    grunt.state.health = 12.0f;
    grunt.state.recent[3] = grunt.state.pos;
    spawned.state.mode = kAlert;
    const EnemyState gruntState = grunt.state;
    const EnemyState spawnedState = spawned.state;

    // The arena goes: every enemy parked unit-relative, the placement's uid
    // kept as fired, the tables dropped; the origin stays known.
    set.syncUnits({});
    EXPECT_TRUE(set.enemies.empty());
    EXPECT_TRUE(targets.empty());
    EXPECT_TRUE(set.placements.empty());
    EXPECT_EQ(set.firedGenerators, std::set<int>{sample::kArenaGeneratorUid});
    EXPECT_EQ(set.parked.at(sample::kArenaGruntUid).pos, gruntState.pos - kOrigin);
    EXPECT_EQ(set.parked.at(sample::kArenaGruntUid).recent[3], gruntState.pos - kOrigin);
    EXPECT_TRUE(set.knownUnits.empty());
    EXPECT_TRUE(set.coverSets.empty());
    EXPECT_TRUE(set.unitOrigins.contains("sample_arena"));

    // It comes back: the intros make their enemies again with the parked
    // states, the spent placement brings its enemy back from parked.
    set.syncUnits(arena());
    ASSERT_EQ(set.enemies.size(), 3u);
    EXPECT_EQ(enemy(sample::kArenaGruntUid).state.pos, gruntState.pos);
    EXPECT_EQ(enemy(sample::kArenaGruntUid).state.health, 12.0f);
    EXPECT_EQ(enemy(sample::kArenaGruntUid).prev.health, 12.0f);
    EXPECT_EQ(enemy(sample::kArenaGruntUid).checkpoint.health, 150.0f); // creation kept
    EXPECT_EQ(enemy(sample::kArenaGeneratorUid).state.mode, spawnedState.mode);
    EXPECT_EQ(enemy(sample::kArenaGeneratorUid).placementUid, sample::kArenaGeneratorUid);
    EXPECT_TRUE(set.placements[0].spawned);

    // Nothing changes at a sync with the same units; a unit listed twice is
    // taken in once; an enemy of no unit is never parked.
    const uint64_t generation = set.generation;
    std::vector<UnitRef> twice = arena();
    twice.push_back(twice[0]);
    set.syncUnits(twice);
    EXPECT_EQ(set.enemies.size(), 3u);
    EXPECT_EQ(set.generation, generation);
    set.createEnemy(set.enemyType("sample_grunt"), 99, false, {}, 0.0f, {});
    set.syncUnits({});
    ASSERT_EQ(set.enemies.size(), 1u);
    EXPECT_EQ(set.enemies[0]->uid, 99);
}

TEST_F(ArenaSet, AParkedAttackIndexTheTypeLacksIsCleared) {
    EnemyState s = enemy(sample::kArenaGruntUid).state;
    s.fire = 3;
    s.melee = 2;
    s.pos -= kOrigin;
    set.syncUnits({});
    set.parked[sample::kArenaGruntUid] = s;
    set.syncUnits(arena());
    const Enemy& grunt = enemy(sample::kArenaGruntUid);
    ASSERT_LT(grunt.type->fireRecords.size(), 3u);
    EXPECT_EQ(grunt.state.fire, -1);
    EXPECT_EQ(grunt.state.melee, -1);
}

TEST_F(ArenaSet, CheckpointsKeepTheDeadAndRestartTheRest) {
    set.spawnPlacement(set.placements[0]);
    enemy(sample::kArenaGunnerUid).state.health = 0.0f; // dead before the checkpoint
    set.recordCheckpointDeaths();
    EXPECT_EQ(set.deadAtCheckpoint, std::set<int>{sample::kArenaGunnerUid});

    Enemy& grunt = enemy(sample::kArenaGruntUid);
    grunt.state.health = 0.0f; // dies after it
    grunt.state.mode = kDead;
    grunt.state.pos += glm::vec3(300, 0, 0);
    const uint64_t before = set.generation;
    set.restoreCheckpoint();
    ASSERT_EQ(set.enemies.size(), 2u); // the spawned enemy is gone
    EXPECT_EQ(enemy(sample::kArenaGruntUid).state.health, 150.0f);
    EXPECT_EQ(enemy(sample::kArenaGruntUid).state.pos, at(sample::kArenaGruntAt));
    EXPECT_EQ(enemy(sample::kArenaGruntUid).state.mode, kIdle);
    EXPECT_EQ(enemy(sample::kArenaGunnerUid).state.health, 0.0f); // stays a body
    EXPECT_FALSE(set.placements[0].spawned); // pending again
    EXPECT_EQ(set.generation, before + 1);
    EXPECT_EQ(targets.size(), 2u);
    set.restoreCheckpoint();
    EXPECT_EQ(set.generation, before + 2); // counted even when nothing changes

    // A parked enemy dead at the checkpoint stays parked; a living one goes.
    set.syncUnits({});
    set.parked[sample::kArenaGunnerUid].health = 0.0f;
    set.recordCheckpointDeaths();
    set.restoreCheckpoint();
    EXPECT_EQ(set.parked.size(), 1u);
    EXPECT_TRUE(set.parked.contains(sample::kArenaGunnerUid));
    EXPECT_TRUE(set.firedGenerators.empty());
}

TEST_F(ArenaSet, SaveLoadSaveIsByteIdentical) {
    set.spawnPlacement(set.placements[0]);
    Enemy& grunt = enemy(sample::kArenaGruntUid);
    grunt.state.pos += glm::vec3(0.5f, 0.25f, 0.0f);
    grunt.state.clipTime = 0.1 + 1e-12;
    grunt.state.ragdoll = {glm::mat4(0.3f)};
    grunt.state.pieceVel = {{1, 2, 3}};
    grunt.state.rng = 0xFFFFFFFEu;
    grunt.state.recentNext = 7;
    grunt.state.recentCount = 8;
    set.addGuardSpot(sample::kArenaGruntUid, (0u << 16) | 4u, 100, 50);
    set.guards[77] = {};
    EXPECT_TRUE(set.save()["guards"]["77"].is_null()); // an empty list is written as null
    set.guards.erase(77);
    set.deadAtCheckpoint = {5, 3};
    const nlohmann::json first = set.save();
    EXPECT_EQ(first["states"].size(), 3u);
    EXPECT_EQ(first["firedGenerators"], nlohmann::json::array({sample::kArenaGeneratorUid}));
    EXPECT_EQ(first["deadAtCheckpoint"], nlohmann::json::array({3, 5}));
    EXPECT_EQ(first["guards"]["31"], nlohmann::json::parse("[[0, 4, 100.0, 100.0]]"));
    EXPECT_EQ(first["states"]["31"]["pos"], nlohmann::json::parse("[-999.5, 100.25, 0.0]"));
    EXPECT_EQ(first["states"]["31"].size(), 54u);
    EXPECT_EQ(enemy(sample::kArenaGruntUid).territories.size(), 1u); // cover point 4 of list 0

    std::vector<Damageable*> otherTargets;
    Enemies other;
    other.readTypesFrom(&sampleArchives());
    other.targetList = &otherTargets;
    other.load(first);
    EXPECT_EQ(other.save().dump(), first.dump()); // all parked: the same text
    other.syncUnits(arena());
    EXPECT_EQ(other.enemies.size(), 3u);
    EXPECT_EQ(other.save().dump(), first.dump());
    EXPECT_EQ(otherTargets.size(), 3u);
}

TEST_F(ArenaSet, LoadReplacesUnitEnemiesAndKeepsTheOthers) {
    Enemy& loose = set.createEnemy(set.enemyType("sample_grunt"), 5, false, {}, 0.0f, {});
    const nlohmann::json empty = {{"states", nlohmann::json::object()}, {"firedGenerators", nlohmann::json::array()}, {"deadAtCheckpoint", nlohmann::json::array()}};
    set.load(empty);
    ASSERT_EQ(set.enemies.size(), 1u);
    EXPECT_EQ(set.enemies[0].get(), &loose);
    EXPECT_EQ(targets, std::vector<Damageable*>{&loose});
    EXPECT_TRUE(set.placements.empty());
    EXPECT_TRUE(set.knownUnits.empty());
    EXPECT_FALSE(set.save()["states"].contains("5")); // no unit: not saved
}

TEST(EnemyState, MalformedInputIsRefusedWithItsMessageAndChangesNothing) {
    Enemies set;
    set.load({{"states", nlohmann::json::object()},
              {"firedGenerators", nlohmann::json::array()},
              {"deadAtCheckpoint", {9}},
              {"guards", {{"2", nullptr}}}});
    EXPECT_FALSE(set.guards.contains(2)); // a null list is no entry
    set.guards[1] = {GuardSpot{1, 2, 3, 4}};
    const nlohmann::json good = set.save();
    const nlohmann::json base = [] {
        Enemies one;
        one.createEnemy(std::make_shared<EnemyType>(), 7, false, {}, 0.0f, {}).unit = "u";
        return one.save()["states"]["7"];
    }();
    const auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json s = base;
        if (value.is_discarded())
            s.erase(key);
        else
            s[key] = std::move(value);
        return nlohmann::json{{"states", {{"7", s}}}, {"firedGenerators", nlohmann::json::array()}, {"deadAtCheckpoint", nlohmann::json::array()}};
    };
    const nlohmann::json gone(nlohmann::json::value_t::discarded);
    nlohmann::json badGuards = with("mode", 0);
    badGuards["guards"] = {{"4", {{1, 2, 3, 4}}}, {"5", {{1, "x", 3, 4}}}};
    nlohmann::json badKey = with("mode", 0);
    badKey["states"]["x"] = base;
    struct Case {
        const char* what;
        nlohmann::json value;
        std::string message;
    };
    const Case cases[] = {
        {"mode 23", with("mode", 23), "enemy state: enemy mode 23"},
        {"mode -1", with("mode", -1), "enemy state: enemy mode -1"},
        {"ragdoll of 15", with("ragdoll", {std::vector<float>(15, 0.0f)}), "enemy state: enemy ragdoll frame of 15 values"},
        {"piece of 17", with("pieces", {std::vector<float>(17, 0.0f)}), "enemy state: enemy chunk piece of 17 values"},
        {"fire 4", with("fire", 4), "enemy state: enemy fire 4"},
        {"fire -2", with("fire", -2), "enemy state: enemy fire -2"},
        {"recentNext 8", with("recentNext", 8), "enemy state: enemy recentNext 8"},
        {"recentCount 9", with("recentCount", 9), "enemy state: enemy recentCount 9"},
        {"no pos", with("pos", gone), "enemy state: [json.exception.out_of_range.403] key 'pos' not found"},
        {"short pos", with("pos", {1, 2}),
         "enemy state: [json.exception.out_of_range.401] array index 2 is out of range"},
        {"fireCooldown a number", with("fireCooldown", 3),
         "enemy state: [json.exception.type_error.302] type must be array, but is number"},
        {"clip a number", with("clip", 3), "enemy state: [json.exception.type_error.302] type must be string, but is number"},
        {"loop a number", with("loop", 1), "enemy state: [json.exception.type_error.302] type must be boolean, but is number"},
        {"uid key", badKey, "enemy state: stoi"},
        {"a bad guard spot", badGuards,
         "enemy state: [json.exception.type_error.302] type must be number, but is string"},
        {"no states", {{"firedGenerators", nlohmann::json::array()}, {"deadAtCheckpoint", nlohmann::json::array()}},
         "enemy state: [json.exception.out_of_range.403] key 'states' not found"},
        {"not an object", nlohmann::json::array(),
         "enemy state: [json.exception.type_error.302] type must be object, but is array"},
    };
    for (const Case& c : cases) {
        try {
            set.load(c.value);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
        EXPECT_EQ(set.save(), good) << c.what; // guards included
    }
}

TEST(EnemyState, DefaultsKeysAndRecentPoints) {
    Enemies one;
    one.createEnemy(std::make_shared<EnemyType>(), 7, false, {}, 0.0f, {}).unit = "u";
    nlohmann::json s = one.save()["states"]["7"];
    for (const char* key : {"path", "tilt", "melee", "recent"}) s.erase(key);
    EnemyState read = Enemies::readEnemyState(s);
    EXPECT_EQ(read.path, -2);
    EXPECT_EQ(read.tilt, glm::vec2(0.0f));
    EXPECT_EQ(read.melee, -1);
    s["recent"] = nlohmann::json::array();
    for (int k = 0; k < 10; ++k) s["recent"].push_back({k, k, k});
    read = Enemies::readEnemyState(s);
    EXPECT_EQ(read.recent[7], glm::vec3(7.0f));
    s["recent"] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    read = Enemies::readEnemyState(s);
    EXPECT_EQ(read.recent[2], glm::vec3(3.0f));
    EXPECT_EQ(read.recent[3], glm::vec3(0.0f));
    s["loop"] = true;
    s["health"] = true; // a boolean reads as a number
    EXPECT_EQ(Enemies::readEnemyState(s).health, 1.0f);

    // "7" and "07" name one uid; "7" is read last.
    nlohmann::json other = s;
    other["health"] = 33;
    const nlohmann::json both = {{"states", {{"07", other}, {"7", s}}}, {"firedGenerators", nlohmann::json::array()}, {"deadAtCheckpoint", nlohmann::json::array()}};
    Enemies set;
    set.load(both);
    ASSERT_EQ(set.parked.size(), 1u);
    EXPECT_EQ(set.parked.at(7).health, 1.0f);
}

TEST(EnemyUnits, AMissingObjectListLeavesTheUnitToBeTakenInLater) {
    testkit::SampleInstall install = testkit::makeSampleInstall();
    std::erase_if(install.bigfile, [](const testkit::ArchiveRecord& r) { return r.name == sample::kObjectList; });
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qz-enemy-set-no-list";
    testkit::writeInstall(dir, install);
    const vrx::BigfileSet noList(dir, 1);
    std::vector<UnitRef> unlisted = arena();
    unlisted[0].objectNames.reset(); // as its load from these archives leaves it
    Enemies set;
    set.readTypesFrom(&noList);
    try {
        set.syncUnits(unlisted);
        ADD_FAILURE() << "no error";
    } catch (const vrx::FormatError& e) {
        EXPECT_STREQ(e.what(), "\\cr8\\pc-w\\objectlist.txt not in bigfile");
    }
    EXPECT_TRUE(set.knownUnits.empty());
    set.readTypesFrom(&sampleArchives());
    set.syncUnits(arena());
    EXPECT_EQ(set.enemies.size(), 2u);
    std::filesystem::remove_all(dir);
}

TEST(EnemyUnits, WithoutArchivesUnloadsStillHappenAndNothingIsTakenIn) {
    Enemies set;
    set.createEnemy(std::make_shared<EnemyType>(), 4, false, {}, 0.0f, {}).unit = "gone";
    set.syncUnits(arena());
    EXPECT_TRUE(set.enemies.empty());
    EXPECT_TRUE(set.parked.contains(4));
    EXPECT_TRUE(set.knownUnits.empty());
}

TEST(EnemyUnits, AReleasedIntroIsPlacedOnce) {
    // The grunt's intro held back as made on request: placed when released.
    formats::Intro intro;
    intro.objectId = uint16_t(sample::kGruntId);
    intro.uid = 31;
    intro.flags[2] = 0x02;
    Enemies set;
    set.readTypesFrom(&sampleArchives());
    set.introFilter = [](int uid) { return uid == 500; };
    set.syncUnits(arena());
    set.deferredIntros[31] = {"sample_arena", intro};
    set.enemies.clear();
    set.releaseIntro(30); // nothing waits under 30
    EXPECT_TRUE(set.enemies.empty());
    set.releaseIntro(31);
    EXPECT_EQ(set.enemies.size(), 1u);
    EXPECT_TRUE(set.deferredIntros.empty());
}

TEST(EnemySet, GuardSpotsAndVoiceCues) {
    Enemies set;
    set.readTypesFrom(&sampleArchives());
    set.syncUnits(arena());
    Enemy& grunt = *set.findEnemy(31);
    for (uint32_t k = 0; k < 8; ++k) set.addGuardSpot(31, k, 10, 20);
    set.addGuardSpot(31, 0, 10, 20); // a duplicate
    EXPECT_EQ(set.guards[31].size(), 6u);
    EXPECT_EQ(grunt.territories.size(), 6u); // list 0 holds six points: all in range
    set.addGuardSpot(31, (1u << 16) | 0u, 10, 20); // a list the unit lacks: not even kept (the list is full)
    EXPECT_EQ(grunt.territories.size(), 6u);
    EXPECT_EQ(grunt.territories[4].center, glm::vec3(-300, 750, 0) + kOrigin);
    set.guards[31][5] = GuardSpot{9, 0, 1, 1};
    set.rebuildGuards(grunt);
    EXPECT_EQ(grunt.territories.size(), 5u);

    set.postVoiceEvent(grunt, "EAR");
    set.postVoiceEvent(grunt, "CBR");
    ASSERT_EQ(set.voiceEvents.size(), 1u);
    EXPECT_EQ(set.voiceEvents[0].code, "EAR");
    EXPECT_EQ(set.voiceCooldown, 4.0f);
}

} // namespace
} // namespace qz::game::ai
