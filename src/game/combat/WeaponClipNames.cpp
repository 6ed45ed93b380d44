#include "game/combat/WeaponClipNames.h"

#include <algorithm>

namespace qz::game {

namespace {

constexpr std::array<std::array<std::string_view, 5>, 3> kLongGunWords{{
    {"UR", "UFR", "UF", "UFL", "UL"},
    {"R", "FR", "F", "FL", "L"},
    {"DR", "DFR", "DF", "DFL", "DL"},
}};
constexpr std::array<std::array<std::string_view, 3>, 3> kPistolWords{{
    {"C", "B", "A"},
    {"F", "E", "D"},
    {"I", "H", "G"},
}};
constexpr std::array<std::string_view, 5> kTraversalAimWords{"B", "RB", "R", "FR", "F"};

int clampIndex(int value, int count) { return std::clamp(value, 0, count - 1); }

/// The pose clip of a standing aim cell with `kindWord` ("aim_" or "fire_")
/// after a long gun's prefix.
std::string poseClipName(const WeaponInfo& weapon, std::string_view kindWord, int row, int column) {
    const int r = clampIndex(row, kAimRows);
    std::string name;
    if (weapon.longGun) {
        name.append(weapon.clipPrefix).append(kindWord);
        name.append(kLongGunWords[r][clampIndex(column, kLongGunAimColumns)]);
    } else {
        name.append("combat_pistol_pose").append(kPistolWords[r][clampIndex(column, kPistolAimColumns)]);
    }
    return name;
}

} // namespace

std::optional<TraversalWeaponStyle> traversalWeaponClipStyle(int state) {
    switch (state) {
    case 9:
    case 10: return TraversalWeaponStyle{"ledgeb_", "drawguns", "holster"};
    case 26: return TraversalWeaponStyle{"hpole_", "equip", "unequip"};
    case 27: return TraversalWeaponStyle{"DICE_", "equip", "unequip"};
    case 28: return TraversalWeaponStyle{"Ladder_", "equip", "unequip"};
    case 30: return TraversalWeaponStyle{"pillar_", "drawguns", "holster"};
    case 32: return TraversalWeaponStyle{"grapple_rappel_free_", "equip", "unequip"};
    case 37: return TraversalWeaponStyle{"grapple_rappel_", "equip", "unequip"};
    default: return std::nullopt;
    }
}

std::string traversalPistolClipName(int state, std::string_view action) {
    std::string name = "combat_pistol_";
    const std::optional<TraversalWeaponStyle> style = traversalWeaponClipStyle(state);
    if (!style) return name.append("grapple_rappel_free_").append(action);
    std::string_view word = action;
    if (action == "equip") word = style->drawWord;
    else if (action == "unequip") word = style->holsterWord;
    return name.append(style->prefix).append(word);
}

std::string pistolAimClipName(int state, int row, int column) {
    std::string action = row == 0 ? "1haimU" : row == 2 ? "1haimD" : "1haim";
    action.append(kTraversalAimWords[clampIndex(column, kTraversalAimColumns)]);
    return traversalPistolClipName(state, action);
}

std::string pistolPoseClipName(const WeaponInfo& weapon, int row, int column) {
    return poseClipName(weapon, "fire_", row, column);
}

std::string aimPoseClipName(const WeaponInfo& weapon, int row, int column) {
    return poseClipName(weapon, "aim_", row, column);
}

} // namespace qz::game
