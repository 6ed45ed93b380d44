#pragma once

// The game program's constant tables: the player's weapons and clip lists
// (kept by the combat and animation code and named here as the game reads
// them), the clip alternatives of the enemy roles, the gear a chapter starts
// with and the default direction toward the sun. All are constants made
// before main runs; none changes afterwards.

#include "game/ai/RoleClips.h"
#include "game/anim/ClipNames.h"
#include "game/combat/WeaponList.h"

#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace qz::app {

/// The seven player weapons by weapon index (model, short name, clips and
/// fallback durations).
inline constexpr const auto& kWeapons = game::kWeaponList;
/// The player model's clips, loaded under their own names, in load order.
inline constexpr const auto& kPlayerClipNames = game::kPlayerClipNames;
/// The player model's combat clips, loaded after kPlayerClipNames.
inline constexpr const auto& kCombatClipNames = game::kPlayerActionClipNames;
/// The motorcycle's clips, keyed "motorcycle:" + name.
inline constexpr const auto& kMotorcycleClipNames = game::kMotorcycleClipNames;

/// The enemy types' clip roles and their candidate clips, kept with the
/// enemy type loader that uses them.
using game::ai::EnemyClipRole;
using game::ai::kEnemyClipRoles;
using game::ai::kEnemyClipAlternatives;
using game::ai::pickEnemyClip;

/// The gear owned at the start of `chapter`: none up to chapter 4, the belt
/// and both gauntlets in chapter 5, and the thor hammer as well from 6.
std::set<std::string> chapterGear(int chapter);

/// The default direction toward the sun: normalize(-0.4, -0.5, 0.75),
/// computed once during static initialisation.
extern const glm::vec3 kSunDirection;

} // namespace qz::app
