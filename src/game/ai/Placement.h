#pragma once

#include "formats/level/Intro.h"
#include "game/ai/Routes.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qz::game::ai {

/// A generator intro of a loaded unit: spawns its enemy once, when the
/// player comes near while it is armed or when a script asks.
struct Placement {
    int32_t uid = 0;          ///< the generator intro's uid
    std::string unit;         ///< the unit whose intro made it
    std::string type;         ///< object name of the enemy type it spawns
    glm::vec3 pos{0.0f};      ///< world
    float yaw = 0.0f;         ///< radians
    float radius = 2528.45f;  ///< activation distance, world units
    bool spawned = false;     ///< it has spawned its enemy
    bool armed = true;        ///< the per-tick update may spawn it by distance
    std::vector<std::vector<RoutePoint>> routes; ///< handed to the spawned enemy
    int32_t patrolPolicy = 0;
};

/// A flagged intro held back until the script runtime asks for it.
struct DeferredIntro {
    std::string unit;
    formats::Intro intro;
};

} // namespace qz::game::ai
