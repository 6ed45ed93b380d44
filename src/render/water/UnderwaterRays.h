#pragma once

#include "render/camera/Camera.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::render {

/// Side of the square light-ray image that rasterize fills, pixels.
inline constexpr int kRayImageSize = 50;

/// A corner of one light-column triangle: its clip position (clip depth
/// -1..1) and its light intensity.
struct RayVertex {
    glm::vec4 clip{0.0f};
    float intensity = 0.0f; ///< 0 or above; 1 is full brightness
};

/// Adds the triangle (a, b, c) to a 50 x 50 float image (row-major, rows
/// top-down), the step rasterize takes for every triangle: dropped when no
/// corner has a positive intensity; clipped to the near plane z + w >= 0
/// and fanned from its first remaining corner; each part drawn only when it
/// winds clockwise on screen (positive cross product with y down); a pixel
/// whose centre lies inside a part receives the perspective-correct
/// interpolation of the intensities.
void accumulateRayTriangle(std::span<float, 2500> image, const RayVertex& a, const RayVertex& b,
                           const RayVertex& c);

/// The game's under-water light rays of one water volume: an n x n grid of
/// light columns hanging below the water surface, each fading in and out
/// over its own life span. The effects view fills the record from the level
/// data and advances the phases and the time every frame; the renderer only
/// reads it, through rasterize. All positions and lengths are world units.
struct UnderwaterRays {
    int32_t size = 0;            ///< n, grid points per side; at least 2 to draw anything
    /// n x n flags: the cell from grid point (row r, column c) to (r + 1,
    /// c + 1) is drawn when cells[c * n + r] != 0.
    std::vector<uint8_t> cells;
    glm::vec2 centre{0.0f};      ///< world x, y of the grid's centre
    float surface = 0.0f;        ///< the water's rest height
    uint8_t follow = 0;          ///< the grid follows the player (effects view only)
    float halfExtent = 0.0f;     ///< half the grid's width
    float rayLength = 0.0f;      ///< length of a light column below the surface
    glm::vec3 light{0.0f};       ///< position of the light the columns point away from
    float fadeLow = 0.0f;        ///< camera height at and below which no ray is drawn
    float fadeHigh = 0.0f;       ///< camera height from which the rays are at full strength
    float minDuration = 0.0f;    ///< shortest column life, seconds (effects view only)
    float extraDuration = 0.0f;  ///< random extra column life, seconds (effects view only)
    float cooldownRange = 0.0f;  ///< random pause between lives, seconds (effects view only)
    float cooldownMin = 0.0f;    ///< pauses at or below this are not taken, seconds (effects view only)
    float bottomFade = 0.0f;     ///< attenuation scale of column bottoms (times extinction, per unit of distance)
    float surfaceFade = 0.0f;    ///< attenuation scale of column tops (times extinction, per unit of distance)
    float extinction = 0.0f;     ///< attenuation per world unit of distance
    std::vector<glm::vec2> phases; ///< n x n life spans (start, end) of the columns, seconds in the clock of `time`
    std::vector<float> timers;   ///< per column, time of its next possible start (effects view only)
    uint64_t cursor = 0;         ///< next column the effects view visits
    uint32_t randomState = 1;    ///< the effects view's random generator
    float time = 0.0f;           ///< current time, seconds

    /// Renders the light columns as seen by `camera` into `out`, a 50 x 50
    /// image of intensities 0..255, rows top-down, row-major. `waves` are the
    /// four wave rows (c60, c61, c62, c63) of the water volume the camera is
    /// in; only the first two waves' vectors and phases are used, with fixed
    /// amplitudes. `aspect` is the view's width / height. Returns false and
    /// leaves `out` untouched when the record is malformed (size below 2,
    /// fewer than n x n cell flags, or not exactly n x n phases) or the
    /// camera is at or below fadeLow; otherwise fills all of `out` and
    /// returns true.
    bool rasterize(const Camera& camera, const std::array<float, 16>& waves,
                   std::span<uint8_t, 2500> out, float aspect) const;
};

} // namespace qz::render
