#pragma once

#include "game/combat/ObjectRef.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::game {

/// One inverse-kinematics chain of the player object: a foot (kind 1, code
/// 0x30 + side) or a hand (kind 7, code 0x40 + side). Thirteen 32-bit words.
struct IkChain {
    int32_t id = 0;
    int32_t kind = 0;                 ///< 1 foot, 7 hand
    int32_t word2 = 0;                ///< the third word, unused here
    uint16_t code = 0;                ///< 0x30 + side for a foot, 0x40 + side for a hand
    uint16_t code2 = 0;               ///< the other half of the code's word
    float probeUp = 0.0f;             ///< ground probe start above the foot, game units
    float probeDown = 0.0f;           ///< ground probe depth below the foot, game units
    std::array<int32_t, 2> words6{};  ///< words 6 and 7, unused here
    float footHeight = 0.0f;          ///< height of the foot bone above the sole, game units
    std::array<int32_t, 2> words9{};  ///< words 9 and 10 (bytes of the raw record, widened)
    int16_t bone = 0;                 ///< the chain's end bone; 0 or less: the side's default bone
    int16_t boneHigh = 0;             ///< the upper half of the bone's word
    int32_t flags = 0;                ///< bit 0x10: align the foot to the ground
    friend bool operator==(const IkChain&, const IkChain&) = default;
};

/// The player's inverse-kinematics setup. Angles radians, lengths game units.
struct IkSetup {
    std::vector<IkChain> chains;            ///< foot and hand chains, searched by kind and code
    std::array<int32_t, 2> footBones{6, 11}; ///< foot bone per side when a foot chain names none
    std::array<int32_t, 2> handBones{55, 80}; ///< the hand bones
    int32_t pelvisBone = 1;
    int32_t lookBone = 17;                  ///< the bone turned to look at a target (> 0)
    int32_t lookReferenceBone = 16;         ///< the bone the look angles are measured from (> 0)
    float maxLookYaw = 1.0471976f;          ///< 60 degrees
    float maxLookPitch = 0.2617994f;        ///< 15 degrees
    float ledgeEndMargin = 20.0f;           ///< kept between a hand and either end of a ledge

    /// The built-in setup: two foot and two hand chains and the values above.
    IkSetup();
    friend bool operator==(const IkSetup&, const IkSetup&) = default;
};

/// The setup read from the player object ("vessra", found by the caller):
/// its chain table (u16 count at 1480 of the data record, 1 to 256 raw
/// 76-byte records at the same-section pointer at 1484) and the look and
/// pelvis values (int32 at 432, 424 and 360, degrees at 3284 and 3288, all
/// but the pelvis above 0). Empty when a value or a check is missing; never
/// throws.
std::optional<IkSetup> ikSetupFrom(const ObjectRef& player);

} // namespace qz::game
