#pragma once

#include <array>
#include <string_view>

namespace qz::game {

/// The clips the animation library loads from the player model under their
/// own names, in load order (the order decides only which missing name is
/// reported first). Names are exact: letter case and length included.
extern const std::array<std::string_view, 622> kPlayerClipNames;

/// The player model's combat clips (kicks, fatality, combat rolls and jumps,
/// hit reactions, encumbered carrying), loaded under their own names after
/// kPlayerClipNames. The game spine and the world read this same list.
extern const std::array<std::string_view, 26> kPlayerActionClipNames;

/// The motorcycle's clips, loaded from "pc-w\motorcycle.drm" under the key
/// prefix "motorcycle:".
extern const std::array<std::string_view, 21> kMotorcycleClipNames;

/// The switch objects whose clips the player works them with, keyed "use:" +
/// the animation id in decimal.
inline constexpr std::array<std::string_view, 4> kUseObjectNames{
    "ms_ei_switch_oneway_wall", "ar_ei_switch_oneway", "is_cheat_button", "ar_uo_rune_wall_switch"};

/// The animation names taken from the switch objects.
inline constexpr std::array<std::string_view, 3> kUseClipNames{"obj_pull_lever", "obj_pushbutton", "interact"};

} // namespace qz::game
