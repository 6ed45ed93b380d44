#include "game/anim/IkSetup.h"
#include "game/anim/MeleeTuning.h"
#include "game/anim/ObjectTuning.h"

#include "support/anim/GameObject.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

using testkit::GameEvent;
using testkit::GameRecord;

/// An object whose data record is `record`, with the given animations and
/// extra sections.
ObjectRef objectOf(GameRecord record, std::vector<testkit::GameAnimationEntry> animations = {},
                   std::vector<testkit::DrmSection> sections = {}) {
    testkit::GameObjectFile object;
    object.record = std::move(record);
    object.animations = std::move(animations);
    object.sections = std::move(sections);
    std::optional<ObjectRef> ref = objectRecordOf(vrx::parseDrm(testkit::gameObjectBytes(object)));
    EXPECT_TRUE(ref);
    return std::move(*ref);
}

GameRecord grappleRecord(float a, float b, float c, int32_t n) {
    GameRecord r;
    r.bytes.zeros(272).putU32(180, 0x00000C00).putF32(256, a).putF32(260, b).putF32(264, c).putU32(268, uint32_t(n));
    return r;
}

TEST(GrappleTuningFrom, TakesTheBlockOnlyWhenItsChecksPass) {
    const std::optional<GrappleTuning> g = grappleTuningFrom(objectOf(grappleRecord(3000, 2500, 400, 20)));
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, (GrappleTuning{3000, 2500, 400, 8, 12}));
    EXPECT_EQ(grappleTuningFrom(objectOf(grappleRecord(3000, 2500, 400, 3)))->grappleSegments, 3);

    EXPECT_FALSE(grappleTuningFrom(objectOf(grappleRecord(3000, 400, 2500, 3)))); // minimum above maximum
    EXPECT_FALSE(grappleTuningFrom(objectOf(grappleRecord(0, 2500, 400, 3))));
    EXPECT_FALSE(grappleTuningFrom(objectOf(grappleRecord(3000, 2500, 0, 3))));
    EXPECT_FALSE(grappleTuningFrom(objectOf(grappleRecord(3000, 2500, 400, 0))));
    GameRecord cut = grappleRecord(3000, 2500, 400, 3);
    cut.bytes = testkit::Bytes(std::vector<uint8_t>(cut.bytes.data().begin(), cut.bytes.data().begin() + 270));
    EXPECT_FALSE(grappleTuningFrom(objectOf(cut)));
}

TEST(PlayerObjectTuningFrom, ReadsTheAdrenalineAndCombatValues) {
    GameRecord r;
    r.bytes.zeros(800).putU16(646, 45).putF32(712, 0.25f).putF32(716, 14.5f).putF32(720, 400.0f);
    r.bytes.putF32(724, 10.0f).putF32(728, 100.0f).putF32(796, 0.75f);
    const std::optional<PlayerObjectTuning> t = playerObjectTuningFrom(objectOf(r));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->adrenalineScale, 400.0f);
    EXPECT_EQ(t->adrenalineModeDrain, 100.0f);
    // 14.5 rounds half away from zero to 15 frames; 45 frames are 1.5 s.
    EXPECT_EQ(t->combatValues, (std::array<float, 4>{0.75f, 0.25f, 0.5f, 1.5f}));

    r.bytes.putF32(720, 0.0f);
    EXPECT_FALSE(playerObjectTuningFrom(objectOf(r)));
}

GameRecord grenadeThrower() {
    GameRecord r;
    r.bytes.zeros(316).putU16(226, 3).putU16(228, 5).putU16(230, uint16_t(-2)).putU16(234, 15);
    r.bytes.putF32(268, 600.0f).putF32(272, 4000.0f).putF32(308, 150.0f).putF32(312, 900.0f);
    return r;
}

GameRecord grenadeProjectile(int32_t kind) {
    GameRecord r;
    r.bytes.zeros(132).putU32(68, uint32_t(kind)).putF32(72, 800).putF32(76, 1000).putF32(80, 100);
    r.bytes.putF32(88, 250).putF32(92, 50).putU32(128, 90);
    return r;
}

