#include "game/anim/WeaponObject.h"
#include "formats/ObjectList.h"

#include "game/GameFiles.h"
#include "game/anim/AnimFiles.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

/// The archive's object list, as a unit's load reads it; empty when absent.
formats::ObjectNames listOf(const vrx::BigfileSet& archives) {
    return formats::readObjectList(archives).value_or(formats::ObjectNames{});
}

using testkit::GameEvent;
using testkit::GameObjectFile;
using testkit::GameRecord;

constexpr uint16_t kProjectileId = 321;

/// A weapon record: ammunition slot, projectile 321, markers (1, 2, 3, 4) by
/// byte, flags 0xA0 (unlimited, dual), speed 50 at 240, muzzle index -3.
GameRecord weaponRecord(uint8_t slot) {
    GameRecord r;
    r.bytes.zeros(364).putU32(184, 0x04030201).putU8(228, slot).putU8(229, 7).putU16(230, kProjectileId);
    r.bytes.putU8(235, uint8_t(-1)).putF32(240, 50.0f).putU16(244, uint16_t(-3)).putF32(248, 6000.0f);
    r.bytes.putF32(252, 1.5f).putF32(256, 3000.0f).putF32(268, 4.0f).putF32(272, 0.5f).putF32(276, 0.25f);
    r.bytes.putU8(360, 0xA0);
    return r;
}

GameRecord projectileRecord(int32_t kind, bool ownSubmerged) {
    GameRecord r;
    r.bytes.zeros(212).putU32(24, uint32_t(kind)).putF32(28, 40).putU32(32, 6).putU32(36, 2).putF32(40, 30);
    r.bytes.putF32(44, 20).putF32(52, 250).putF32(100, 2.0f).putF32(160, 550).putF32(208, 6.0f);
    if (ownSubmerged) r.bytes.putU32(132, 1).putF32(136, 11).putF32(148, 12).putF32(152, 13);
    return r;
}

GameRecord playerRecord() {
    GameRecord r;
    r.bytes.zeros(2200);
    for (uint32_t j = 0; j < 3; ++j) {
        r.bytes.putU16(2 * 4 + std::array<uint32_t, 3>{2152, 2172, 2162}[j], uint16_t(100 + j));
        r.bytes.putU16(2 * 4 + std::array<uint32_t, 3>{2120, 2140, 2130}[j], uint16_t(10 + j));
    }
    return r;
}

/// The weapon object's file with the named clips and their events.
std::vector<uint8_t> weaponFile(GameRecord record, const std::vector<std::string>& clips,
                                std::optional<uint32_t> animationCount = {}) {
    GameObjectFile object = testkit::clipObject(clips);
    object.record = std::move(record);
    object.animationCount = animationCount;
    if (!object.animations.empty()) {
        object.animations[0].eventSection = 900;
        // The id is the byte at +8 and the frame the u16 at +2; the value at
        // +10 is not read.
        object.sections.push_back(testkit::gameEventSection(
            900, {GameEvent{.frame = 12, .id = 0x0105, .value = 99}, GameEvent{.head = 0x0001, .frame = 3},
                  GameEvent{.frame = 4, .id = 7, .value = 1}}));
    }
    return testkit::gameObjectBytes(object);
}

std::vector<uint8_t> objectFile(GameRecord record) {
    GameObjectFile object;
    object.record = std::move(record);
    return testkit::gameObjectBytes(object);
}

std::vector<uint8_t> objectList() {
    const std::string text = "header\r\n321,PR_Dart\r\n";
    return {text.begin(), text.end()};
}

TEST(LoadWeaponObject, ReadsAWeaponWithoutAmmunitionSlot) {
    const testkit::GameFiles files({{"pc-w\\wp_handgun.drm", weaponFile(weaponRecord(255), {"combat_pistol_RfireA"})},
                                    {"\\cr8\\pc-w\\objectlist.txt", objectList()},
                                    {"pc-w\\pr_dart.drm", objectFile(projectileRecord(1, true))}});
    const std::optional<WeaponData> w = loadWeaponObject(files.set(), listOf(files.set()), "wp_handgun");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName, "wp_handgun");
    EXPECT_EQ(w->projectileName, "pr_dart");
    EXPECT_EQ(w->ammoSlot, -1);
    EXPECT_EQ(w->maxReserve, WeaponData().maxReserve);
    EXPECT_EQ(w->pellets, 7);
    EXPECT_EQ(w->clipSize, -1);
    EXPECT_TRUE(w->unlimitedAmmo);
    EXPECT_TRUE(w->dual);
    EXPECT_EQ(w->falloffStart, 3000.0f);
    EXPECT_EQ(w->range, 6000.0f);
    EXPECT_EQ(w->spreadMin, 1.5f);
    EXPECT_EQ(w->spreadRecovery, 0.25f);
    EXPECT_EQ(w->damage, (std::array<float, 3>{40, 30, 20}));
    EXPECT_EQ(w->damageSubmerged, (std::array<float, 3>{11, 12, 13}));
    EXPECT_EQ(w->damageType, 6);
    EXPECT_EQ(w->damageSource, 2);
    EXPECT_EQ(w->projectileSpeed, 0.0f);
    EXPECT_FLOAT_EQ(w->fireInterval, 1.0f / 30.0f);
    EXPECT_EQ(w->markers, (std::array<int32_t, 4>{1, 3, 2, 4}));
    EXPECT_EQ(w->muzzleMarker, -3);
    const std::vector<WeaponClipEvent> events = {{5, 12}, {7, 4}};
    EXPECT_EQ(w->clipEvents.at("combat_pistol_RfireA"), events);
}

