#pragma once

#include "fx/MaterialInfo.h"

#include <cstdint>

namespace qz::fx {

/// A trail definition (a 44-byte record of an effect section).
struct TrailDef {
    uint8_t stopId = 0;
    bool autoStart = false;
    MaterialInfo material;    ///< all zero without hasMaterial
    bool hasMaterial = false; ///< the record names an existing material section
    int16_t segmentA = 0;
    int16_t segmentB = 0;
    uint8_t blocked = 0;      ///< 1: the trail never starts
    int16_t lifeFrames = 0;
    int16_t segmentFrames = 1; ///< at least 1
    float fade = 0.0f;        ///< 0..1
    uint32_t texture = 0;
    uint8_t fadeInFrames = 0;
    uint8_t fadeOutFrames = 0;
};

} // namespace qz::fx
