#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::fx {

/// A bolt definition (a 184-byte record of an effect section).
struct BoltDef {
    uint8_t stopId = 0;
    bool autoStart = false;
    uint16_t lifeFrames = 0;
    int16_t segmentA = 0;
    int16_t segmentB = 0;
    glm::vec3 offsetA{0.0f};
    glm::vec3 offsetB{0.0f};
    float jitterA = 0.0f;
    float jitterB = 0.0f;
    int16_t fadeOutFrames = 0;
    uint32_t textureA = 0;
    uint32_t textureB = 0;
};

} // namespace qz::fx