TEST(GrenadeTuningFrom, NeedsAProjectileOfKindTwo) {
    const std::optional<GrenadeTuning> g = grenadeTuningFrom(objectOf(grenadeThrower()), objectOf(grenadeProjectile(2)));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->maxCarried, (std::array<int32_t, 3>{-2, 5, 3}));
    EXPECT_EQ(g->throwTime, 0.5f);
    EXPECT_EQ(g->launchSpeed, 600.0f);
    EXPECT_EQ(g->maxThrowDistance, 900.0f);
    EXPECT_EQ(g->blastRadius, 1000.0f);
    EXPECT_EQ(g->edgePush, 50.0f);
    EXPECT_EQ(g->fuse, 3.0f);
    EXPECT_FALSE(grenadeTuningFrom(objectOf(grenadeThrower()), objectOf(grenadeProjectile(1))));
}

TEST(GeneralBankTuningFrom, TakesThreePositivePairsFromTheTable) {
    GameRecord r;
    r.bytes.zeros(200);
    r.pointers = {{36, 100}};
    for (int j = 0; j < 3; ++j) r.bytes.putF32(100 + 8 + 24 * j, 1.0f + float(j)).putF32(100 + 20 + 24 * j, 30.0f * float(j + 1));
    const std::optional<GeneralBankTuning> g = generalBankTuningFrom(objectOf(r));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->healthFactors, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(g->badAttachTimes, (std::array<float, 3>{1, 2, 3}));
    r.bytes.putF32(100 + 20 + 48, 0.0f);
    EXPECT_FALSE(generalBankTuningFrom(objectOf(r)));
}

/// A player record with `count` raw IK chains and valid look values.
GameRecord ikRecord(uint16_t count, size_t stored) {
    GameRecord r;
    r.bytes.zeros(3300).putU32(360, 2).putU32(424, 20).putU32(432, 21).putF32(3284, 90.0f).putF32(3288, 30.0f);
    r.bytes.putU16(1480, count);
    r.pointers = {{1484, 3300}};
    for (size_t k = 0; k < stored; ++k) {
        const size_t at = 3300 + 76 * k;
        r.bytes.zeros(76);
        r.bytes.putU32(at, uint32_t(40 + k)).putU32(at + 4, 1).putU32(at + 12, 0x00420031).putF32(at + 20, 5.0f);
        r.bytes.putF32(at + 36, 7.5f).putU8(at + 40, 0xF0).putU8(at + 44, 3).putU32(at + 52, 0xFFFF0009);
        r.bytes.putU32(at + 64, 17);
    }
    return r;
}

TEST(IkSetupFrom, ReadsTheChainsAndLookLimits) {
    const std::optional<IkSetup> ik = ikSetupFrom(objectOf(ikRecord(2, 2)));
    ASSERT_TRUE(ik);
    ASSERT_EQ(ik->chains.size(), 2u);
    const IkChain& c = ik->chains[1];
    EXPECT_EQ(c.id, 41);
    EXPECT_EQ(c.code, 0x31);
    EXPECT_EQ(c.code2, 0x42);
    EXPECT_EQ(c.probeUp, 5.0f);
    EXPECT_EQ(c.footHeight, 7.5f);
    EXPECT_EQ(c.words9, (std::array<int32_t, 2>{0xF0, 3})); // bytes widened unsigned
    EXPECT_EQ(c.bone, 9);
    EXPECT_EQ(c.boneHigh, -1);
    EXPECT_EQ(c.flags, 17);
    EXPECT_EQ(ik->pelvisBone, 2);
    EXPECT_EQ(ik->lookBone, 21);
    EXPECT_EQ(ik->lookReferenceBone, 20);
    EXPECT_FLOAT_EQ(ik->maxLookYaw, 90.0f * 0.017453292f);
    EXPECT_EQ(ik->footBones, IkSetup().footBones);
}

TEST(IkSetupFrom, EmptyForBadCountsTablesAndLimits) {
    EXPECT_FALSE(ikSetupFrom(objectOf(ikRecord(0, 0))));
    EXPECT_FALSE(ikSetupFrom(objectOf(ikRecord(300, 1))));
    EXPECT_FALSE(ikSetupFrom(objectOf(ikRecord(3, 2)))); // the table runs past the section
    GameRecord noLook = ikRecord(1, 1);
    noLook.bytes.putU32(432, 0);
    EXPECT_FALSE(ikSetupFrom(objectOf(noLook)));
    GameRecord noPitch = ikRecord(1, 1);
    noPitch.bytes.putF32(3288, -1.0f);
    EXPECT_FALSE(ikSetupFrom(objectOf(noPitch)));
}

