#pragma once

// Water, wind and bending state the world holds. The water height field,
// the water damage and the wind are the effects, water and weather code's
// (seams/EffectsAndWaterSeams.h until it is built).

#include "collision/MarkupItem.h"
#include "game/world/seams/EffectsAndWaterSeams.h"
#include "game/world/unit/UnitData.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::game {

/// The water height-field simulation around the player: a square field of
/// 256 x 256 cells 25.6 units wide that follows the player over the nearest
/// water volume, and the spray that splashes throw up. The World ticks it
/// and resets it on entering a unit; the frame hands its field and droplets
/// to the renderers. Its step is the water code's; the members here are the
/// ones the World and the frame read and reset.
struct WaterSim : WaterSimSeams {
    static constexpr size_t kSide = 256;               ///< cells per side
    static constexpr size_t kCells = kSide * kSide;
    static constexpr float kCellSize = 25.6f;          ///< world units
    static constexpr float kSleepSeconds = 8.0f;       ///< idle beyond this: flat water

    /// A circle where a body sits in the water this tick.
    struct Obstacle {
        float x = 0.0f, y = 0.0f; ///< world units
        float radius = 0.0f;      ///< world units
    };
    /// One spray droplet thrown up by a splash.
    struct Droplet {
        glm::vec2 position{0.0f}; ///< world x, y
        float z = 0.0f;           ///< world units
        glm::vec2 velocity{0.0f}; ///< units per second
        float vz = 0.0f;          ///< units per second, up positive
        float life = 0.0f;        ///< seconds left
        float startLife = 0.0f;   ///< the life it started with; drawn as life / startLife
        float size = 0.0f;        ///< world units
    };
    /// Last tick's state of an enemy or object moving through the water.
    struct Track {
        glm::vec2 position{0.0f};
        float z = 0.0f;
        bool alive = true;
        float lastRipple = -1e9f; ///< the clock of its last periodic ripple, seconds
    };

    // Five fields of kCells floats, row by row (index = row x 256 + column;
    // columns along world x), created zero-filled; the step rotates them.
    std::vector<float> height_ = std::vector<float>(kCells);   ///< current heights above `level_`, units
    std::vector<float> previous_ = std::vector<float>(kCells); ///< the heights of the step before
    std::vector<float> wet_ = std::vector<float>(kCells);      ///< 1 water, 0 dry, -1 not yet tested
    std::vector<float> stepMask_ = std::vector<float>(kCells);
    std::vector<float> scratch_ = std::vector<float>(kCells);
    std::vector<Obstacle> obstacles_;  ///< this tick's bodies in the water; emptied after every tick
    int32_t originX_ = 0;              ///< world cell x of cell (0, 0)
    int32_t originY_ = 0;              ///< world cell y of cell (0, 0)
    bool active_ = false;              ///< the field is placed over water (cleared: re-placed and cleared on the next step)
    float accumulator_ = 0.0f;         ///< unstepped seconds, at most 0.25
    float idle_ = 9.0f;                ///< seconds since the last impulse; above kSleepSeconds the field sleeps
    float level_ = 0.0f;               ///< still-water level (box top) of the chosen volume, units
    bool hasWater_ = false;            ///< a volume was chosen this tick: the field is handed to the renderers
    uint64_t steps_ = 0;               ///< ticks on which a volume was chosen; tells the renderers the field changed
    std::vector<Droplet> droplets_;    ///< live spray, at most 256, in the simulation's order
    std::map<int, Track> tracks_;      ///< by enemy or object id
    uint32_t rng_ = 0x9E3779B9u;       ///< the spray's xorshift state, the simulation's only random source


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

/// Wind and bend state; constructed empty. Its steps, `rebuild` and
/// `tick`, are the wind and bend code's.
struct BendSim : BendSimSeams {};

} // namespace qz::game
