#pragma once

// The game's own precipitation: up to 512 falling drops the weather tick
// spawns in front of the camera, the lightning flash, and the streak quads
// each drawn frame makes of the drops.

#include "fx/WeatherParams.h"
#include "render/RenderCommon.h"
#include "render/camera/BillboardBasis.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qz::fx {
struct ObjectFx;
}

namespace qz::app {

/// The weather tick's state; built with the effects view.
struct PrecipitationState {
    static constexpr size_t kDrops = 512;
    /// One drop, whole world units; speeds per tick.
    struct Drop {
        int32_t x = 0, y = 0, z = 0;
        int32_t floor = 0;             ///< the height at which the drop ends
        int16_t vx = 0, vy = 0, vz = 0;
        int16_t life = 0;              ///< ticks left; 0 = a free slot
        uint8_t variant = 0;           ///< which streak image, 0..3
    };
    /// An effect event collected during a tick, run at its end.
    struct Event {
        uint8_t mark = 0;              ///< the weather effects' event mark to run
        glm::vec3 position{0.0f};
        uint8_t sub = 0;               ///< the sub-channel (a surface material)
    };

    uint32_t rng = 1;                  ///< multiply-add (214013, 2531011) state
    std::array<Drop, kDrops> drops{};
    uint64_t liveCount = 0;            ///< drops with life != 0
    int32_t intensity = 0;             ///< rain percentage x 1024 / 100; 0 no rain
    int32_t ramp = 0;                  ///< 0..4096, +16 a tick while it rains
    bool justStarted = false;
    uint8_t stateValue = 0, stateReport = 0; ///< what weatherTick returns (low, high byte)
    int32_t lightningMin = 0, lightningMax = 0; ///< the lightning interval, 1/30 s
    int32_t lightningCountdown = 0;
    int32_t flashPattern = 0;          ///< 0 none, 1..6
    int32_t flashStep = 0;
    bool flashOn = false;
    float flashIntensity = 0.0f;
    glm::vec3 flashPosition{0.0f};
    glm::vec3 flashColour{0.0f};       ///< 0..1
    float flashRadius = 0.0f;
    uint64_t ticks = 0;                ///< weather ticks since the rain last started
    glm::vec3 camera{0.0f};            ///< the camera at the last tick
    glm::vec3 cameraDelta{0.0f};       ///< its change since the tick before
    std::vector<Event> events;
    std::string effectName;            ///< the weather object in use
    const fx::WeatherParams* params = nullptr; ///< its precipitation settings; null: none
    std::shared_ptr<const fx::ObjectFx> effect;
};

/// Appends one camera-facing streak quad per live drop (six vertices) and
/// up to two batches (the lower and the upper band) to the lists.
void buildPrecipitationQuads(const PrecipitationState& state, const fx::WeatherParams& params,
                             const render::BillboardBasis& basis, std::vector<render::ParticleVertex>& vertices,
                             std::vector<render::ParticleBatch>& batches);

} // namespace qz::app
