#pragma once

// Water, wind and bending state the world holds. The water height field,
// the water damage and the wind are the effects, water and weather code's.

#include "collision/MarkupItem.h"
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

    // --- What the frame hands to the renderers after the ticks ---
    // Plain state the water simulation fills on its step; the frame only
    // reads it, and points the frame options into `heights` and reads
    // `splash` until its draw returns.

    /// One spray droplet thrown up by a splash.
    struct SplashParticle {
        glm::vec3 position{0.0f}; ///< world units
        float life = 0.0f;        ///< seconds left
        float startLife = 0.0f;   ///< seconds it started with; drawn as life / startLife (0 when not above 0)
        float size = 0.0f;        ///< world units
    };

    bool active = false;       ///< a water volume was chosen on the last step: the field is handed on
    int32_t originX = 0;       ///< world cell x of grid cell (0, 0); cells are 25.6 units
    int32_t originY = 0;       ///< world cell y of grid cell (0, 0)
    float level = 0.0f;        ///< still-water level of the chosen volume, units; the field's fourth value
    std::vector<float> heights;  ///< current heights, 256 x 256 row by row, units above `level`
    bool heightsValid = false;   ///< `heights` is placed over the water and may be drawn
    float idle = 9.0f;           ///< seconds since the last disturbance; above 8 the field sleeps (flat water)
    uint64_t version = 0;        ///< changes whenever `heights` may have changed
    std::vector<SplashParticle> splash; ///< live spray, in the simulation's order

    /// `qz::game::WaterVolume::waveHeight` of the water code: the wave
    /// offset of the volume's surface at `xy` at `time` seconds (units, never
    /// above 0), added to its box top. Use volumeWaveHeight, which keeps the
    /// rule for records without waves.
    SeamCall<float(const formats::MarkupItem& volume, glm::vec2 xy, double time)> waveHeight;

    /// Bytes of a water volume's data record: its points' floats, 12 bytes a point.
    static size_t volumeBytes(const formats::MarkupItem& volume) { return volume.points.size() * sizeof(glm::vec3); }
    /// The volume's wave height; 0 when its record (144 bytes or shorter) has no waves.
    float volumeWaveHeight(const formats::MarkupItem& volume, glm::vec2 xy, double time) const {
        return volumeBytes(volume) > kWavelessBytes ? waveHeight(volume, xy, time) : 0.0f;
    }
    /// Records of at most this many bytes carry no waves.
    static constexpr size_t kWavelessBytes = 144;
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
