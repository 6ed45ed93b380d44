#include "app/game/MapView.h"

#include "app/game/MenuActions.h"
#include "base/Angles.h"
#include "game/world/player/PlayerState.h"
#include "sdl/SdlEvent.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr float kTurnRate = -kHalfPi;            ///< radians a second at right = 1
constexpr float kPitchRate = kHalfPi / 2.5f;     ///< radians a second per unit of lookY
constexpr float kSpeed = 2500.0f;                ///< units a second

float keyDown(const InputState& input, int32_t scancode) {
    return input.keys[size_t(scancode)] != 0 ? 1.0f : 0.0f;
}

} // namespace

void tickMapScreen(CameraPose& view, MenuScreen top, MenuScreen lastTop, const game::PlayerState& player,
                   const game::Actions& actions, const InputState& input) {
    if (top != screen::kMapView) return;
    if (lastTop != screen::kMapView)
        view = mapCameraPose({player.position.x, player.position.y}, player.position.z, player.yaw);
    moveMapView(view, actions, input);
}

void moveMapView(CameraPose& view, const game::Actions& actions, const InputState& input) {
    view.yaw += kTurnRate * actions.right * kTick;
    const float h = view.yaw;
    const float step = actions.forward * kSpeed * kTick;
    view.x += std::cos(h) * step;
    view.y += std::sin(h) * step;
    view.z += (keyDown(input, sdl::scancode::kH) - keyDown(input, sdl::scancode::kG)) * kSpeed * kTick;
    view.pitch = std::clamp(view.pitch + kPitchRate * actions.lookY * kTick, -kMapPitchLimit, kMapPitchLimit);
}

std::vector<MapIcon> mapIcons(const MapMesh* player, glm::vec3 position, float yaw, const MapMesh* bike,
                              const std::vector<glm::mat4>& bikes) {
    std::vector<MapIcon> icons;
    if (player) {
        const glm::mat4 at = glm::rotate(glm::translate(glm::mat4(1.0f), position), yaw, glm::vec3(0, 0, 1));
        icons.push_back({player, at, kPlayerIconColour});
    }
    if (bike)
        for (const glm::mat4& at : bikes) icons.push_back({bike, at, kBikeIconColour});
    return icons;
}

} // namespace qz::app
