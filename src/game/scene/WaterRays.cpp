// The under-water light rays of the current unit: set up from its
// environment and animated column by column with their own generator.

#include "game/scene/WaterRays.h"

#include <cstddef>
#include <cstdint>

namespace qz::app {
namespace {

/// The next draw of the rays' generator.
uint32_t draw(render::UnderwaterRays& rays) {
    rays.randomState = rays.randomState * 1664525u + 1013904223u;
    return rays.randomState;
}

/// A draw's top 23 bits as a fraction, 0..1.
float unit(uint32_t r) { return float(r >> 9) / 8388607.0f; }

constexpr float kFirstTimerRange = 20.0f; ///< seconds over which the first pauses spread

} // namespace

void setUpRays(render::UnderwaterRays& rays, const scene::Environment& env, glm::vec3 origin) {
    const glm::vec3 a = env.waterVector64 + origin;
    rays.size = env.waterGridSize;
    rays.cells = env.waterGrid;
    rays.centre = {a.x, a.y};
    rays.surface = a.z;
    rays.follow = env.waterFlag240 ? 1 : 0;
    rays.halfExtent = env.waterValue140;
    rays.rayLength = env.waterValue80;
    rays.light = env.waterOrigin + origin;
    rays.fadeLow = env.waterHeightA + origin.z;
    rays.fadeHigh = env.waterHeightB + origin.z;
    rays.minDuration = env.waterValues[0];
    rays.extraDuration = env.waterValues[1];
    rays.cooldownRange = env.waterValues[2];
    rays.cooldownMin = env.waterValues[3];
    rays.bottomFade = env.waterValues[4];
    rays.surfaceFade = env.waterValues[5];
    rays.extinction = env.waterSecondConstant;
    const size_t columns = env.waterGridSize > 0 ? size_t(env.waterGridSize) * size_t(env.waterGridSize) : 0;
    rays.phases.assign(columns, glm::vec2(0.0f));
    rays.timers.assign(columns, 0.0f);
    rays.time = 0.0f;
    rays.cursor = 0;
    for (size_t i = 0; i < columns; ++i) {
        const uint32_t r1 = draw(rays), r2 = draw(rays);
        rays.phases[i] = {unit(r1), 0.0f};
        rays.timers[i] = unit(r2) * kFirstTimerRange;
    }
}

void animateRays(render::UnderwaterRays& rays, float dt) {
    rays.time += dt;
    const size_t columns = rays.phases.size();
    if (columns == 0) return;
    for (int visit = 0; visit < kRayVisitsPerFrame; ++visit) {
        const size_t i = size_t(rays.cursor % columns);
        rays.cursor = (rays.cursor + 1) % columns;
        const uint32_t r1 = draw(rays);
        const float timer = i < rays.timers.size() ? rays.timers[i] : 0.0f;
        if (!(rays.phases[i].y < rays.time && timer < rays.time)) continue;
        const float q = unit(draw(rays)) * rays.cooldownRange;
        if (q > rays.cooldownMin && i < rays.timers.size()) rays.timers[i] = rays.time + q;
        const uint32_t r3 = draw(rays);
        rays.phases[i] = {rays.time, rays.time + rays.minDuration + unit(r3) * unit(r1) * rays.extraDuration};
    }
}

} // namespace qz::app
