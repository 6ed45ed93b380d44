#pragma once

#include "render/camera/Camera.h"
#include "render/translated/ShaderBlocks.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>

namespace qz::scene {
struct Environment;
}

// Environment fields read by the sun shadow splits: `present`, `hasSun`,
// `sunAxisZ` (the sun's travel direction), `sunAxisX` and `sunAxisY` (the
// sun's axes), `fogFar`, `splits` (the four split fractions in stored
// order), `value56` (the shadow distance; 0 or less = the camera's far
// plane), `sunValue96` (the shadow depth bias) and `sunValue100` (the
// shadow bias factor).
namespace qz::render::original {

/// A texel origin of a tile in the 4096 x 3072 shadow atlas.
struct TileOrigin {
    int32_t x = 0;
    int32_t y = 0;
};

/// The four sun shadow slices of the translated shaders: slice i lies
/// between far[i + 1] and far[i] (slice 3 between near and far[3]) along
/// the camera's forward direction and has a 1024 x 1024 atlas tile.
struct ShadowSplits {
    uint8_t sun = 0;                      ///< 1 when the splits were computed
    std::array<float, 4> far{};           ///< far end of each slice
    float near = 0.0f;                    ///< near end of slice 3: the camera's zNear
    std::array<TileOrigin, 4> tiles{};    ///< texel origin of each slice's tile
    std::array<glm::mat4, 4> drawMatrices{};   ///< world to tile clip space (depth 0..1)
    std::array<glm::mat4, 4> lookupMatrices{}; ///< world to atlas (u, v), depth and w
    float biasFactor = 0.0f;              ///< polygon-offset factor of the atlas draw
};

/// Fits a sun-aligned square to each slice of the view frustum; `sun` 0
/// (and every member zero) unless the environment is valid with a sun.
/// `aspect` is the frame projection's width / height.
ShadowSplits sunShadowSplits(const Camera& camera, const scene::Environment& environment,
                             float aspect);

/// Writes the shadow registers of a record whose `sun` is 1 into the frame
/// block (after fillFrameBlock).
void fillShadowRegisters(QzFrame& block, const ShadowSplits& splits, const Camera& camera);

} // namespace qz::render::original
