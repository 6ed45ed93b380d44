#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace qz::scene {

/// A light of the render scene: the light record's settings plus the
/// placement its producer adds.
struct Light {
    uint8_t kind = 0;             ///< 0 or 1; only kind 1 carries a cookie
    uint8_t shadow = 0;           ///< 1 when the light casts shadows
    glm::vec3 position{0.0f};     ///< world space
    glm::vec3 axisZ{0.0f};        ///< orientation row 2 of the placing record
    glm::vec3 axisX{0.0f};        ///< orientation row 0
    glm::vec3 axisY{0.0f};        ///< orientation row 1
    glm::vec3 colour{0.0f};       ///< linear, already multiplied by the intensity
    float radius = 0.0f;          ///< reach, world units
    std::array<float, 3> params{}; ///< three further values of the light record
    std::vector<uint8_t> ramp;    ///< 256 falloff ramp entries
    float rampScale = 0.0f;
    uint32_t groups = 0xFFFFFFFFu; ///< group mask
    std::vector<float> curve;     ///< empty or 256 values
    uint32_t cookie = 0;          ///< cookie texture id; 0 = none
    std::array<float, 4> cookieParams{1.0f, 0.0f, 0.0f, 0.0f}; ///< cookie projection
    uint8_t enabled = 1;          ///< 0: contributes nothing
    float zoneInner = 0.0f;       ///< influence zone, world units
    float zoneFade = 0.0f;
    float zoneOffset = 0.0f;
};

/// The influence (0..1) of `light` at `point`, by which the lights of an
/// object are ranked: 0 when disabled, 1 without a fade zone, else a linear
/// fall from the inner zone over the fade distance.
float lightInfluence(const Light& light, const glm::vec3& point);

} // namespace qz::scene
