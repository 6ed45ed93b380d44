#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace qz::render {

/// The game's screen filter state of one frame, composed by the effects
/// runtime and read, never changed, by the back ends: a header of flags and
/// floats, then a 10 x 256 RGBA8 look-up table copied unchanged to the GPU.
struct ScreenFilter {
    uint8_t force = 0;        ///< the scene goes through colour matrix 1 even with every amount 0
    uint8_t dof = 0;          ///< the alphaA blend is weighted by the depth curve (table row 9)
    uint8_t finishMatrix = 0; ///< the amountC blur goes through colour matrix 3 first
    float alphaA = 0.0f;      ///< blend of the blurred scene through colour matrix 2
    float blurA = 0.0f;       ///< its blur radius, mip levels of the half-resolution scene
    glm::vec3 tintA{0.0f};    ///< RGB tint of that blend
    float dofScale = 0.0f;    ///< depth curve input = eye distance x dofScale + dofBias
    float dofBias = 0.0f;
    float amountC = 0.0f;     ///< amount of blurred scene added
    float blurC = 0.0f;       ///< blur radius of that addition
    float feedbackKeep = 1.0f;   ///< factor on the current scene under feedback (1 = unchanged)
    float feedbackAmount = 0.0f; ///< amount of the previous frame added back
    float feedbackBlur = 0.0f;   ///< blur radius of the previous frame (at most 4 mip levels used)
    float feedbackZoomX = 0.0f;  ///< scale of the previous frame about the screen centre
    float feedbackZoomY = 0.0f;
    float feedbackAngle = 0.0f;  ///< radians, rotation of the previous frame
    glm::vec3 feedbackColor{0.0f}; ///< RGB factor on the previous frame
    glm::vec3 addTint{0.0f};       ///< RGB added to the final colour
    glm::vec3 alphaTint{0.0f};     ///< RGB blended over the final colour
    float alphaTintAmount = 0.0f;  ///< blend factor of alphaTint
    float noiseAlpha = 0.0f;       ///< blend factor of the screen noise
    float noiseCells = 0.0f;       ///< noise texel scale, cells of 1/64 of the noise texture
    glm::vec3 noiseColor{0.0f};
    float noiseSeed = 0.0f;        ///< per-frame random noise offset
    /// Rows 0-2 colour matrix 1, 3-5 colour matrix 2, 6-8 colour matrix 3,
    /// row 9 the depth curve; 256 RGBA8 texels a row.
    std::array<uint8_t, 10 * 256 * 4> lut{};

    /// True when any filter pass has work to do.
    bool active() const {
        return force != 0 || alphaA > 0.0f || amountC > 0.0f || feedbackAmount > 0.0f ||
               feedbackKeep < 1.0f || noiseAlpha > 0.0f || alphaTintAmount > 0.0f ||
               addTint.x + addTint.y + addTint.z > 0.0f;
    }
};

} // namespace qz::render
