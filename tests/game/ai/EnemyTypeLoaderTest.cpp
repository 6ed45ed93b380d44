#include "game/ai/EnemyTypeLoader.h"

#include "game/ai/EnemyFiles.h"
#include "support/archive/ErrorText.h"
#include "support/archive/ObjectData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace qz::game::ai {
namespace {

using testkit::EnemyFixture;
using testkit::errorTextOf;
using testkit::formatErrorOf;

constexpr const char* kReadError = "enemy data: read past the section end";

std::pair<std::string, std::vector<uint8_t>> objectList(const std::vector<std::pair<unsigned, std::string>>& entries) {
    const std::string text = testkit::writeObjectList(entries);
    return {"\\cr8\\pc-w\\objectlist.txt", std::vector<uint8_t>(text.begin(), text.end())};
}

TEST(EnemyTypeLoader, DefaultsAndSkeleton) {
    EnemyFixture f;
    f.clips({"idle", "run_forward2"});
    const auto t = f.load();
    EXPECT_EQ(t->name, "grunt");
    EXPECT_EQ(t->objectId, 1);
    EXPECT_EQ(t->enemyClass, 1u);
    EXPECT_EQ(t->radius, 80.0f);
    EXPECT_EQ(t->idleClip, "idle");
    EXPECT_EQ(t->runClip, "run_forward2");
    EXPECT_EQ(t->clips.size(), 2u);
    // The highest rest-pose bone (the head, 90 + 70) is above the radius.
    EXPECT_EQ(t->skeleton.bones.size(), 4u);
    EXPECT_EQ(t->skeletonHeight, 160.0f);
    EXPECT_EQ(t->height, 160.0f);
    EXPECT_EQ(t->restPositions[3], glm::vec3(30, 0, 140));
    EXPECT_EQ(t->health, 200.0f);
    EXPECT_EQ(t->searchStep, 0.0f);
    EXPECT_EQ(t->searchSpread, 0.0f);
    // The defaults are the rounded constants, not exact pi / 3 and pi / 2.
    EXPECT_EQ(t->calmVision.cones[0], (ViewCone{3160.56f, 1.0472f, 1.5708f}));
    EXPECT_EQ(t->alertVision, t->calmVision);
    EXPECT_EQ(t->muzzleBone, -1);
    EXPECT_EQ(t->lungeRecord, -1);
    EXPECT_FALSE(t->hasRagdoll);
    EXPECT_FALSE(t->canShoot());
}

TEST(EnemyTypeLoader, RoleRowsTakeTheFirstCandidateThatLoads) {
    const struct {
        std::vector<const char*> clips;
        std::string EnemyType::*field;
        const char* expected;
    } cases[] = {
        {{"idle", "idle_passive"}, &EnemyType::idleClip, "idle_passive"},
        {{"idle_aggressive", "idle_aggresive"}, &EnemyType::alertIdleClip, "idle_aggresive"},
        {{"walk_forward1", "swim_forward_slow"}, &EnemyType::walkClip, "swim_forward_slow"},
        {{"run_forward2", "combat_run_forward"}, &EnemyType::runClip, "combat_run_forward"},
        {{"simple_attack1", "slash"}, &EnemyType::attackClip, "slash"},
        {{"hit_react_medium_front", "hit"}, &EnemyType::hitClip, "hit"},
        {{"dead_shot_front", "death_shot"}, &EnemyType::deathClip, "death_shot"},
        {{"spawn_from_pool"}, &EnemyType::spawnClip, "spawn_from_pool"},
        {{"spawn"}, &EnemyType::spawnClip, ""},
    };
    for (const auto& c : cases) {
        EnemyFixture f;
        for (const char* name : c.clips) f.clip(name);
        EXPECT_EQ((*f.load()).*c.field, c.expected) << c.expected;
    }
}

TEST(EnemyTypeLoader, JumpSets) {
    {
        // Only the shared in-air clip: the same set in all three fields.
        EnemyFixture f;
        f.clips({"jump_loop", "jump_end"});
        const auto t = f.load();
        const JumpClips expected{"", "jump_loop", "jump_end"};
        EXPECT_EQ(t->jumpAcross, expected);
        EXPECT_EQ(t->jumpDown, expected);
        EXPECT_EQ(t->jumpUp, expected);
        EXPECT_EQ(t->fallClip, "jump_loop");
        EXPECT_EQ(t->landClip, "jump_end");
    }
    {
        // A set without its in-air clip is empty even with start and end;
        // one per-direction in-air clip stops the fallback.
        EnemyFixture f;
        f.clips({"jump_up_start", "jump_up_end", "jump_down_inair_static", "jump_loop"});
        const auto t = f.load();
        EXPECT_EQ(t->jumpUp, JumpClips{});
        EXPECT_EQ(t->jumpDown, (JumpClips{"", "jump_down_inair_static", ""}));
        EXPECT_EQ(t->jumpAcross, JumpClips{});
    }
}

TEST(EnemyTypeLoader, SettledDeathClipsEndLying) {
    EnemyFixture f;
    f.clip("death_static", testkit::lyingClip());
    f.clip("death_shot");
    f.clip("hitreact_thrown_back", testkit::lyingClip());
    f.clip("lie_down", testkit::lyingClip());
    // The knock pairs try "hitreact_thrown_back", which loads though its
    // get-up clip does not; the rear pair loads whole.
    f.clip("hitreact_heavy_back", testkit::lyingClip());
    f.clip("get_up_front");
    const auto t = f.load();
    EXPECT_EQ(t->settledDeathClips, (std::set<std::string>{"death_static", "hitreact_thrown_back"}));
    EXPECT_EQ(t->knockClips, ClipPair{});
    EXPECT_EQ(t->knockRearClips, (ClipPair{"hitreact_heavy_back", "get_up_front"}));
}

TEST(EnemyTypeLoader, SwimmersTakeTheirSpeedFromTheRunClipsDrift) {
    // Ten frames of 1/30 s moving x by 10 each: one cycle drifts 100 units in
    // 1/3 s.
    testkit::AnimSection swim = testkit::standingClip();
    swim.frameCount = 10;
    std::vector<float> xs;
    for (int i = 0; i < 10; ++i) xs.push_back(10.0f * float(i));
    swim.bones[0].channels[6] = testkit::AnimChannel::raw(xs);
    EnemyFixture f;
    f.data().locomotion = 2;
    f.clip("swim_forward_fast", swim);
    f.clips({"death_float_loop"});
    const auto t = f.load();
    EXPECT_NEAR(t->swimSpeed, 300.0f, 1e-3f);
    EXPECT_EQ(t->attackCooldown, 1.5f);
    EXPECT_EQ(t->meleeRange, 80.0f + 150.0f);
    EXPECT_EQ(t->meleeHitRange, 80.0f + 250.0f);
    EXPECT_TRUE(t->clips.contains("death_float_loop"));

    EnemyFixture walker;
    walker.data().locomotion = 2;
    walker.clip("run", swim);
    const auto w = walker.load();
    EXPECT_EQ(w->swimSpeed, 700.0f);
    EXPECT_EQ(w->attackCooldown, 1.5f);
}

TEST(EnemyTypeLoader, MuzzleOnAMarkerOfTheOwnModel) {
    EnemyFixture f;
    f.slot(32, testkit::weaponRecord(30, -int16_t(testkit::kGunMarker)));
    const auto t = f.load({objectList({{30, "WP_Gun"}})});
    EXPECT_EQ(t->weaponObjectId, 30);
    EXPECT_EQ(t->weaponObjectName, "wp_gun");
    EXPECT_EQ(t->weaponMountIndex, -7);
    EXPECT_EQ(t->weaponMount, glm::mat4(1.0f)); // the weapon object is not there
    ASSERT_EQ(t->muzzleBone, 2);
    // The marker's own placement on the head: translation, then turns about
    // x, y and z, in double.
    glm::dmat4 expected = glm::translate(glm::dmat4(1.0), glm::dvec3(5, -3, 2));
    expected = glm::rotate(expected, double(0.3f), glm::dvec3(1, 0, 0));
    expected = glm::rotate(expected, double(-0.2f), glm::dvec3(0, 1, 0));
    expected = glm::rotate(expected, double(1.1f), glm::dvec3(0, 0, 1));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(t->muzzleMatrix[c][r], expected[c][r], 1e-4) << c << r;

    // A segment index carries the weapon at that segment itself.
    EnemyFixture segment;
    segment.slot(32, testkit::weaponRecord(30, 3));
    const auto s = segment.load({objectList({{30, "wp_gun"}})});
    EXPECT_EQ(s->muzzleBone, 3);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(s->muzzleMatrix[c][r], c == r ? 1.0f : 0.0f, 1e-5f);

    // Without the object list the weapon is not placed.
    EnemyFixture unlisted;
    unlisted.slot(32, testkit::weaponRecord(30, -int16_t(testkit::kGunMarker)));
    EXPECT_EQ(unlisted.load()->muzzleBone, -1);
}

TEST(EnemyTypeLoader, TuningChainFollowsParentsUpToSixteenBlocks) {
    const auto chainOf = [](size_t blocks, size_t withHealth) {
        EnemyFixture f;
        // Block 1 is the first; blocks 2.. its ancestors.
        for (size_t k = 1; k < blocks; ++k) f.add(testkit::tuningBlock({}));
        for (size_t k = 1; k < blocks; ++k) testkit::pointAt(f.file.blocks[k], 28, k + 1);
        const size_t health = f.add(testkit::healthRecord({100, 150, 200}, 40));
        testkit::pointAt(f.file.blocks[withHealth], 60, health);
        return f.load();
    };
    EXPECT_EQ(chainOf(3, 3)->health, 150.0f);
    EXPECT_EQ(chainOf(20, 16)->healthByDifficulty, (std::array<float, 3>{100, 150, 200}));
    EXPECT_EQ(chainOf(20, 17)->health, 200.0f);
    EXPECT_EQ(chainOf(20, 17)->healthByDifficulty, (std::array<float, 3>{0, 0, 0}));
}

TEST(EnemyTypeLoader, VisionRecords) {
    EnemyFixture f;
    f.slot(48, testkit::visionRecord({.nearCone = {800, 90, 45}, .thirdCone = {100, 180, 30},
                                      .farCone = {-1, -1, -1}, .senseRadius = 250, .noSightRay = 0}));
    const auto t = f.load();
    const float deg = 3.1415927f / 180.0f;
    const ViewCone nearCone{800, 90 * 3.1415927f / 180.0f, 45 * 3.1415927f / 180.0f};
    EXPECT_EQ(t->calmVision.cones[1], nearCone);
    EXPECT_EQ(t->calmVision.cones[0], nearCone); // -1: the near cone's values
    EXPECT_NEAR(t->calmVision.cones[2].halfYaw, 180 * deg, 1e-6f);
    EXPECT_TRUE(t->calmVision.lineOfSight);
    EXPECT_EQ(t->calmVision.senseRadius, 250.0f);
    EXPECT_EQ(t->alertVision, t->calmVision);

    EnemyFixture both;
    both.slot(48, testkit::visionRecord({.farCone = {3000, 60, 20}}));
    both.slot(56, testkit::visionRecord({.farCone = {5000, 30, 10}, .noSightRay = 1}));
    const auto b = both.load();
    EXPECT_EQ(b->calmVision.cones[0].range, 3000.0f);
    EXPECT_EQ(b->alertVision.cones[0].range, 5000.0f);
    EXPECT_FALSE(b->alertVision.lineOfSight);

    EnemyFixture shortRecord;
    shortRecord.slot(48, testkit::visionRecord({.size = 68}));
    EXPECT_EQ(formatErrorOf([&] { shortRecord.load(); }), kReadError);
}

TEST(EnemyTypeLoader, BodyRecordClampsItsLists) {
    EnemyFixture f;
    testkit::BodyFields body{.ragdollRetryFrames = 60, .down = f.ref("down"), .rise = testkit::kNoClip, .downFrames = 90,
                             .deathImpulse = 3.5f};
    for (int k = 0; k < 40; ++k)
        body.deathReactions.push_back({.clip = k == 1 ? testkit::kNoClip : f.ref("death_a"), .minFrames = k,
                                       .maxFrames = 2 * k, .direction = 3, .condition = uint8_t(k % 6)});
    for (int k = 0; k < 18; ++k) body.downRules.push_back({.damageKind = k, .source = 0, .flags = uint32_t(k)});
    f.slot(100, testkit::bodyRecord(body));
    const auto t = f.load();
    ASSERT_EQ(t->deathReactions.size(), 32u);
    EXPECT_EQ(t->deathReactions[0].clip, "death_a");
    EXPECT_TRUE(t->deathReactions[0].hasClip);
    EXPECT_FALSE(t->deathReactions[1].hasClip);
    EXPECT_EQ(t->deathReactions[31].maxFrames, 62);
    EXPECT_EQ(t->deathReactions[5].condition, 5u);
    ASSERT_EQ(t->downRules.size(), 16u);
    EXPECT_TRUE(t->downRules[3].flag);
    EXPECT_FALSE(t->downRules[4].flag);
    EXPECT_EQ(t->downClip, "down");
    EXPECT_EQ(t->downTime, 90.0f * 0.033333335f);
    EXPECT_EQ(t->ragdollRetryDelay, 60.0f * 0.033333335f);
    EXPECT_EQ(t->deathImpulse, 3.5f);
    EXPECT_TRUE(t->clips.contains("death_a"));

    EnemyFixture none;
    none.slot(100, testkit::bodyRecord({.deathReactionCount = 0}));
    EXPECT_TRUE(none.load()->deathReactions.empty());
}

TEST(EnemyTypeLoader, AttackRecords) {
    EnemyFixture f;
    f.clips({"simple_attack"});
    f.slot(104, testkit::attackRecord({.cooldownMs = 1500, .attack = f.ref("simple_attack"), .damage = 35,
                                       .damageKind = 2, .maxAngle = 30}));
    f.slot(112, testkit::attackRecord({.attack = f.ref("spit_a"), .fire = f.ref("fire"), .reload = f.ref("reload"),
                                       .firstDelay = 6, .burst = 3, .interval = 4, .damage = 9}));
    f.slot(156, testkit::attackRecord({.attack = f.ref("spit_b")}));
    const auto t = f.load();
    ASSERT_EQ(t->fireRecords.size(), 3u);
    EXPECT_EQ(t->fireRecords[0].slot, 104);
    EXPECT_EQ(t->fireRecords[0].cooldown, 1.5f);
    EXPECT_EQ(t->fireRecords[0].maxAngle, 30 * 3.1415927f / 180.0f);
    EXPECT_EQ(t->fireRecords[1].fireClip, "fire");
    EXPECT_EQ(t->fireRecords[1].burst, 3);
    EXPECT_EQ(t->fireRecords[1].interval, 4);
    EXPECT_EQ(t->fireRecords[1].firstDelay, 6);
    EXPECT_EQ(t->fireRecords[2].slot, 156);
    // The melee record matching the attack clip gives the melee damage.
    EXPECT_EQ(t->meleeDamage, 35.0f);
    EXPECT_EQ(t->meleeDamageKind, 2u);
    // Both spit attacks load; the later one is the lunge.
    EXPECT_EQ(t->lungeRecord, 2);
    EXPECT_TRUE(t->clips.contains("reload"));
    EXPECT_FALSE(t->canShoot()); // unarmed

    // The attack clip used only by a ranged record leaves the melee defaults.
    EnemyFixture ranged;
    ranged.clips({"simple_attack"});
    ranged.slot(104, testkit::attackRecord({.attack = ranged.ref("simple_attack"), .fire = ranged.ref("fire"),
                                            .damage = 35}));
    EXPECT_EQ(ranged.load()->meleeDamage, 120.0f);

    // A record that ends before its byte 496 is an error, not a default.
    EnemyFixture cut;
    cut.slot(108, testkit::attackRecord({.size = 496}));
    EXPECT_EQ(formatErrorOf([&] { cut.load(); }), kReadError);
}

TEST(EnemyTypeLoader, PatrolMoveRecordAndVariants) {
    EnemyFixture f;
    const size_t attack = f.slot(104, testkit::attackRecord({}));
    const size_t patrol = f.slot(72, testkit::patrolRecord(1));
    f.link(patrol, 0, testkit::moveRecord({.clip = f.ref("patrol_walk"), .turnLeft = f.ref("turn_l"),
                                           .turnRight = testkit::kNoClip, .radiusA = -40, .radiusB = 25}));
    std::vector<testkit::VariantFields> variants;
    for (int k = 0; k < 18; ++k)
        variants.push_back({.clip = f.ref(k == 2 ? "absent" : "look"), .weight = k == 1 ? 0u : 5u,
                            .minFrames = 30, .maxFrames = 60});
    f.link(patrol, 4, testkit::variantList(variants));
    testkit::pointAt(f.file.blocks[patrol], 20, attack);
    // "absent" is listed but has no animation section.
    f.file.object.sections.erase(f.file.object.sections.begin() + 3);
    const auto t = f.load();
    EXPECT_EQ(t->patrolClip, "patrol_walk");
    EXPECT_EQ(t->patrolArriveRadius, 25.0f);
    EXPECT_EQ(t->turnLeftClip, "turn_l");
    EXPECT_EQ(t->turnRightClip, "");
    // 16 entries read, one without weight and one that does not load dropped.
    EXPECT_EQ(t->idleVariants.size(), 14u);
    EXPECT_EQ(t->idleVariants[0].minTime, 30 * 0.033333335f);
    EXPECT_EQ(t->patrolActionRecords, (std::array<int32_t, 2>{-1, 0}));

    // A move record whose section ends 451 bytes after its start is not read.
    EnemyFixture cut;
    const size_t p = cut.slot(72, testkit::patrolRecord(0));
    cut.link(p, 0, testkit::moveRecord({.clip = cut.ref("patrol_walk"), .radiusA = 10, .size = 451}));
    const auto c = cut.load();
    EXPECT_EQ(c->patrolClip, "");
    EXPECT_EQ(c->patrolArriveRadius, 0.0f);
}

TEST(EnemyTypeLoader, HeadShotWindowsFromEvents) {
    EnemyFixture f;
    f.slot(84, testkit::headShotRecord(0, 900, 45));
    f.clip("hosted_enemy_aa_rifle");
    f.clip("hosted_enemy_aa_hammer");
    f.file.object.animations[0].eventSection = 950;
    f.file.object.animations[1].eventSection = 951;
    f.file.object.sections.push_back(testkit::gameEventSection(
        950, {testkit::GameEvent{.frame = 6, .id = 5}, testkit::GameEvent{.frame = 9, .id = 7},
              testkit::GameEvent{.frame = 12, .id = 4}}));
    f.file.object.sections.push_back(testkit::gameEventSection(951, {}, true));
    const auto t = f.load();
    EXPECT_EQ(t->headShotRange, 900.0f);
    EXPECT_EQ(t->headShotTime, 45 * 0.033333335f);
    EXPECT_EQ(t->headShotClips[0].clip, "");
    EXPECT_EQ(t->headShotClips[2].clip, "hosted_enemy_aa_rifle");
    EXPECT_FLOAT_EQ(t->headShotClips[2].windowStart, 6.0f / 30.0f);
    EXPECT_FLOAT_EQ(t->headShotClips[2].windowEnd, 12.0f / 30.0f);
    // An event list that ends at once gives -1.
    EXPECT_EQ(t->headShotClips[3].windowStart, -1.0f);

    EnemyFixture off;
    off.slot(84, testkit::headShotRecord(0xFFFF, 900, 45));
    off.clip("hosted_enemy_aa_rifle");
    EXPECT_EQ(off.load()->headShotClips[2].clip, "");
}

TEST(EnemyTypeLoader, InvestigateSearchFlankDodge) {
    EnemyFixture f;
    f.data().flankSearchRadius = 1200;
    const size_t investigate = f.slot(76, testkit::investigateRecord(f.ref("look_start"), testkit::kNoClip, 3000));
    f.link(investigate, 8, testkit::moveRecord({.clip = f.ref("sneak"), .radiusA = 60}));
    const size_t search = f.slot(216, testkit::searchRecord(f.ref("search_look"), 300));
    f.link(search, 0, testkit::moveRecord({.clip = f.ref("search_walk")}));
    testkit::FlankFields flank{.bandFlags = 3, .weights = {1, 2, 3, 4, 5, 6, 7, 8}, .turnAngle = 45,
                               .nearTargetRange = -5, .preferredEnemyDistance = 700, .nearEnemyRange = 300};
    f.slot(204, testkit::flankRecord(flank));
    const size_t dodge = f.slot(228, testkit::dodgeRecord(250, 600, 15, 30));
    f.link(dodge, 4, testkit::dodgeClipRecord(f.ref("dodge_l"), f.ref("dodge_r")));
    const auto t = f.load();
    EXPECT_EQ(t->investigateClip, "sneak");
    EXPECT_EQ(t->investigateArriveRadius, 60.0f);
    EXPECT_EQ(t->investigateStartClip, "look_start");
    EXPECT_EQ(t->hearingRadius, 3000.0f);
    EXPECT_EQ(t->searchClip, "search_walk");
    EXPECT_EQ(t->searchLookClip, "search_look");
    EXPECT_EQ(t->searchDuration, 300 * 0.033333335f);
    EXPECT_EQ(t->searchStep, 1264.22f);
    EXPECT_EQ(t->searchSpread, 1.5707964f);
    EXPECT_TRUE(t->flankEnabled);
    EXPECT_TRUE(t->flankBand);
    EXPECT_EQ(t->flankDirectionWeight, 3.0f);
    EXPECT_EQ(t->flankBandFar, 8.0f);
    EXPECT_EQ(t->flankTurnAngle, 45.0f);
    EXPECT_EQ(t->flankNearTargetRange, -5.0f);
    EXPECT_EQ(t->flankPreferredEnemyDistance, 700.0f);
    EXPECT_EQ(t->flankNearEnemyRange, 300.0f);
    EXPECT_EQ(t->flankSearchRadius, 1200.0f);
    EXPECT_EQ(t->dodgeClips, (std::array<std::string, 2>{"dodge_l", "dodge_r"}));
    EXPECT_EQ(t->dodgeDistance, 250.0f);
    EXPECT_EQ(t->dodgeWait, 15 * 0.033333335f);
}

TEST(EnemyTypeLoader, Ragdoll) {
    const auto load = [](int32_t endBone) {
        EnemyFixture f;
        testkit::PhysicsRagdollRecord ragdoll;
        ragdoll.totalMass = 80;
        ragdoll.bones = {{.startBone = 0, .endBone = 1}, {.startBone = 1, .endBone = int16_t(endBone), .parent = 0}};
        f.file.ragdoll = ragdoll;
        return f.load();
    };
    const auto good = load(3);
    EXPECT_TRUE(good->hasRagdoll);
    EXPECT_EQ(good->ragdoll.bones.size(), 2u);
    EXPECT_FALSE(load(4)->hasRagdoll); // bone 4 is past the four rest positions
}

TEST(EnemyTypeLoader, ChunkSetFromTheObjectList) {
    testkit::EnemyObjectFile chunk;
    testkit::PhysicsModelRecord piece;
    piece.segments = {testkit::PhysicsSegmentRecord{.offset = {1, 2, 3}}};
    chunk.object.physics.models = {piece, piece, piece};
    chunk.objectFlags = 0;
    chunk.blocks = {testkit::chunkRecord(7, -8, 2), testkit::chunkPieces({{.model = 2, .a = -1, .b = 4, .c = 0.5f, .d = 9},
                                                                        {.model = 0}})};
    testkit::pointAt(chunk.blocks[0], 28, 1);

    EnemyFixture f;
    f.slot(100, testkit::bodyRecord({.chunkObject = 61}));
    const auto t = f.load({objectList({{61, "Grunt_Chunks"}}), {"pc-w\\grunt_chunks.drm", testkit::enemyObjectBytes(chunk)}});
    ASSERT_TRUE(t->hasPieces);
    EXPECT_EQ(t->chunkSet.objectName, "grunt_chunks");
    EXPECT_EQ(t->chunkSet.valueA, 7);
    EXPECT_EQ(t->chunkSet.valueB, -8);
    ASSERT_EQ(t->chunkSet.pieces.size(), 2u);
    EXPECT_EQ(t->chunkSet.pieces[0].model, 2u);
    EXPECT_EQ(t->chunkSet.pieces[0].a, -1);
    EXPECT_EQ(t->chunkSet.pieces[0].d, 9u);
    EXPECT_EQ(t->chunkSet.models.size(), 3u); // models 0..2 for the first piece

    EnemyFixture unlisted;
    unlisted.slot(100, testkit::bodyRecord({.chunkObject = 62}));
    EXPECT_FALSE(unlisted.load({objectList({{61, "grunt_chunks"}})})->hasPieces);
}

TEST(EnemyTypeLoader, Refusals) {
    const auto errorOf = [](auto&& change) {
        EnemyFixture f;
        f.clips({"idle"});
        change(f);
        try {
            f.load();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(errorOf([](EnemyFixture&) {}), "no error");
    EXPECT_EQ(errorOf([](EnemyFixture& f) { f.file.objectFlags = 0x00000400; }), "grunt: not an enemy object");
    EXPECT_EQ(errorOf([](EnemyFixture& f) { f.file.dataPointer = false; }), "grunt: ObjectBase +0xC8 has no enemy data");
    EXPECT_EQ(errorOf([](EnemyFixture& f) { f.data().magic = 0xDAF00019; }), "grunt: enemy data magic mismatch");
    EXPECT_EQ(errorOf([](EnemyFixture& f) { f.file.object.physics.models[0].renderResource.reset(); }),
              "grunt: no skeleton for render model 0");
    EXPECT_EQ(errorOf([](EnemyFixture& f) {
                  f.file.object.physics.models[0].segments.clear();
              }),
              "grunt: no skeleton for render model 900");
    testkit::GameFiles other({{"pc-w\\other.drm", {1, 2, 3}}});
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { loadEnemyType(other.set(), nullptr, "grunt"); }),
              "pc-w\\grunt.drm not in bigfile");
}

TEST(EnemyTypeLoader, ClipReferencesThatNameNothing) {
    // Each reference is the investigate record's start clip.
    const struct {
        testkit::EnemyClipRef ref;
        std::optional<int16_t> tableEntry;
        const char* expected;
    } cases[] = {
        {{1, 0}, 0, "look"},
        {{0, 0}, 0, ""},            // kind 0
        {{1, 0x8000}, 0, ""},       // index of 0x8000 or more
        {{1, 1}, 0, ""},            // at the clip table count
        {{1, 0}, std::nullopt, ""}, // the entry has no pointer
        {{1, 0}, -1, ""},           // a negative animation index
        {{1, 0}, 5, ""},            // past the animation list
    };
    for (const auto& c : cases) {
        EnemyFixture f;
        f.clip("look");
        f.file.clipTable = {c.tableEntry};
        f.slot(76, testkit::investigateRecord(c.ref, testkit::kNoClip, 0));
        EXPECT_EQ(f.load()->investigateStartClip, c.expected) << c.ref.kind << " " << c.ref.index;
    }
}

} // namespace
} // namespace qz::game::ai
