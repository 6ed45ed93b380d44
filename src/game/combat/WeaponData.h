#pragma once

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::game {

/// One animation event of a weapon clip: an event id and the frame (at 30
/// frames a second) where it fires.
struct WeaponClipEvent {
    int32_t id = 0;
    int32_t frame = 0;
    friend bool operator==(const WeaponClipEvent&, const WeaponClipEvent&) = default;
};

/// The tuning of one player weapon. The default record is the pistols'
/// (weapon index 0); builtInWeaponData() gives all seven, and the animation
/// library replaces a record whole with the one read from the weapon's game
/// object when that read succeeds. Distances are game units, spreads
/// degrees (the full width of each ray's random deviation), times seconds.
struct WeaponData {
    std::string objectName = "wp_handgun";           ///< the weapon's game object
    std::string projectileName = "pr_handgunbullet"; ///< the object name of its projectile
    int32_t ammoSlot = -1;                           ///< column in the player object's ammunition tables; -1 none
    std::array<int32_t, 3> maxReserve{};             ///< reserve cap by ammunition tailoring level 0..2; <= 0: no cap
    std::array<int32_t, 3> startReserve{};           ///< reserve given at a chapter start, by tailoring level
    int32_t pellets = 1;                             ///< rays or projectiles per trigger pull (used as at least 1)
    int32_t clipSize = 12;                           ///< shots in a full clip; -1: no clip
    bool unlimitedAmmo = true;                       ///< a reload fills the clip without taking from the reserve
    bool dual = true;                                ///< one weapon in each hand, each with its own clip
    float falloffStart = 4000.0f;                    ///< damage falls from damage[0] to damage[1] up to here
    float range = 6500.0f;                           ///< maximum hit distance; damage[2] there; the ray length
    float spreadMin = 1.0f;                          ///< spread at rest
    float spreadMax = 1.0f;                          ///< spread ceiling
    float spreadPerShot = 0.0f;                      ///< spread added per shot
    float spreadRecovery = 0.0f;                     ///< spread recovery factor
    int32_t kind = 1;                                ///< 2 with projectileSpeed > 0: flying projectiles; else rays
    std::array<float, 3> damage{40.0f, 30.0f, 20.0f};          ///< at distance 0, falloffStart, range
    std::array<float, 3> damageSubmerged{40.0f, 40.0f, 20.0f}; ///< the same for shots fired submerged
    int32_t damageType = 0;                          ///< copied into every damage event
    int32_t damageSource = 1;                        ///< copied into every damage event
    float projectileSpeed = 0.0f;                    ///< units per second of a flying projectile
    std::array<float, 2> projectileGravity{};        ///< units per second squared, in air and under water
    float fireInterval = 1.0f / 3.0f;                ///< seconds between trigger pulls
    /// Events of the weapon's clips by clip name, in record order.
    std::map<std::string, std::vector<WeaponClipEvent>, std::less<>> clipEvents;
    /// Mount marker ids: in hand for hand 0 and hand 1, holstered for hand 0 and hand 1.
    std::array<int32_t, 4> markers{7, 5, 6, 4};
    int32_t muzzleMarker = -10;                      ///< the physics-model index the muzzle transform came from
    glm::mat4 muzzleTransform{1.0f};                 ///< muzzle frame in the mount's space; translation = muzzle point

    /// The frame of the first event of `clip` (exact name) whose id is one of
    /// `ids`, in event order; empty when the clip has no events or none matches.
    std::optional<int32_t> clipEventFrame(std::string_view clip, std::initializer_list<int32_t> ids) const;

    friend bool operator==(const WeaponData&, const WeaponData&) = default;
};

/// The built-in tuning of the seven weapons, by weapon index: what the
/// animation library holds for a weapon whose game object cannot be read.
const std::array<WeaponData, 7>& builtInWeaponData();

} // namespace qz::game
