#include "game/combat/WeaponClipNames.h"

#include <gtest/gtest.h>

namespace qz::game {
namespace {

TEST(WeaponClipNames, TraversalNames) {
    const struct {
        int state;
        std::string_view action;
        std::string_view name;
    } cases[] = {
        {0, "equip", "combat_pistol_grapple_rappel_free_equip"},
        {9, "equip", "combat_pistol_ledgeb_drawguns"},
        {10, "unequip", "combat_pistol_ledgeb_holster"},
        {9, "reload", "combat_pistol_ledgeb_reload"},
        {28, "unequip", "combat_pistol_Ladder_unequip"},
        {30, "equip", "combat_pistol_pillar_drawguns"},
        {37, "equip", "combat_pistol_grapple_rappel_equip"},
        {36, "unequip", "combat_pistol_grapple_rappel_free_unequip"},
    };
    for (const auto& c : cases) EXPECT_EQ(traversalPistolClipName(c.state, c.action), c.name) << c.state;
    EXPECT_FALSE(traversalWeaponClipStyle(36).has_value());
    EXPECT_EQ(traversalWeaponClipStyle(27)->prefix, "DICE_");
}

TEST(WeaponClipNames, AimCells) {
    EXPECT_EQ(pistolAimClipName(9, 0, 4), "combat_pistol_ledgeb_1haimUF");
    EXPECT_EQ(pistolAimClipName(26, 1, 1), "combat_pistol_hpole_1haimRB");
    EXPECT_EQ(pistolAimClipName(26, 7, 0), "combat_pistol_hpole_1haimB"); // any row but 0 and 2 is level
    EXPECT_EQ(pistolAimClipName(27, 2, 2), "combat_pistol_DICE_1haimDR");

    EXPECT_EQ(pistolPoseClipName(kWeaponList[2], 0, 2), "combat_shotgun_fire_UF");
    EXPECT_EQ(aimPoseClipName(kWeaponList[5], 2, 4), "combat_rifle_aim_DL");
    EXPECT_EQ(pistolPoseClipName(kWeaponList[0], 1, 1), "combat_pistol_poseE");
    EXPECT_EQ(aimPoseClipName(kWeaponList[1], 2, 2), "combat_pistol_poseG");
    EXPECT_EQ(aimPoseClipName(kWeaponList[0], 0, 0), pistolPoseClipName(kWeaponList[0], 0, 0));
}

} // namespace
} // namespace qz::game
