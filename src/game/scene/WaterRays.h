#pragma once

#include "render/water/UnderwaterRays.h"
#include "scene/model/Environment.h"

#include <glm/vec3.hpp>

namespace qz::app {

/// Columns the rays animation visits per frame.
inline constexpr int kRayVisitsPerFrame = 100;

/// Sets `rays` up for a unit: its grid, cell flags, centre and surface,
/// extents, light position, fade heights, timing and attenuation from the
/// unit's environment (positions and heights moved by the unit's origin
/// `origin`), then one random start and timer per column. The time and the
/// cursor restart at 0; the random state carries on.
void setUpRays(render::UnderwaterRays& rays, const scene::Environment& env, glm::vec3 origin);

/// Advances the rays by `dt` seconds and gives up to 100 columns, from the
/// cursor on, a new life span once their last one and their pause are over.
void animateRays(render::UnderwaterRays& rays, float dt);

} // namespace qz::app
