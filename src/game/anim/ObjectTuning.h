#pragma once

#include "game/combat/ObjectRef.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qz::game {

/// The thrown grenade, from the grenade thrower and its projectile.
struct GrenadeTuning {
    std::array<int32_t, 3> maxCarried{10, 6, 4}; ///< most grenades carried, by ammunition tailoring level 0..2
    float throwTime = 2.0f / 3.0f;               ///< seconds of the throw before the grenade leaves the hand
    float launchSpeed = 632.1f;                  ///< upward speed, units per second
    float gravity = 4741.0f;                     ///< downward acceleration, units per second squared
    float minThrowDistance = 200.0f;             ///< the horizontal throw distance is raised to at least this
    float maxThrowDistance = 1000.0f;            ///< and limited to at most this
    float centreDamage = 1000.0f;                ///< damage at the centre of the explosion
    float blastRadius = 1100.0f;
    float edgeDamage = 200.0f;                   ///< damage at the edge; linear in distance / blastRadius between
    float centrePush = 300.0f;
    float edgePush = 100.0f;                     ///< push at the edge; linear like the damage
    float fuse = 4.0f;                           ///< seconds from the throw to the explosion
    friend bool operator==(const GrenadeTuning&, const GrenadeTuning&) = default;
};

/// The grapple.
struct GrappleTuning {
    float grappleRange = 4424.78f;    ///< reach of a grapple point whose own range is 0 or less
    float grappleMaxRope = 4424.78f;  ///< default and upper limit of the rope length
    float grappleMinRope = 553.0974f; ///< lower limit of the rope length
    int32_t grappleSegments = 8;      ///< 1 to 8: the most bends the rope takes around level geometry
    int32_t grappleMarker = 9;        ///< marker id of the hand that throws the grapple
    friend bool operator==(const GrappleTuning&, const GrappleTuning&) = default;
};

/// Values of the player's game object.
struct PlayerObjectTuning {
    float adrenalineScale = 500.0f;      ///< damage points that fill the adrenaline meter from empty
    float adrenalineDrain = 20.0f;       ///< meter drain per second outside adrenaline mode, over adrenalineScale
    float adrenalineModeDrain = 225.0f;  ///< the same in adrenaline mode
    /// The combat step's values: a slow-motion time scale (0.5), the head-shot
    /// time scale (0.2), the easing time in seconds (1/3) and a time limit in
    /// seconds (100/3).
    std::array<float, 4> combatValues{0.5f, 0.2f, 1.0f / 3.0f, 100.0f / 3.0f};
    friend bool operator==(const PlayerObjectTuning&, const PlayerObjectTuning&) = default;
};

/// Per tailoring level 0..2, from the game's general bank.
struct GeneralBankTuning {
    std::array<float, 3> healthFactors{1.3f, 1.0f, 0.8f};              ///< factor on the 1000 health points
    std::array<float, 3> badAttachTimes{3.0f, 5.0f / 3.0f, 0.5f};       ///< seconds
    friend bool operator==(const GeneralBankTuning&, const GeneralBankTuning&) = default;
};

/// Each reader takes its block whole or not at all: empty when a field lies
/// outside its section or a check fails. None of them throws.

/// From "g_grapple": range (float at 256, > 0), longest rope (260), shortest
/// rope (264, > 0 and not above the longest), bends (int32 at 268, > 0, at
/// most 8 kept) and the hand marker (bits 8-15 of the u32 at 180).
std::optional<GrappleTuning> grappleTuningFrom(const ObjectRef& grapple);

/// From "vessra": floats at 720 (> 0), 724, 728, 796, 712, 716 (rounded half
/// away from zero, in frames) and the u16 at 646 (frames).
std::optional<PlayerObjectTuning> playerObjectTuningFrom(const ObjectRef& player);

/// From "g_grenade_thrower" and its projectile "pr_grenade", whose kind
/// (int32 at 68) must be 2.
std::optional<GrenadeTuning> grenadeTuningFrom(const ObjectRef& thrower, const ObjectRef& projectile);

/// From "generalbank": the table at the relocated pointer at 36 of the
/// record, three pairs of positive floats at 8 + 24 j and 20 + 24 j (the
/// second in frames).
std::optional<GeneralBankTuning> generalBankTuningFrom(const ObjectRef& bank);

} // namespace qz::game
