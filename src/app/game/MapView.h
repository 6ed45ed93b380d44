#pragma once

#include "input/Actions.h"
#include "input/InputState.h"

#include <glm/vec3.hpp>

namespace qz::app {

/// The free camera of the level map screen (menu screen 12), moved by the
/// front-end tick and read by the map drawing. Starts at the origin facing
/// +x; kept for the whole run.
struct MapView {
    glm::vec3 position{0.0f}; ///< world units
    float heading = 0.0f;     ///< radians about +z, 0 along +x
    float pitch = 0.0f;       ///< radians above the horizon
};

/// One front-end tick of the map camera: `right` turns it (a quarter turn a
/// second at full deflection, clockwise seen from above), `forward` moves
/// it along the new heading and the H and G keys raise and lower it, each at
/// 2500 units a second.
void moveMapView(MapView& view, const game::Actions& actions, const InputState& input);

} // namespace qz::app
