#pragma once

#include "fx/ObjectFx.h"
#include "fx/ParticleDef.h"

#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>

namespace qz::fx {

/// A running particle emitter of one particle definition.
struct Emitter {
    std::shared_ptr<const ObjectFx> fx;
    const ParticleDef* def = nullptr;  ///< inside fx
    int16_t segment = 0;
    int16_t segment2 = -127;           ///< -127: none
    glm::vec3 pointA{0.0f};            ///< world point of segment
    glm::vec3 pointB{0.0f};            ///< world point of segment2 (shape 7), else pointA
    glm::mat3 velocityFrame{1.0f};     ///< turns definition velocities into world space
    glm::mat3 shapeFrame{1.0f};        ///< turns the spawn shape and offset into world space
    int32_t owner = -1;
    int32_t life = 0;                  ///< ticks; -1 endless; 0 for a burst emitter
    float carry = 0.0f;                ///< fraction of a particle left from earlier ticks
    float scale = 1.0f;                ///< emission rate factor (length-scaled emitters)
    bool burst = false;                ///< emits once and finishes
    bool finished = false;             ///< emits no more; goes once its particles are gone
    uint32_t particleId = 0;           ///< the particle of a single-particle emitter
};

/// One live particle; it moves on its own with constant acceleration.
struct Particle {
    const ParticleDef* def = nullptr;
    std::shared_ptr<const ObjectFx> fx;
    glm::vec3 position{0.0f};      ///< world units
    glm::vec3 velocity{0.0f};      ///< world units per tick
    glm::vec3 acceleration{0.0f};  ///< world units per tick squared
    std::array<float, 4> keyValues{}; ///< the sizes of the first four keys, randomised at birth
    int32_t age = 0;               ///< ticks
    int32_t life = 0;              ///< ticks
    float angle = 0.0f;            ///< radians
    float spin = 0.0f;             ///< radians per tick
    uint16_t frame = 0;            ///< texture frame or material entry chosen at birth
    uint32_t id = 0;
};

} // namespace qz::fx
