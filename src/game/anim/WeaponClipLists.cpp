#include "game/anim/WeaponClipLists.h"

#include "game/combat/WeaponClipNames.h"
#include "game/combat/WeaponList.h"

namespace qz::game {

namespace {

/// Traversal states whose one-handed pistol clips the pistols and the uzi
/// carry: grappleswing, grapplerappel, hang, climb, ladder, polehang, pillar.
constexpr int kPistolTraversalStates[] = {32, 37, 9, 27, 28, 26, 30};

void standingAimNames(const WeaponInfo& weapon, std::vector<std::string>& names) {
    const int columns = weapon.longGun ? kLongGunAimColumns : kPistolAimColumns;
    for (int row = 0; row < kAimRows; ++row)
        for (int column = 0; column < columns; ++column) {
            names.push_back(aimPoseClipName(weapon, row, column));
            if (weapon.longGun) names.push_back(pistolPoseClipName(weapon, row, column));
        }
}

void pistolExtras(std::vector<std::string>& names) {
    for (const auto& row : kMotorcycleAimWords)
        for (const std::string_view word : row) names.push_back("combat_pistol_motorcycle_aim_" + std::string(word));
    for (const char* name : {"combat_pistol_motorcycle_arm", "combat_pistol_motorcycle_disarm",
                             "combat_pistol_motorcycle_reload"})
        names.emplace_back(name);
    for (const int state : kPistolTraversalStates) {
        for (int row = 0; row < kAimRows; ++row)
            for (int column = 0; column < kTraversalAimColumns; ++column)
                names.push_back(pistolAimClipName(state, row, column));
        for (const char* action : {"equip", "unequip", "reload"}) names.push_back(traversalPistolClipName(state, action));
    }
}

std::vector<std::string> clipList(int index) {
    const WeaponInfo& weapon = kWeaponList[index];
    const bool hammer = index == kWeaponHammer;
    const bool pistol = index <= 1;
    std::vector<std::string> names;
    if (!hammer) {
        standingAimNames(weapon, names);
        if (!weapon.longGun) names.insert(names.end(), {"combat_pistol_RfireE", "combat_pistol_LfireE"});
        names.insert(names.end(), {std::string(weapon.drawClip), std::string(weapon.holsterClip),
                                   std::string(weapon.reloadClip)});
    }
    if (pistol) pistolExtras(names);
    if (index == 2) names.emplace_back("combat_shotgun_pump");
    if (index == 3) {
        names.insert(names.end(), {"combat_shotgun_equip_submerged", "combat_shotgun_unequip_submerged",
                                   "combat_speargun_reload_submerged"});
        return names;
    }
    if (hammer)
        names.insert(names.end(), {"ground_equip", "ground_unequip", "ground_aim_right", "ground_aim_front",
                                   "ground_aim_left", "ground_fire_idle", "ground_melee_idle",
                                   "swim_submerge_vuzovozivu_attack_front"});
    names.insert(names.end(), {"combat_water_submerged_equip", "combat_water_submerged_unequip",
                               "combat_water_surface_equip", "combat_water_surface_unequip"});
    if (pistol) names.insert(names.end(), {"combat_water_submerged_reload", "combat_water_surface_reload"});
    return names;
}

} // namespace

const std::array<std::vector<std::string>, 7>& weaponClipLists() {
    static const std::array<std::vector<std::string>, 7> lists = [] {
        std::array<std::vector<std::string>, 7> l;
        for (int i = 0; i < kWeaponCount; ++i) l[i] = clipList(i);
        return l;
    }();
    return lists;
}

} // namespace qz::game
