#pragma once

#include "game/combat/WeaponList.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qz::game {

/// The clip naming of a movement state in which the player holds a pistol
/// one-handed (hanging, climbing, on a ladder, on the rope, ...).
struct TraversalWeaponStyle {
    std::string_view prefix;      ///< clip prefix after "combat_pistol_" ("ledgeb_", "DICE_", ...)
    std::string_view drawWord;    ///< replaces "equip"
    std::string_view holsterWord; ///< replaces "unequip"
};

/// The style of a player movement state: 9 hang and 10 shimmy, 26 polehang,
/// 27 climb, 28 ladder, 30 pillar, 32 grappleswing and 37 grapplerappel have
/// one; every other state has none.
std::optional<TraversalWeaponStyle> traversalWeaponClipStyle(int state);

/// "combat_pistol_" + the state's prefix + the action word, "equip" and
/// "unequip" replaced by the style's draw and holster words (other words,
/// such as "reload", unchanged). A state without a style uses the prefix
/// "grapple_rappel_free_" and the action as given.
std::string traversalPistolClipName(int state, std::string_view action);

/// The one-handed aim clip of a traversal state for aim row `row` (0 up,
/// 2 down, any other level) and column 0..4 (words "B", "RB", "R", "FR",
/// "F"): traversalPistolClipName(state, "1haimU" / "1haim" / "1haimD" + word).
std::string pistolAimClipName(int state, int row, int column);

/// The standing fire pose clip of aim cell (row 0..2, column): for a long gun
/// clipPrefix + "fire_" + the 3 x 5 long-gun word, otherwise
/// "combat_pistol_pose" + the 3 x 3 pistol word.
std::string pistolPoseClipName(const WeaponInfo& weapon, int row, int column);

/// The standing aim pose clip of an aim cell, composed like
/// pistolPoseClipName with "aim_" in place of "fire_" (a one-handed weapon's
/// aim and fire pose names are the same).
std::string aimPoseClipName(const WeaponInfo& weapon, int row, int column);

/// Aim words of the pistols on the motorcycle, rows up, level, down, columns
/// from behind to straight ahead; the clips are "combat_pistol_motorcycle_aim_"
/// + word.
inline constexpr std::array<std::array<std::string_view, 5>, 3> kMotorcycleAimWords{{
    {"left_back_u", "left_back_diag_u", "left_side_u", "left_front_diag_u", "straight_u"},
    {"left_back", "left_back_diag", "left_side", "left_front_diag", "straight"},
    {"left_back_d", "left_back_diag_d", "left_side_d", "left_front_diag_d", "straight_d"},
}};

/// Rows and columns outside their table are taken as the nearest cell.
inline constexpr int kAimRows = 3;
inline constexpr int kLongGunAimColumns = 5;
inline constexpr int kPistolAimColumns = 3;
inline constexpr int kTraversalAimColumns = 5;

} // namespace qz::game
