#pragma once

// The water height field around the player and the spray that splashes
// throw up: one record of the water part, ticked over a view of what it
// reads of the other parts (WaterTickView).

#include "collision/MarkupItem.h"
#include "game/world/unit/WaterVolume.h"
#include "game/world/water/WaterViews.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace qz::game {

/// The water height-field simulation around the player: a square field of
/// 256 x 256 cells 25.6 units wide that follows the player over the nearest
/// water volume, and the spray that splashes throw up. The water part ticks
/// it and calms it on entering a unit; the frame hands its field and
/// droplets to the renderers. The water part holds it; the frame reads it.
struct WaterSim {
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
    std::vector<Obstacle> obstacles_ = reserved(64); ///< this tick's bodies in the water; emptied after every tick
    int32_t originX_ = 0;              ///< world cell x of cell (0, 0)
    int32_t originY_ = 0;              ///< world cell y of cell (0, 0)
    bool active_ = false;              ///< the field is placed over water (cleared: re-placed and cleared on the next step)
    float accumulator_ = 0.0f;         ///< unstepped seconds, at most 0.25
    float idle_ = 9.0f;                ///< seconds since the last impulse; above kSleepSeconds the field sleeps
    std::vector<const formats::MarkupItem*> volumes_; ///< the merged markup's water volumes of this tick
    double time_ = 0.0;                ///< the World's ticks / 60: the wave time, seconds
    float level_ = 0.0f;               ///< still-water level (box top) of the chosen volume, units
    float elapsed_ = 0.0f;             ///< the sum of every tick's dt: the ripple intervals' clock, seconds
    float lastRipple_ = 0.0f;          ///< `elapsed_` at the player's last periodic ripple
    bool hasWater_ = false;            ///< a volume was chosen this tick: the field is handed to the renderers
    uint64_t steps_ = 0;               ///< ticks on which a volume was chosen; tells the renderers the field changed
    std::vector<Droplet> droplets_;    ///< live spray, at most 256, in the simulation's order
    std::map<int, Track> tracks_;      ///< by enemy or object id
    uint32_t rng_ = 0x9E3779B9u;       ///< the spray's xorshift state, the simulation's only random source

    /// The whole per-tick update with the tick's scaled step `dt` (seconds):
    /// volume choice, placement, the bodies' ripples, shots, spray and the
    /// field's steps.
    void tick(const WaterTickView& world, float dt);
    /// Leaves the water: the field inactive and asleep, no obstacles, spray
    /// or tracks, nothing handed to the renderers (the heights stay, and are
    /// cleared when the field is placed again).
    void calm();
    /// A volume-neutral ring impulse (a trough ringed by a crest for a
    /// positive amplitude); units. Nothing while inactive.
    void addImpulse(glm::vec2 position, float amplitude, float radius);
    /// The highest surface (box top + waves at `time_`) over the volumes whose
    /// box holds `xy`; -infinity over none.
    float surfaceAt(glm::vec2 xy) const;
    /// The displacement and bow wave of a body moving at `velocity` (units/s).
    void addWake(glm::vec2 position, glm::vec2 velocity, float dt);
    /// A splash of `strength` at (position, z): a ripple and spray.
    void splash(glm::vec2 position, float z, float strength);
    /// Adds `count` droplets thrown from (position, z); speeds units/s, size units.
    void spawnSpray(int count, glm::vec2 position, float z, float horizontalSpeed, float verticalSpeed, float size);
    /// Moves `grid` so that new (c, r) = old (c + dx, r + dy), else `fill`.
    void shiftGrid(std::vector<float>& grid, int dx, int dy, float fill);
    /// One 1/60 s step of the field over `stepMask_`.
    void step();

    /// Bytes of a water volume's data record: its points' floats, 12 bytes a point.
    static size_t volumeBytes(const formats::MarkupItem& volume) { return WaterVolume::recordBytes(volume); }
    /// The volume's wave height; 0 when its record (144 bytes or shorter) has no waves.
    static float volumeWaveHeight(const formats::MarkupItem& volume, glm::vec2 xy, double time) {
        return WaterVolume::waveHeight(volume, xy, time);
    }
    /// Records of at most this many bytes carry no waves.
    static constexpr size_t kWavelessBytes = WaterVolume::kWavelessBytes;

private:
    static std::vector<Obstacle> reserved(size_t n) {
        std::vector<Obstacle> v;
        v.reserve(n);
        return v;
    }
    void choose(const WaterTickView& world, glm::vec3 player, int playerVolume, const formats::MarkupItem*& chosen);
    void place(const WaterTickView& world, glm::vec3 player);
    bool wetAt(const WaterTickView& world, glm::vec2 xy) const;
    void bodyRipples(glm::vec2 xy, glm::vec2 previous, float dt, float slowInterval, float& lastRipple);
    void playerRipples(const WaterTickView& world, float dt);
    void enemiesAndObjects(const WaterTickView& world, float dt);
    void droplets(float dt);
    void stepField(float dt);
    float nextRandom();
};

} // namespace qz::game
