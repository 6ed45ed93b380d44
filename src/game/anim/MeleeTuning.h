#pragma once

#include "game/combat/ObjectRef.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace qz::game {

/// One melee attack: the damage it deals and the damage type of its events.
struct MeleeAttack {
    float amount = 0.0f;
    int32_t damageType = 0;
    friend bool operator==(const MeleeAttack&, const MeleeAttack&) = default;
};

/// The frames (at 30 a second) of a kick clip in which a hit lands.
struct KickWindow {
    int32_t hitStart = 0;
    int32_t hitEnd = 0;
    friend bool operator==(const KickWindow&, const KickWindow&) = default;
};

/// The player's melee tuning.
struct MeleeTuning {
    /// 0 the standing kick, 1 the running kick, 2 the fatality on a downed
    /// enemy, 3 the melee move of type 3.
    std::array<MeleeAttack, 4> attacks;
    /// Target heights below which the low, mid and high kicks are chosen
    /// (above the last: the highest kick), game units.
    std::array<float, 3> kickHeights;
    float reach = 640.0f;      ///< game units
    float coneAngle = 90.0f;   ///< degrees
    std::map<std::string, KickWindow, std::less<>> kickWindows; ///< by kick clip name

    /// The built-in tuning.
    MeleeTuning();
    friend bool operator==(const MeleeTuning&, const MeleeTuning&) = default;
};

/// The melee tuning read from the player object: the built-in tuning with
/// the kick heights (0 where absent), the attacks of the attack table, the
/// reach and cone of the item list and the kick windows of the object's clip
/// events (event 14 starts, 13 ends, 109 sets both, at the event's frame).
/// Missing pieces leave the built-in values. Never throws.
MeleeTuning meleeTuningFrom(const ObjectRef& player);

} // namespace qz::game
