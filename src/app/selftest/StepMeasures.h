#pragma once

#include "app/selftest/ProbeValue.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// What the runner records over the running step, reset when a step starts.
/// Positions and distances in world units, speeds in units per second,
/// health in health points.
struct StepMeasures {
    glm::vec3 start{0.0f};        ///< player position when the step started
    glm::vec3 end{0.0f};          ///< player position after the last tick
    double moved = 0.0;           ///< path length: sum of the per-tick 3D displacements that were not teleports
    float peakZ = 0.0f;           ///< highest player z seen
    float lowZ = 0.0f;            ///< lowest player z seen
    float peakSpeed = 0.0f;       ///< highest horizontal speed
    float peakRiseSpeed = 0.0f;   ///< highest upward speed
    float peakFallSpeed = 0.0f;   ///< highest downward speed, positive
    int32_t ticks = 0;            ///< ticks sampled
    int32_t airTicks = 0;         ///< ticks spent in the states jump, fall or hangjump
    int32_t teleports = 0;        ///< ticks counted as teleports
    float healthStart = 0.0f;     ///< player health at step start
    float healthEnd = 0.0f;       ///< player health after the last tick
    float healthMin = 0.0f;       ///< lowest player health seen
    float speed = 0.0f;           ///< horizontal speed of the last tick; 0 at step start and after a teleport
    float vspeed = 0.0f;          ///< vertical speed of the last tick; 0 at step start and after a teleport
    std::vector<std::string> states;  ///< player state names in the order entered, no two equal neighbours
    std::vector<std::string> clips;   ///< animation clip names in the order played, no two equal neighbours
    std::vector<std::string> calls;   ///< distinct script event calls "uid:event", first-seen order
    std::vector<std::string> events;  ///< distinct script messages "kind:sender>receiver", first-seen order
    std::vector<std::string> pickups; ///< distinct pickups "kind:uid", first-seen order
    std::vector<std::string> hazards; ///< every hazard hit "source:damage", in order, repeats kept
};

/// The thirty measurement names (start.x ... hazards) in report order; built
/// once, on first use, and valid for the life of the program.
const std::vector<std::string_view>& measurementNames();

/// The measurement `name` (without "step.") of `m`, or none for any other
/// name. Differences and distances are taken in single precision from the
/// float fields, then widened; "divided by 60" multiplies by the double
/// nearest 1/60.
ProbeValue measure(const StepMeasures& m, std::string_view name);

/// `v`'s x, y or z as a number when `axis` is exactly "x", "y" or "z", else none.
ProbeValue axisValue(std::string_view axis, const glm::vec3& v);

} // namespace qz::app
