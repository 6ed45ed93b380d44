#pragma once

#include "render/RenderCommon.h"
#include "render/camera/Camera.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace qz::scene {
struct Environment;
}

namespace qz::render {

/// Water volumes the block carries at most (the nearest to the camera).
inline constexpr size_t kWaterBlockVolumes = 8;
/// Lamps the block carries at most (the nearest lights to the camera).
inline constexpr size_t kWaterBlockLamps = 4;
/// vec4 rows of the screen filter's parameters.
inline constexpr size_t kWaterBlockFilterRows = 9;
/// uvec4 elements of the screen filter's table: 10 curves x 256 RGBA8 texels.
inline constexpr size_t kWaterBlockFilterLutWords = 640;
/// uvec4 elements of the 50 x 50 light-ray image (2500 bytes, 12 spare).
inline constexpr size_t kWaterBlockRayWords = 157;
/// Height amplitude of the two detail layers, world units (0.12 m).
inline constexpr float kWaterDetailAmplitude = 34.8f;

/// The per-frame uniform block of every water-related pass (std140, GLSL
/// block `Water`, instance `w`, declared in src/shaders/water_block.glsl for
/// the shaders that read it whole; OpenGL uniform block binding 4; Vulkan
/// set 0 binding 0 in the water and splash passes, set 1 binding 0 in the
/// post pass). Filled by makeWaterBlock and uploaded unchanged. Positions and
/// distances are world units, times seconds, colours 0..1.
struct WaterBlock {
    glm::mat4 viewProj{0.0f};    ///< the view-projection the back end draws with
    glm::mat4 invViewProj{0.0f}; ///< its inverse
    glm::vec4 eye{0.0f};         ///< camera position; w = frame time, seconds
    glm::vec4 screen{0.0f};      ///< (width, height, 1 / width, 1 / height); reciprocals 0 for a size <= 0
    glm::vec4 sunDir{0.0f};      ///< unit vector toward the sun; w = 1
    /// Sun colour rgb with w the caustic strength: (sun colour, 0.8) with the
    /// sun on, else (1, 1, 1, 0).
    glm::vec4 sunColor{0.0f};
    /// Fog colour rgb; w = 1 when the camera is inside a water volume's box
    /// (faces included), else 0.
    glm::vec4 fogColor{0.0f};
    /// (fog start, fog end, wave-field normal gain 1, reflection strength 1).
    glm::vec4 fogRange{0.0f};
    glm::vec4 ripple{0.0f};      ///< wave field: (origin x, origin y, cell size, extra)
    /// (cells per side, 1 when the field is usable else 0, 0, 0).
    glm::vec4 rippleInfo{0.0f};
    glm::vec4 ambient{0.0f};     ///< ambient rgb; w = 0
    /// (1 with high water detail else 0, debug view 0..5, detail-layer height
    /// amplitude kWaterDetailAmplitude, number of `volumes` written 0..8).
    glm::vec4 detail{0.0f};
    /// With high water detail: the nearest lights of radius > 0, (position,
    /// radius); unused entries zero.
    std::array<glm::vec4, kWaterBlockLamps> lamps{};
    std::array<glm::vec4, kWaterBlockLamps> lampColor{}; ///< their colours (rgb, 0)
    /// Height fog: (density 1/60000, falloff 1/2200, base height, atmosphere
    /// level); zero with the atmosphere off.
    glm::vec4 haze{0.0f};
    /// Ground mist: (density 1/30000, falloff 1/300, base height, sun mode
    /// 0 none, 1 in-scatter, 2 with shafts); zero with the atmosphere off.
    glm::vec4 mist{0.0f};
    /// (1 rain or 2 snow, amount 0..1, wind x, wind y); zero without weather.
    glm::vec4 weather{0.0f};
    /// The nearest water volumes, up to eight: element 2i = (box min, 0),
    /// 2i + 1 = (box max, 0); the max z is the water surface.
    std::array<glm::vec4, 2 * kWaterBlockVolumes> volumes{};
    /// Screen filter parameters; neutral (zero but feedbackKeep, feedbackZoomX
    /// and feedbackZoomY 1) without an active filter.
    std::array<glm::vec4, kWaterBlockFilterRows> filters{};
    /// The screen filter's RGBA8 table, four texels per element (texel t in
    /// component t & 3 of element t >> 2, red in the low byte); zero without
    /// an active filter.
    std::array<glm::uvec4, kWaterBlockFilterLutWords> filterLut{};
    /// The game's under-water look: [0] surface colour rgba, [1] (deep colour,
    /// full-fog distance), [2] (pass weight, light-ray weight, 0,
    /// reflection-hit gain). The gain is the Vulkan back end's to set; values
    /// below 1 count as 1.
    std::array<glm::vec4, 3> waterPass{};
    /// The 50 x 50 light-ray image, rows top first: byte i in component
    /// (i >> 2) & 3 of element i >> 4, bits 8 (i & 3) upward.
    std::array<glm::uvec4, kWaterBlockRayWords> rays{};
    /// The game's sea waves at the camera: columns c60, c61, c62, c63; zero =
    /// flat water.
    glm::mat4 seaWaves{0.0f};
    /// Water colour preset optics (WaterOptics: extinction, hue,
    /// downwelling); zero without enhanced water or without a preset.
    std::array<glm::vec4, 3> optics{};
    /// FFT ocean: [0] = (1, mip level 0 or 1, grid 128 or 64, combined swell
    /// and gravity height RMS in metres), [1] = (tile widths of cascades 0, 1,
    /// 2 in world units, whitecap strength 1); zero with the ocean off.
    std::array<glm::vec4, 2> ocean{};
};
static_assert(sizeof(WaterBlock) == 13808);
static_assert(offsetof(WaterBlock, viewProj) == 0);
static_assert(offsetof(WaterBlock, invViewProj) == 64);
static_assert(offsetof(WaterBlock, eye) == 128);
static_assert(offsetof(WaterBlock, screen) == 144);
static_assert(offsetof(WaterBlock, sunDir) == 160);
static_assert(offsetof(WaterBlock, sunColor) == 176);
static_assert(offsetof(WaterBlock, fogColor) == 192);
static_assert(offsetof(WaterBlock, fogRange) == 208);
static_assert(offsetof(WaterBlock, ripple) == 224);
static_assert(offsetof(WaterBlock, rippleInfo) == 240);
static_assert(offsetof(WaterBlock, ambient) == 256);
static_assert(offsetof(WaterBlock, detail) == 272);
static_assert(offsetof(WaterBlock, lamps) == 288);
static_assert(offsetof(WaterBlock, lampColor) == 352);
static_assert(offsetof(WaterBlock, haze) == 416);
static_assert(offsetof(WaterBlock, mist) == 432);
static_assert(offsetof(WaterBlock, weather) == 448);
static_assert(offsetof(WaterBlock, volumes) == 464);
static_assert(offsetof(WaterBlock, filters) == 720);
static_assert(offsetof(WaterBlock, filterLut) == 864);
static_assert(offsetof(WaterBlock, waterPass) == 11104);
static_assert(offsetof(WaterBlock, rays) == 11152);
static_assert(offsetof(WaterBlock, seaWaves) == 13664);
static_assert(offsetof(WaterBlock, optics) == 13728);
static_assert(offsetof(WaterBlock, ocean) == 13776);

/// Clears `out` and fills it for one frame from the camera, the viewport
/// size in pixels (`width`, `height`), the view-projection `viewProj` the
/// back end draws with, the scene environment to use (its `present` flag
/// clear = defaults) and the frame options (water volumes, ripple field,
/// under-water look, screen filter, water, atmosphere and weather settings,
/// time). Members no input sets stay zero; `waterPass[2].w` is left 0.
void makeWaterBlock(WaterBlock& out, const Camera& camera, int32_t width, int32_t height,
                    const glm::mat4& viewProj, const scene::Environment& environment,
                    const FrameOptions& options);

} // namespace qz::render
