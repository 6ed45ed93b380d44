#pragma once

#include "fx/MaterialInfo.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::fx {

/// One colour key of a particle's life.
struct ParticleKey {
    uint32_t colour = 0;     ///< bytes as stored
    float size = 0.0f;       ///< whole units; negative: the key sets no size
    int16_t sizeSpread = 0;
    float time = 0.0f;       ///< fraction of the particle's life, 0..1, non-decreasing over the keys
    uint8_t blend = 0;
    float sizeFactor = 0.0f;
};

/// A particle emitter definition (a 380-byte record of an effect section).
/// Frame counts are of the 30 Hz clock the effect data uses.
struct ParticleDef {
    uint8_t flags = 0;      ///< bit 0 may start automatically, bit 7 draws untextured
    uint8_t mode = 0;       ///< 2: one persistent particle
    uint8_t batchFlag = 0;  ///< 1 or 0
    int16_t segment = 0;
    int16_t segment2 = 0;
    float radiusMax = 0.0f;
    float radiusMin = 0.0f;
    glm::vec3 velocity{0.0f};
    glm::vec3 velocitySpread{0.0f};
    glm::vec3 acceleration{0.0f};
    glm::vec3 offset{0.0f};
    int16_t emitterFrames = 0; ///< negative: endless; 0: one burst
    uint16_t lifeFrames = 1;   ///< at least 1
    uint8_t lifeSpread = 0;
    float rate = 0.0f;         ///< particles per frame; negative: frames per particle
    uint16_t nearFadeEnd = 0;
    uint16_t nearFadeStart = 0;
    float screenSizeLimits[2] = {0.0f, 0.0f};
    uint8_t shape = 0;
    uint8_t medium = 0;        ///< 1 only under water, 2 only out of water
    float farDistance = 0.0f;
    float nearDistance = 0.0f;
    int16_t velocitySegment = 0;
    int16_t shapeSegment = 0;
    uint8_t frameMode = 0;
    int8_t frameOffset = 0;
    std::vector<ParticleKey> keys; ///< first key at time 0, last key at time 1
    float angle = 0.0f;
    float angleSpread = 0.0f;
    float spin = 0.0f;
    float spinSpread = 0.0f;
    uint32_t texture = 0;
    int16_t distanceBias = 0;
    int16_t lengthUnit = 0;
    std::vector<uint32_t> frames;  ///< texture ids, at most 256
    uint8_t atlasColumns = 0;
    uint8_t atlasRows = 0;
    uint8_t frameCount = 0;
    uint8_t firstFrame = 0;        ///< 1-based
    std::vector<MaterialInfo> materials; ///< at most 256
};

} // namespace qz::fx
