#pragma once

// What the PDA pages show, copied out of the World into the menu when the
// PDA opens (and again after a weapon is equipped from it): the chapter's
// statistics, whether the unit has a map, the weapon rows and the four
// collectible lists. The pages read only these copies.

#include "app/menu/MenuRecords.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qz::formats {
struct LocalText;
}

namespace qz::game {
class World;
}

namespace qz::app {

class Menu;
class MapScreens;

/// One weapon of the PDA's weapon rows: its index, localized name and the
/// description of its collectibles row.
struct PdaWeaponEntry {
    int32_t weapon;
    int16_t nameText;
    int16_t descText;
};

/// The weapon rows, in page order (the pistols and the vuzovozivu are not
/// among them; the names do not follow the weapon order).
inline constexpr std::array<PdaWeaponEntry, 5> kPdaWeapons{{
    {1, 76, 1243}, {2, 77, 1244}, {5, 78, 1245}, {6, 80, 1246}, {3, 79, 1247},
}};

/// The object name of weapon 0..6; empty for any other index.
std::string_view weaponObjectName(int32_t weapon);

/// Rebuilds the menu's PDA copies from `world`, in this order: the
/// statistics of the chapter's reward slot (`hasMap_` false); every list
/// emptied; `hasMap_` from the current unit's map; the five weapon rows;
/// the supplies (health packs always, grenades when carried), the gear
/// (the belt and gauntlet when owned), the weapons (the vuzovozivu when
/// owned) and the chapters 1 to 7 with their figures. Throws
/// std::out_of_range when no unit is loaded, with the lists left empty.
/// `maps` null: no unit has a map.
void refreshPda(Menu& menu, const game::World& world, MapScreens* maps, const formats::LocalText& text);

} // namespace qz::app
