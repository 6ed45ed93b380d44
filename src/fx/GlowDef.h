#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::fx {

/// A glow definition (an 88-byte record of an effect section).
struct GlowDef {
    uint8_t flags = 0;      ///< bit 0 may start automatically, bit 4 random rotation
    uint8_t kind = 0;       ///< only 1 can start
    int16_t segment = 0;
    uint8_t stopId = 0;
    uint8_t sizeSpread = 0;
    int16_t size = 1;       ///< at least 1
    float startScale[2] = {0.0f, 0.0f};
    float endScale[2] = {0.0f, 0.0f};
    int32_t lifeFrames = 0;
    uint16_t fadeOutFrames = 0;
    int8_t axisMode = 0;    ///< -8..7
    int16_t axisFrom = 0;
    int16_t axisTo = 0;
    float angle = 0.0f;
    float angleSpread = 0.0f;
    float spin = 0.0f;
    float spinSpread = 0.0f;
    uint8_t frameRate = 0;
    uint32_t texture = 0;
    std::vector<uint32_t> frames; ///< texture ids, at most 256
    glm::vec3 offset{0.0f};
};

} // namespace qz::fx
