#pragma once

// The precipitation a level unit's placed weather emitters stand for.

#include "formats/ObjectList.h"
#include "fx/ObjectFx.h"
#include "formats/level/Level.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::app {

/// One weather emitter of a unit.
struct WeatherSource {
    std::string name;         ///< the emitter's object name
    glm::vec2 position{0.0f}; ///< unit-local x, y of the placement
    float z = 0.0f;
    float reach = 0.0f;       ///< the box radius; filled from the emitter's effects by the caller, 0 here
    float drop = 0.0f;        ///< the box depth below `z`; likewise
};

/// What a unit's weather emitters ask for: the strongest kind.
struct WeatherSources {
    uint8_t kind = 0;         ///< 0 none, 1 rain, 2 snow
    float intensity = 0.0f;   ///< the chosen kind's strength; 0 for none
    std::vector<WeatherSource> sources; ///< every emitter of that kind, in placement order
};

/// Scans the unit's placed objects: names starting "fx_snow_blizzard" or
/// "fx_snow_white_out" snow at 1, "fx_snow_falling" snow at 0.55, exactly
/// "rainfx" or "rainfx_mex" rain at 0.8; the first of the highest intensity
/// decides the kind. `level` is the unit's level record; `names` the
/// object list.
WeatherSources weatherSources(const formats::ObjectNames& names, const formats::Level& level);

/// A source's box from the emitter's effects: its reach is the largest far
/// distance of their particle definitions (beyond it the emitter emits
/// nothing), its drop the farthest their particles fall below it in one
/// life (velocity and acceleration along z over twice the life and spread
/// frames, in ticks). Both stay 0 when no definition gives one.
void fillWeatherBox(const fx::ObjectFx& effects, WeatherSource& source);

/// How much of the sources' weather reaches `camera` (unit-local): the
/// largest, over the sources whose vertical range (z - drop to z + reach)
/// holds the camera, of clamp((R - d) / (0.2 R), 0, 1) with R the reach and
/// d the camera's horizontal distance from the source; a source without a
/// reach (R <= 0) gives 1 at once. 0 when no source counts.
float weatherFalloff(const WeatherSources& sources, glm::vec3 camera);

} // namespace qz::app