TEST(LoadWeaponObject, ReadsReservesAndAFlyingProjectile) {
    const testkit::GameFiles files({{"pc-w\\wp_speargun.drm", weaponFile(weaponRecord(4), {"combat_shotgun_fire_UL"})},
                                    {"\\cr8\\pc-w\\objectlist.txt", objectList()},
                                    {"pc-w\\pr_dart.drm", objectFile(projectileRecord(2, true))},
                                    {"pc-w\\vessra.drm", objectFile(playerRecord())}});
    const std::optional<WeaponData> w = loadWeaponObject(files.set(), listOf(files.set()), "wp_speargun");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ammoSlot, 4);
    EXPECT_EQ(w->maxReserve, (std::array<int32_t, 3>{100, 101, 102}));
    EXPECT_EQ(w->startReserve, (std::array<int32_t, 3>{10, 11, 12}));
    EXPECT_EQ(w->damage, (std::array<float, 3>{250, 250, 250}));
    EXPECT_EQ(w->damageSubmerged, (std::array<float, 3>{550, 550, 550}));
    EXPECT_EQ(w->damageType, 4);
    EXPECT_EQ(w->damageSource, 0);
    EXPECT_EQ(w->projectileSpeed, 1500.0f);
    EXPECT_EQ(w->projectileGravity, (std::array<float, 2>{-1800.0f, -5400.0f}));
}

TEST(LoadWeaponObject, EmptyWhenAPieceIsMissing) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> base = {
        {"\\cr8\\pc-w\\objectlist.txt", objectList()}, {"pc-w\\pr_dart.drm", objectFile(projectileRecord(1, false))}};
    const auto without = [&](std::string name, std::vector<uint8_t> weapon, std::string_view skip = {}) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        for (const auto& f : base)
            if (f.first != skip) files.push_back(f);
        files.emplace_back("pc-w\\" + name + ".drm", std::move(weapon));
        const testkit::GameFiles archive(std::move(files));
        return loadWeaponObject(archive.set(), listOf(archive.set()), name).has_value();
    };
    EXPECT_TRUE(without("wp_shotgun", weaponFile(weaponRecord(255), {"combat_shotgun_fire_UL", "combat_shotgun_pump"})));
    EXPECT_FALSE(without("wp_shotgun", weaponFile(weaponRecord(255), {"combat_shotgun_fire_UL"})));
    EXPECT_FALSE(without("wp_handgun", weaponFile(weaponRecord(255), {"other"})));
    EXPECT_FALSE(without("wp_uzi", weaponFile(weaponRecord(0), {"combat_fire_overlay"}))); // no player object
    EXPECT_FALSE(without("wp_handgun", weaponFile(weaponRecord(255), {"combat_pistol_RfireA"}),
                         "\\cr8\\pc-w\\objectlist.txt"));
    EXPECT_FALSE(without("wp_handgun", weaponFile(weaponRecord(255), {"combat_pistol_RfireA"}), "pc-w\\pr_dart.drm"));
    GameRecord cut = weaponRecord(255);
    cut.bytes = testkit::Bytes(std::vector<uint8_t>(cut.bytes.data().begin(), cut.bytes.data().begin() + 360));
    EXPECT_FALSE(without("wp_handgun", weaponFile(cut, {"combat_pistol_RfireA"})));
}

TEST(LoadWeaponObject, ShotgunFiresAfterItsPump) {
    GameObjectFile object = testkit::clipObject(std::vector<std::string>{"combat_shotgun_fire_UL"});
    testkit::AnimSection pump = testkit::tinyClip(0);
    pump.frameCount = 4;
    pump.bones[0].channels[6] = testkit::AnimChannel::raw({0, 0, 0, 0});
    object.animations.push_back({2, 0, "combat_shotgun_pump"});
    object.sections.push_back(testkit::animationDrmSection(2, pump));
    object.record = weaponRecord(255);
    const testkit::GameFiles files({{"pc-w\\wp_shotgun.drm", testkit::gameObjectBytes(object)},
                                    {"\\cr8\\pc-w\\objectlist.txt", objectList()},
                                    {"pc-w\\pr_dart.drm", objectFile(projectileRecord(1, false))}});
    const std::optional<WeaponData> w = loadWeaponObject(files.set(), listOf(files.set()), "wp_shotgun");
    ASSERT_TRUE(w);
    EXPECT_FLOAT_EQ(w->fireInterval, 5.0f / 30.0f);
    EXPECT_EQ(w->damageSubmerged, w->damage);
}

TEST(LoadWeaponObject, TooManyAnimationsLeaveNoEvents) {
    // Not a table weapon: no fire clip is needed and the interval stays.
    for (const uint32_t count : {4096u, 4097u}) {
        const std::vector<std::string> clips(1, "fire");
        const testkit::GameFiles files({{"pc-w\\wp_custom.drm", weaponFile(weaponRecord(255), clips, count)},
                                        {"\\cr8\\pc-w\\objectlist.txt", objectList()},
                                        {"pc-w\\pr_dart.drm", objectFile(projectileRecord(1, false))}});
        const std::optional<WeaponData> w = loadWeaponObject(files.set(), listOf(files.set()), "wp_custom");
        ASSERT_TRUE(w) << count;
        EXPECT_EQ(w->fireInterval, WeaponData().fireInterval);
        EXPECT_EQ(w->clipEvents.empty(), count > 4096) << count;
    }
}

} // namespace
} // namespace qz::game
