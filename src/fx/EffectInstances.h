#pragma once

#include "fx/BoltDef.h"
#include "fx/FilterDef.h"
#include "fx/GlowDef.h"
#include "fx/LightDef.h"
#include "fx/ObjectFx.h"
#include "fx/TrailDef.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>

namespace qz::fx {

/// A running glow: a camera-facing sprite at a point.
struct Glow {
    std::shared_ptr<const ObjectFx> fx;
    const GlowDef* def = nullptr;
    glm::vec3 position{0.0f};
    glm::vec3 axisOrigin{0.0f};
    glm::vec3 axis{0.0f};        ///< unit length or zero
    int32_t owner = -1;
    int32_t age = 0;             ///< ticks
    int32_t life = 0;            ///< ticks, -1 endless
    int32_t stopCountdown = -1;  ///< ticks, -1 while not stopping
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float growX = 0.0f;          ///< per tick
    float growY = 0.0f;
    float angle = 0.0f;          ///< radians
    float spin = 0.0f;           ///< radians per tick
    int16_t size = 1;
    uint16_t rotation = 0;       ///< 0..4095
    uint16_t frame = 0;
};

/// A running effect light.
struct LightInstance {
    std::shared_ptr<const ObjectFx> fx;
    const LightDef* def = nullptr;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f};
    int32_t owner = -1;
    int32_t age = 0;              ///< ticks
    int32_t remaining = 0;        ///< ticks, -1 endless
    int32_t fadeOutCountdown = -1; ///< ticks, -1 while not fading out
};

/// A running screen filter.
struct FilterInstance {
    std::shared_ptr<const ObjectFx> fx;
    const FilterDef* def = nullptr;
    glm::vec3 position{0.0f};
    int32_t owner = -1;
    int32_t age = 0;          ///< ticks
    int32_t life = 0;         ///< ticks: the age its fade-out begins; -1 endless
    float occlusion = 0.0f;   ///< 0..1, changed only by screen-filter composition
};

/// A running trail swept by two segments of its owner.
struct Trail {
    std::shared_ptr<const ObjectFx> fx;
    const TrailDef* def = nullptr;
    int32_t owner = -1;
    int32_t age = 0;           ///< ticks
    int32_t life = 0;          ///< ticks, -1 endless
    int16_t segmentA = 0;
    int16_t segmentB = 0;
    bool hasPrevious = false;
    glm::vec3 previousA{0.0f};
    glm::vec3 previousB{0.0f};
    float previousFade = 0.0f;
};

/// One quad a trail left behind; a fade of 1 is fully faded.
struct TrailSegment {
    std::shared_ptr<const ObjectFx> fx;
    const TrailDef* def = nullptr;
    glm::vec3 previousA{0.0f}; ///< corners in strip order
    glm::vec3 previousB{0.0f};
    glm::vec3 currentB{0.0f};
    glm::vec3 currentA{0.0f};
    float fadeOld = 0.0f;      ///< the older edge
    float fadeNew = 0.0f;      ///< the newer edge
    float fadeStep = 0.0f;     ///< per tick
    int32_t age = 0;           ///< ticks
    int32_t life = 0;          ///< ticks
};

/// A running bolt between two jittered points of its owner.
struct Bolt {
    std::shared_ptr<const ObjectFx> fx;
    const BoltDef* def = nullptr;
    int32_t owner = -1;
    int32_t age = 0;            ///< ticks
    int32_t life = 0;           ///< ticks, -1 endless
    int32_t stopCountdown = -1; ///< ticks, -1 while not stopping
    int16_t segmentA = 0;
    int16_t segmentB = 0;
    glm::vec3 pointA{0.0f};
    glm::vec3 pointB{0.0f};
    glm::vec3 jitterA{0.0f};
    glm::vec3 jitterB{0.0f};
    uint32_t id = 0;
};

} // namespace qz::fx
