#pragma once

// The list records the menu shows: the PDA's weapon and item rows, the
// bindings screen's rows, the extras galleries and the outfit table.

#include "settings/BindingRow.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// One row of the PDA's weapon list.
struct PdaWeaponRow {
    int32_t weapon = 0;      ///< weapon index (0 pistols .. 6 tranquilizer)
    int16_t nameText = 0;    ///< localized name
    int32_t reserve = 0;     ///< the world's reserve ammunition of the weapon
    int32_t reserveCap = 0;  ///< its reserve cap at the world's tailoring level
    bool current = false;    ///< the player's current weapon
    std::string objectName;  ///< the weapon's object name (its preview model)
};

/// One row of a PDA collectibles list.
struct PdaItemRow {
    int16_t nameText = 0;     ///< localized title
    std::string countSuffix;  ///< " [count]" for counted supplies, else empty
    int16_t descText = 0;     ///< localized description; 0 = none
    std::string summary;      ///< literal detail text, else empty
    int32_t spriteId = 0;     ///< UI sprite of the row's picture; 0 = the preview model
    std::string modelName;    ///< object name of the preview model; empty = none
};

/// One entry of an extras gallery.
struct ExtrasEntry {
    int16_t nameText = 0;   ///< localized name
    int32_t condition = 0;  ///< unlock condition (isUnlocked)
    std::string picture;    ///< picture name (pc-w\image\<name>.raw)
    std::string movie;      ///< movie name without ".bik"; empty for a picture
};

/// The five extras galleries.
using ExtrasLists = std::array<std::vector<ExtrasEntry>, 5>;

/// One outfit of the outfit list.
struct Outfit {
    int16_t nameText;         ///< localized name
    std::string_view name;    ///< the outfit's model name
    int32_t condition;        ///< unlock condition (isUnlocked)
};

/// The outfits the extras offer, after the default model, in menu order.
inline constexpr std::array<Outfit, 9> kOutfits = {{
    {74, "vessra_casual", 4},
    {70, "vessra_wetsuit_warm", 3},
    {67, "vessra_jungle_a", 5},
    {69, "vessra_jungle_heavy", 7},
    {72, "vessra_snow_heavy", 8},
    {68, "vessra_jungle_b", 9},
    {71, "vessra_wetsuit_cold", 10},
    {73, "vessra_snow_light", 11},
    {75, "vessra_bikini", 11},
}};

} // namespace qz::app
