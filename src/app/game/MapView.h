#pragma once

#include "app/frame/LevelMap.h"
#include "app/menu/MenuIds.h"
#include "input/Actions.h"
#include "input/InputState.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace qz::game {
struct PlayerState;
}

namespace qz::app {

/// The level map screen's camera (menu screen 12): position in world units,
/// yaw (the view's heading about +z, 0 along +x) and pitch above the
/// horizon, radians. Set by mapCameraPose when the screen opens and on
/// RecentreMap, moved by the front-end ticks, read by the map drawing.
struct CameraPose {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
};

/// The steepest the map camera looks up or down: 85 degrees, short of the
/// vertical where the view's up direction would fold.
inline constexpr float kMapPitchLimit = 1.4835298f;

/// One front-end tick of the map camera: `right` turns it (a quarter turn a
/// second at full deflection, clockwise seen from above), `forward` moves
/// it along the new heading and the H and G keys raise and lower it, each at
/// 2500 units a second; `lookY` (the look stick, 2.5 at full deflection)
/// tilts it a quarter turn a second at full deflection, up for positive
/// values, within kMapPitchLimit either way.
void moveMapView(CameraPose& view, const game::Actions& actions, const InputState& input);

/// One front-end tick of the map screen with `top` the top screen now and
/// `lastTop` the one of the previous front-end tick: on the tick the map
/// screen comes to the top, the view starts at mapCameraPose of the
/// player's position, height and heading; from then on, while it stays on
/// top, each tick moves it (moveMapView).
void tickMapScreen(CameraPose& view, MenuScreen top, MenuScreen lastTop, const game::PlayerState& player,
                   const game::Actions& actions, const InputState& input);

/// Flat colours (0..1) of the map's icons: the player's and the motorcycles'.
inline constexpr glm::vec3 kPlayerIconColour{1.0f, 0.85f, 0.2f};
inline constexpr glm::vec3 kBikeIconColour{0.3f, 0.75f, 1.0f};

/// The level map's icons: the player's model at `position` turned by `yaw`
/// (radians about +z), then the motorcycle's model at each of the `bikes`'
/// model matrices; none for a model that is null.
std::vector<MapIcon> mapIcons(const MapMesh* player, glm::vec3 position, float yaw, const MapMesh* bike,
                              const std::vector<glm::mat4>& bikes);

} // namespace qz::app
