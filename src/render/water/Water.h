#pragma once

#include "render/RenderCommon.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qz::render {

/// Absorption and in-scattering of a water colour preset, as the water
/// shaders read it (the `optics` member of the water block). All zero when
/// no preset is active.
struct WaterOptics {
    glm::vec4 extinction{0.0f};  ///< per world unit (rgb); w 1 = a preset is active
    glm::vec4 hue{0.0f};         ///< in-scatter hue normalised to luminance 1 (rgb); w 0
    glm::vec4 downwelling{0.0f}; ///< Kd per world unit (rgb); w 0
};

/// One water colour preset: its setting name and its optical coefficients.
struct WaterPreset {
    std::string_view name; ///< the value of the "water color" setting
    glm::vec3 absorption;  ///< a, per metre (rgb), above 0
    glm::vec3 scattering;  ///< b, per metre (rgb), above 0
};

/// The water colour presets 1..6, in order (kWaterPresets[n - 1] is preset
/// n; preset 0 means the unit's own colours).
inline constexpr std::array<WaterPreset, 6> kWaterPresets{{
    {"emerald", {0.68f, 0.148f, 0.068f}, {0.012f, 0.192f, 0.228f}},
    {"coral_lagoon", {0.54f, 0.092f, 0.04f}, {0.018f, 0.268f, 0.305f}},
    {"pelagic_cobalt", {0.86f, 0.215f, 0.046f}, {0.005f, 0.096f, 0.225f}},
    {"mineral_jade", {0.66f, 0.118f, 0.112f}, {0.019f, 0.228f, 0.162f}},
    {"subpolar_slate", {0.82f, 0.245f, 0.158f}, {0.01f, 0.108f, 0.142f}},
    {"clear", {0.34f, 0.0565f, 0.0092f}, {0.02f, 0.22f, 0.3f}},
}};

/// Picks the game's sea waves at the world point (x, y): the first volume
/// in `volumes` whose fourth wave row (the amplitudes c63) is not all zero
/// and whose box, grown by `margin` world units in x and y only (edges
/// inclusive, z not tested), holds the point. Its rows c60, c61, c62, c63
/// become the columns 0..3 of `out`. `out` is written only on a match, so
/// callers clear it first (all zero = flat water).
void waterWaves(glm::mat4& out, std::span<const WaterVolume> volumes, float x, float y, float margin);

/// True when some volume of `volumes` holds a mesh with the world bounding
/// sphere `sphere` (centre xyz, radius w, world units) and the water height
/// `height` (world z; NaN = none): the sphere's bounding circle (centre x,
/// y, radius) overlaps the volume's box in x and y, edges inclusive, and
/// `height` lies in [min z, max z + 500]. A mesh without a water height
/// never is. Both back ends mark the meshes of the water pass with it.
bool meshInWater(const glm::vec4& sphere, float height, std::span<const WaterVolume> volumes);

/// The optics of water colour preset `preset` (1..6, see kWaterPresets);
/// every other value gives all zero. extinction.xyz times 290 is the
/// extinction per metre.
WaterOptics waterOptics(uint8_t preset);

} // namespace qz::render
