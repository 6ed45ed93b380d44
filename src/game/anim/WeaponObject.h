#pragma once

#include "formats/ObjectList.h"
#include "game/combat/ObjectRef.h"
#include "game/combat/WeaponData.h"
#include "vrx/BigfileSet.h"

#include <optional>
#include <string_view>

namespace qz::game {

/// The tuning of a weapon read from its game object, its projectile object
/// (named through the object list `objectNames` by the weapon's u16 at 230) and,
/// for a weapon with ammunition, the player object "vessra"; the fire
/// interval from the weapon file's fire clip (for "wp_shotgun" plus its pump
/// clip) and the muzzle from physics model 0 of the weapon file. Empty when a
/// file, object, field or clip it needs is missing. A malformed file throws
/// the reader's vrx::FormatError. The enemy types use it for their weapons.
std::optional<WeaponData> loadWeaponObject(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objectNames,
                                           std::string_view objectName);

/// The same for a weapon object already found, with the player object for
/// the reserve tables (null: there is none, so a weapon with ammunition
/// yields nothing). The animation library uses it to read each file once.
std::optional<WeaponData> weaponFromObject(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objectNames,
                                           const ObjectRef& weapon, std::string_view objectName,
                                           const ObjectRef* player);

/// Largest animation list whose events a weapon record takes; a longer list
/// leaves the clip events empty.
inline constexpr uint32_t kMaxWeaponAnimations = 4096;

/// The clip events of a weapon object: per named entry of its animation list
/// (a non-empty name, an event section of the entry's id), the events of
/// that section: from byte 4, records of ((h >> 12) + 2) x 4 bytes up to h =
/// 0xFFFF or the last record whose 8 bytes fit; each with (h & 3) = 2 gives
/// {id = the byte at +8, frame = the u16 at +2}, unless that byte lies past
/// the section. Names without events are left out; the first entry of a name
/// wins.
std::map<std::string, std::vector<WeaponClipEvent>, std::less<>> weaponClipEvents(const ObjectRef& weapon);

} // namespace qz::game
