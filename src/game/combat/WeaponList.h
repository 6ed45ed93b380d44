#pragma once

// weaponFromName: the index whose short name (the table's shortName column)
// equals a text byte for byte; used for "--weapon", fixtures and the combat
// state reader.
#include "settings/WeaponName.h"

#include <array>
#include <optional>
#include <string_view>

namespace qz::game {

/// One row of the fixed weapon list: the names and clip defaults of one of
/// the player's seven weapons. Every text is a view of a literal.
struct WeaponInfo {
    std::string_view objectName;  ///< game object name; also the prefix of the weapon's clips ("wp_uzi:...")
    std::string_view shortName;   ///< name on the command line, in fixtures and in the combat state JSON
    bool longGun = false;         ///< one weapon held in both hands, with its own aim and fire pose sets
    std::string_view fireClip;    ///< the default fire clip
    float drawTime = 0.0f;        ///< seconds, when the library has no draw clip
    float holsterTime = 0.0f;     ///< seconds, when the library has no holster clip
    float reloadTime = 0.0f;      ///< seconds, when the library has no reload clip
    std::string_view drawClip;    ///< standing draw (equip) clip
    std::string_view holsterClip; ///< standing holster (unequip) clip
    std::string_view reloadClip;  ///< standing reload clip; empty: the weapon is never reloaded
    std::string_view clipPrefix;  ///< prefix of the long-gun aim and fire pose clips
    float firePoseTime = 0.0f;    ///< seconds after a shot during which the aim overlay shows the fire pose
};

/// Number of player weapons; every weapon index lies in 0..kWeaponCount-1.
inline constexpr int kWeaponCount = 7;

/// The hammer's weapon index, which has rules of its own in the code.
inline constexpr int kWeaponHammer = 4;

/// The player's weapons by weapon index: 0 pistols (the default weapon), 1
/// uzi, 2 shotgun, 3 speargun, 4 vuzovozivu (the hammer: no clip, no
/// ammunition), 5 rifle, 6 tranquilizer. Durations are the floats nearest to
/// the thirtieths of a second they stand for (19/30 s and the like).
inline constexpr std::array<WeaponInfo, kWeaponCount> kWeaponList{{
    {"wp_handgun", "pistols", false, "combat_pistol_RfireA", 0.2f, 19.0f / 30.0f, 0.7f, "combat_pistols_equip",
     "combat_pistols_unequip", "combat_pistols_reload", "combat_shotgun_", 13.0f / 30.0f},
    {"wp_uzi", "uzi", false, "combat_fire_overlay", 0.5f, 0.5f, 0.7f, "combat_pistols_equip",
     "combat_pistols_unequip", "combat_pistols_reload", "combat_shotgun_", 13.0f / 30.0f},
    {"wp_shotgun", "shotgun", true, "combat_shotgun_fire_UL", 0.8f, 0.8f, 3.9f, "combat_shotgun_equip",
     "combat_shotgun_unequip", "combat_shotgun_reload", "combat_shotgun_", 13.0f / 30.0f},
    {"wp_speargun", "speargun", true, "combat_shotgun_fire_UL", 0.8f, 0.8f, 31.0f / 30.0f, "combat_shotgun_equip",
     "combat_shotgun_unequip", "combat_speargun_reload", "combat_shotgun_", 13.0f / 30.0f},
    {"wp_vuzovozivu", "vuzovozivu", false, "ground_fire_idle", 26.0f / 30.0f, 26.0f / 30.0f, 0.0f, "ground_equip",
     "ground_unequip", "", "combat_shotgun_", 13.0f / 30.0f},
    {"wp_assault_rifle", "rifle", true, "combat_rifle_fire_UL", 19.0f / 30.0f, 0.8f, 41.0f / 30.0f,
     "combat_rifle_equip", "combat_rifle_unequip", "combat_rifle_reload", "combat_rifle_", 0.1f},
    {"wp_tranq", "tranquilizer", true, "combat_rifle_fire_UL", 19.0f / 30.0f, 0.8f, 19.0f / 30.0f,
     "combat_rifle_equip", "combat_rifle_unequip", "combat_tranqgun_reload", "combat_rifle_", 0.1f},
}};

/// The index of the weapon that a pickup object of this name gives:
/// "wp_akrifle" is the rifle (5); otherwise the object names of the uzi,
/// shotgun, speargun, rifle and tranquilizer are compared exactly. The
/// pistols ("wp_handgun") and the hammer ("wp_vuzovozivu") are never picked
/// up as weapons and give no index.
std::optional<int> weaponFromObjectName(std::string_view objectName);

} // namespace qz::game
