#pragma once

// What scripts set for the water: the level and current modifiers of water
// volumes and the timed damage zones, and the part of them a save keeps.

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>

namespace qz::game {

/// What a script set for a water volume, positions unit-local (the unit's
/// origin is added when applied); keyed by the volume's 16-bit id.
struct WaterModifier {
    float level = 0.0f;        ///< the current still-water level (box top), units above the unit origin
    float targetLevel = 0.0f;  ///< the level `level` moves toward
    float rate = 0.0f;         ///< signed speed of that movement, units per 1/30 s
    int16_t fromGroup = 0;     ///< the current's F group
    int16_t toGroup = 0;       ///< the current's T group
    float speed = 0.0f;        ///< the current's speed, units per 1/30 s
    glm::vec3 from{0.0f};      ///< the current's point F
    glm::vec3 to{0.0f};        ///< the current's point T
    friend bool operator==(const WaterModifier&, const WaterModifier&) = default;
};
/// A timed water-damage zone.
struct WaterDamageZone {
    float amount = 0.0f;    ///< damage dealt every tick to whoever is in the volume's water
    float remaining = 0.0f; ///< lifetime left, 1/30 s; the zone goes at 0 or below
    friend bool operator==(const WaterDamageZone&, const WaterDamageZone&) = default;
};

/// The water's saved levels: the modifiers and damage zones a save or a
/// checkpoint keeps ("water" and "waterDamage" of the runtime object).
struct WaterLevels {
    std::map<int, WaterModifier> modifiers; ///< by water volume id
    std::map<int, WaterDamageZone> damage;  ///< by zone id (the script uid)
};

} // namespace qz::game
