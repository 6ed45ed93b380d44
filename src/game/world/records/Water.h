#pragma once

// Water, wind and bending state the world holds: the water height field
// around the player (its steps in water/WaterSim.cpp), the script-set water
// modifiers and damage zones, and the wind and bend state.

#include "collision/MarkupItem.h"
#include "game/world/water/WaterVolume.h"
#include "game/world/wind/BendSim.h"
#include "game/world/unit/UnitData.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::game {

class World;

/// The water height-field simulation around the player: a square field of
/// 256 x 256 cells 25.6 units wide that follows the player over the nearest
/// water volume, and the spray that splashes throw up. The World ticks it
/// and resets it on entering a unit; the frame hands its field and droplets
/// to the renderers.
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
    const World* world_ = nullptr;     ///< the World of the last tick
    std::vector<const formats::MarkupItem*> volumes_; ///< the World's water volumes of this tick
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
    void tick(const World& world, float dt);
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
    void choose(const World& world, glm::vec3 player, int playerVolume, const formats::MarkupItem*& chosen);
    void place(const World& world, glm::vec3 player);
    bool wetAt(const World& world, glm::vec2 xy) const;
    void bodyRipples(glm::vec2 xy, glm::vec2 previous, float dt, float slowInterval, float& lastRipple);
    void playerRipples(const World& world, float dt);
    void enemiesAndObjects(const World& world, float dt);
    void droplets(float dt);
    void stepField(float dt);
    float nextRandom();
};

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

} // namespace qz::game
