#include "app/game/MapView.h"

#include "sdl/SdlEvent.h"

#include <cmath>

namespace qz::app {
namespace {

constexpr float kTick = 1.0f / 60.0f;
constexpr float kTurnRate = -1.5707964f; ///< radians a second at right = 1
constexpr float kSpeed = 2500.0f;        ///< units a second

float keyDown(const InputState& input, int32_t scancode) {
    return input.keys[size_t(scancode)] != 0 ? 1.0f : 0.0f;
}

} // namespace

void moveMapView(MapView& view, const game::Actions& actions, const InputState& input) {
    view.heading += kTurnRate * actions.right * kTick;
    const float h = view.heading;
    const float step = actions.forward * kSpeed * kTick;
    view.position.x += std::cos(h) * step;
    view.position.y += std::sin(h) * step;
    view.position.z += (keyDown(input, sdl::scancode::kH) - keyDown(input, sdl::scancode::kG)) * kSpeed * kTick;
}

} // namespace qz::app
