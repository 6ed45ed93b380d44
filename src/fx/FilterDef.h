#pragma once

#include "fx/FilterResource.h"

#include <cstdint>
#include <memory>

namespace qz::fx {

/// A screen-filter entry (a 40-byte record of an effect section).
struct FilterDef {
    bool autoStart = false;
    int16_t fadeInFrames = 0;
    uint32_t colour = 0;     ///< a flat tint: A in the high byte, then B, G, R in the low byte
    uint8_t stopId = 0;
    int16_t fadeOutFrames = 0;
    int16_t holdFrames = 0;  ///< negative: until stopped
    float intensity = 0.0f;
    float radius = 0.0f;
    float falloffBlend = 0.0f;
    float screenRadius = 0.0f;
    std::shared_ptr<const FilterResource> resource; ///< may be empty
};

} // namespace qz::fx
