#pragma once

#include "render/camera/Camera.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace qz::render {

/// Texels along one side of a square cascade tile of the sun shadow atlas;
/// the cascade centres are snapped to whole texels of this size.
inline constexpr int32_t kSunShadowTileTexels = 2048;
/// Cascades side by side in the atlas (tile c covers u in [c/3, (c+1)/3]).
inline constexpr size_t kSunShadowCascades = 3;

/// The sun shadow uniform block, `QzShadow` in sun.glsl (std140; OpenGL
/// uniform binding 3, Vulkan set QZ_SHADOW_SET binding 1). Uploaded as is.
struct SunShadowBlock {
    /// World -> cascade tile: xy the tile coordinates, z the depth, each in
    /// [0, 1] for the points the cascade covers.
    std::array<glm::mat4, kSunShadowCascades> cascade{};
    /// xyz: view ray through the bottom-left (OpenGL) or top-left (Vulkan)
    /// screen corner, scaled to a forward component of 1; w 0.
    glm::vec4 rayBase{0.0f};
    /// xyz: change of that ray across the full viewport width; w 0.
    glm::vec4 rayU{0.0f};
    /// xyz: change across the full viewport height in framebuffer row
    /// order; w 0.
    glm::vec4 rayV{0.0f};
    /// xyz: unit vector toward the sun; w 1 = sun shadows on, 0 = off.
    glm::vec4 sun{0.0f};
    /// xyz: camera position, world units; w: sun shadow rays per pixel.
    glm::vec4 eye{0.0f};
    /// (1 / width, 1 / height, ray-tracing level 0..2, indirect-light flags):
    /// a reciprocal is 0 for a size of 0 or less; flag 1 = the traced
    /// ambient-occlusion pass ran, 2 = the traced bounce-light pass ran.
    glm::vec4 screen{0.0f};
    /// x, y: shadow-light bits of light-table entries 0-31 and 32-63;
    /// z: shadow rays per local light (0 = local-light shadows off); w unused.
    glm::uvec4 lights{0u};
};
static_assert(sizeof(SunShadowBlock) == 304);
static_assert(offsetof(SunShadowBlock, cascade) == 0);
static_assert(offsetof(SunShadowBlock, rayBase) == 192);
static_assert(offsetof(SunShadowBlock, rayU) == 208);
static_assert(offsetof(SunShadowBlock, rayV) == 224);
static_assert(offsetof(SunShadowBlock, sun) == 240);
static_assert(offsetof(SunShadowBlock, eye) == 256);
static_assert(offsetof(SunShadowBlock, screen) == 272);
static_assert(offsetof(SunShadowBlock, lights) == 288);

/// The sun shadows of one frame.
struct SunShadow {
    /// Per cascade: the sun's view followed by an orthographic projection,
    /// OpenGL clip depth -1..1. Cascade c is drawn into atlas tile c with it.
    std::array<glm::mat4, kSunShadowCascades> lightViewProj{};
    /// The uniform block the shaders read.
    SunShadowBlock block;
};

/// Fits the three sun shadow cascades to `camera` (view slices 0-1500,
/// 1500-5000 and 5000-16000 world units, each bound clamped into
/// [zNear, zFar]) and fills the block.
/// - `width`, `height`: viewport in pixels; the aspect is 1 unless both are
///   above 0.
/// - `sceneMin`, `sceneMax`: box around the uploaded scene that widens each
///   cascade's depth range; empty when sceneMin.x > sceneMax.x.
/// - `vulkanRows`: framebuffer rows run top-down (the Vulkan back end).
/// - `sunShadows`: written to sun.w.
/// - `towardSun`: unit vector toward the sun.
/// - `rtLevel`: 0 no ray tracing, 1 traced shadows, 2 also traced water
///   reflections (screen.z).
/// - `raysPerPixel`: sun shadow rays per pixel (eye.w).
/// `lights` and screen.w are left 0 for the back end to fill.
SunShadow makeSunShadowBlock(const Camera& camera, int32_t width, int32_t height,
                             const glm::vec3& sceneMin, const glm::vec3& sceneMax, bool vulkanRows,
                             bool sunShadows, const glm::vec3& towardSun, int32_t rtLevel,
                             int32_t raysPerPixel);

} // namespace qz::render