TEST(IkSetup, BuiltInChains) {
    const IkSetup ik;
    ASSERT_EQ(ik.chains.size(), 4u);
    EXPECT_EQ(ik.chains[0].id, 12);
    EXPECT_EQ(ik.chains[1].bone, 11);
    EXPECT_EQ(ik.chains[3].code2, 0x43);
    EXPECT_EQ(ik.chains[2].flags, 1);
}

/// A player record with the attack table, the reach and cone list and the kick heights.
GameRecord meleeRecord(bool kickHeights) {
    GameRecord r;
    r.bytes.zeros(75100);
    if (kickHeights) r.bytes.putF32(692, 10.0f).putF32(696, 20.0f).putF32(700, 30.0f);
    // Attack table of 1500 entries at 70000; entry 1426 -> record 75040 whose
    // item list (2 items at 75060) has two type-1005 items, only the second
    // with a pointer... then a first with a pointer wins.
    r.bytes.putU16(75016, 1500);
    r.pointers.push_back({75020, 69000});
    r.pointers.push_back({69000 + 4 * 1426, 75040});
    r.bytes.putU16(75040 + 10, 3);
    r.pointers.push_back({75040 + 20, 75060});
    r.bytes.putU16(75060, 1005);                                     // no pointer: skipped
    r.bytes.putU16(75068, 1005);
    r.pointers.push_back({75068 + 4, 75084});                        // this one counts
    r.bytes.putU16(75076, 1005);
    r.pointers.push_back({75076 + 4, 75000});
    r.bytes.putF32(75084 + 4, 77.0f).putU32(75084 + 12, 5);
    // Reach and cone: 1140 -> L1 (1200), L1 + 8 -> L2 (1220), two items.
    r.pointers.push_back({1140, 1200});
    r.pointers.push_back({1208, 1220});
    r.bytes.putU32(1224, 2);
    r.pointers.push_back({1232, 1260});
    r.pointers.push_back({1236, 1270});
    r.bytes.putU16(1260, 1).putF32(1264, 500.0f).putU16(1270, 5).putF32(1274, 45.0f);
    return r;
}

TEST(MeleeTuningFrom, ReadsAttacksReachConeAndKickWindowsByFrame) {
    // Event frames differ from their values: the windows take the frames.
    const std::vector<testkit::GameAnimationEntry> animations = {{0, 900, "melee_kick_high"}, {1, 901, "melee_kick_low"}};
    const std::vector<testkit::DrmSection> events = {
        testkit::gameEventSection(900, {GameEvent{.frame = 8, .id = 13, .value = 20}, GameEvent{.frame = 15, .id = 109, .value = 2}}),
        testkit::gameEventSection(901, {GameEvent{.frame = 6, .id = 14, .value = 1}, GameEvent{.frame = 2, .id = 7, .value = 3}})};
    const MeleeTuning t = meleeTuningFrom(objectOf(meleeRecord(true), animations, events));
    const MeleeTuning builtIn;
    EXPECT_EQ(t.attacks[0], (MeleeAttack{77.0f, 5}));
    EXPECT_EQ(t.attacks[1], builtIn.attacks[1]); // entry 1432 has no record
    EXPECT_EQ(t.kickHeights, (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(t.reach, 500.0f);
    EXPECT_EQ(t.coneAngle, 45.0f);
    EXPECT_EQ(t.kickWindows.at("melee_kick_high"), (KickWindow{15, 15}));
    EXPECT_EQ(t.kickWindows.at("melee_kick_low"), (KickWindow{6, 10}));
    EXPECT_EQ(t.kickWindows.at("melee_kick_mid"), builtIn.kickWindows.at("melee_kick_mid"));
}

TEST(MeleeTuningFrom, KickHeightsFallToZeroWhenAbsent) {
    GameRecord r;
    r.bytes.zeros(694);
    const MeleeTuning t = meleeTuningFrom(objectOf(r));
    EXPECT_EQ(t.kickHeights, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(t.attacks, MeleeTuning().attacks);
    EXPECT_EQ(t.reach, 640.0f);
}

} // namespace
} // namespace qz::game
