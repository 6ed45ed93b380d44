#pragma once

// Water, wind and bending state the world holds. The water height field,
// the water damage and the wind are the effects, water and weather code's.

#include "game/world/seams/SeamCall.h"
#include "game/world/unit/UnitData.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::game {

/// The water height-field simulation around the player: five 256 x 256
/// grids of cells 25.6 units wide, allocated zero-filled once.
struct WaterSim {
    static constexpr size_t kCells = 256 * 256;
    /// A short-lived record of the water step (splash, ripple).
    struct Transient {};
    struct Keyed {};

    std::array<std::vector<float>, 5> grids{std::vector<float>(kCells), std::vector<float>(kCells),
                                            std::vector<float>(kCells), std::vector<float>(kCells),
                                            std::vector<float>(kCells)};
    bool gridSet = false;  ///< the height grid is set up (cleared: re-centred and cleared on the next step)
    bool secondFlag = false;
    std::vector<Transient> first;
    std::vector<Transient> second;
    std::map<int, Keyed> keyed;
    float timer = 0.0f;
};

/// What a script set for a water volume (the water code's record, in its
/// field order). applyWaterModifier writes all but `spare` into the
/// volume's live record.
struct WaterModifier {
    float level = 0.0f;              ///< surface height above the unit's origin, units
    std::array<float, 2> spare{};    ///< stored and saved, not applied
    std::array<int16_t, 2> words{};  ///< applied as floats
    float value = 0.0f;
    glm::vec3 pointA{0.0f};          ///< relative to the unit's origin
    glm::vec3 pointB{0.0f};          ///< relative to the unit's origin
    friend bool operator==(const WaterModifier&, const WaterModifier&) = default;
};
/// A timed water-damage zone.
struct WaterDamageZone {
    float damage = 0.0f;   ///< amount per hit
    float timeLeft = 0.0f; ///< thirtieths of a second; the zone goes at 0 or below
    friend bool operator==(const WaterDamageZone&, const WaterDamageZone&) = default;
};

/// One loaded unit's bending plants, for BendSim::rebuild.
struct BendSource {
    std::string unit;
    glm::vec3 offset{0.0f};
    const std::vector<UnitData::BendObject>* objects = nullptr;
};

/// Wind and bend state; constructed empty.
struct BendSim {
    SeamCall<void(const BendSource* sources, size_t count)> rebuild;
    SeamCall<void(glm::vec2 playerXY, float playerZ, glm::vec2 previousXY, float previousZ)> tick;
};

} // namespace qz::game
