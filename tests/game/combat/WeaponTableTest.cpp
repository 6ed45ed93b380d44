#include "game/combat/WeaponData.h"
#include "game/combat/WeaponList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace qz::game {
namespace {

TEST(WeaponTable, DurationsAreTheFloatsOfTheirThirtieths) {
    // Reference: the exact fraction in double precision, rounded once.
    const auto thirtieths = [](int n) { return float(double(n) / 30.0); };
    EXPECT_EQ(kWeaponList[0].holsterTime, thirtieths(19));
    EXPECT_EQ(kWeaponList[3].reloadTime, thirtieths(31));
    EXPECT_EQ(kWeaponList[4].drawTime, thirtieths(26));
    EXPECT_EQ(kWeaponList[5].reloadTime, thirtieths(41));
    EXPECT_EQ(kWeaponList[6].reloadTime, thirtieths(19));
    EXPECT_EQ(kWeaponList[2].firePoseTime, 0.43333334f);
    EXPECT_EQ(kWeaponList[5].firePoseTime, 0.1f);
}

TEST(WeaponTable, RowsShareTheirStandingClips) {
    EXPECT_EQ(kWeaponList[0].drawClip, kWeaponList[1].drawClip);
    EXPECT_EQ(kWeaponList[0].reloadClip, kWeaponList[1].reloadClip);
    EXPECT_EQ(kWeaponList[2].holsterClip, kWeaponList[3].holsterClip);
    EXPECT_NE(kWeaponList[2].reloadClip, kWeaponList[3].reloadClip);
    EXPECT_EQ(kWeaponList[5].fireClip, kWeaponList[6].fireClip);
    EXPECT_NE(kWeaponList[5].reloadClip, kWeaponList[6].reloadClip);
    // The hammer is never reloaded.
    EXPECT_TRUE(kWeaponList[kWeaponHammer].reloadClip.empty());
    EXPECT_EQ(kWeaponList[kWeaponHammer].reloadTime, 0.0f);
    EXPECT_EQ(builtInWeaponData()[kWeaponHammer].clipSize, -1);
    for (int i = 0; i < kWeaponCount; ++i)
        EXPECT_EQ(kWeaponList[i].longGun, i == 2 || i == 3 || i == 5 || i == 6) << i;
}

TEST(WeaponTable, NamesGiveIndices) {
    const struct {
        std::string_view text;
        std::optional<int> byName, byObject;
    } cases[] = {
        {"pistols", 0, std::nullopt},
        {"tranquilizer", 6, std::nullopt},
        {"Uzi", std::nullopt, std::nullopt},
        {"shotgu", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"wp_handgun", std::nullopt, std::nullopt},
        {"wp_vuzovozivu", std::nullopt, std::nullopt},
        {"wp_uzi", std::nullopt, 1},
        {"wp_speargun", std::nullopt, 3},
        {"wp_akrifle", std::nullopt, 5},
        {"wp_assault_rifle", std::nullopt, 5},
        {"wp_tranq", std::nullopt, 6},
        {"WP_UZI", std::nullopt, std::nullopt},
    };
    // The one name rule agrees with the table's short-name column.
    for (int i = 0; i < kWeaponCount; ++i) EXPECT_EQ(weaponFromName(kWeaponList[i].shortName), i);
    for (const auto& c : cases) {
        EXPECT_EQ(weaponFromName(c.text), c.byName) << c.text;
        EXPECT_EQ(weaponFromObjectName(c.text), c.byObject) << c.text;
    }
}

TEST(WeaponData, DefaultIsThePistolsAndEveryBuiltInNamesItsRow) {
    EXPECT_EQ(WeaponData{}, builtInWeaponData()[0]);
    for (int i = 0; i < kWeaponCount; ++i) EXPECT_EQ(builtInWeaponData()[i].objectName, kWeaponList[i].objectName);
    EXPECT_NE(WeaponData{}, builtInWeaponData()[1]);

    const WeaponData& shotgun = builtInWeaponData()[2];
    EXPECT_EQ(shotgun.pellets, 7);
    EXPECT_EQ(shotgun.fireInterval, float(19.0 / 15.0));
    const WeaponData& spear = builtInWeaponData()[3];
    EXPECT_EQ(spear.kind, 2);
    EXPECT_EQ(spear.projectileGravity, (std::array<float, 2>{1800, 5400}));
    EXPECT_EQ(spear.maxReserve, spear.startReserve);
    EXPECT_EQ(builtInWeaponData()[1].markers, (std::array<int32_t, 4>{7, 5, 36, 37}));
    EXPECT_EQ(builtInWeaponData()[6].muzzleMarker, -15);
}

TEST(WeaponData, ClipEventFrameTakesTheFirstMatchingEvent) {
    WeaponData w;
    w.clipEvents["combat_pistols_equip"] = {{5, 3}, {119, 9}, {118, 4}};
    EXPECT_EQ(w.clipEventFrame("combat_pistols_equip", {118, 119, 120}), 9);
    EXPECT_EQ(w.clipEventFrame("combat_pistols_equip", {5}), 3);
    EXPECT_EQ(w.clipEventFrame("combat_pistols_equip", {116}), std::nullopt);
    EXPECT_EQ(w.clipEventFrame("combat_pistols_Equip", {5}), std::nullopt);
}

} // namespace
} // namespace qz::game
