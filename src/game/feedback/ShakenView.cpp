#include "game/feedback/ShakenView.h"

#include "base/Angles.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>

namespace qz::game {
namespace {

enum Value : std::size_t { kRight, kDown, kForward, kPitch, kYaw, kRoll, kFov };

constexpr float kMinFov = 0.1f;         ///< radians
constexpr float kMaxFov = 3.0415928f;   ///< radians
constexpr float kTargetDistance = 1000.0f;

} // namespace

ShakeValues blendShakes(const ShakeValues& previous, const ShakeValues& current, float a) {
    ShakeValues out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = previous[i] * (1.0f - a) + current[i] * a;
    return out;
}

ShakenView applyCameraShake(const ShakeValues& v, ShakenView view) {
    if (std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; })) return view;
    const glm::vec3 f = glm::normalize(view.target - view.eye);
    const glm::vec3 r = glm::normalize(glm::cross(f, view.up));
    const glm::vec3 d = glm::cross(f, r);
    const glm::vec3 eye = view.eye + r * v[kRight] + d * v[kDown] + f * v[kForward];
    const glm::mat4 m = glm::rotate(glm::mat4(1.0f), v[kRoll], f) * glm::rotate(glm::mat4(1.0f), v[kYaw], d) *
                        glm::rotate(glm::mat4(1.0f), v[kPitch], r);
    view.eye = eye;
    view.target = eye + kTargetDistance * glm::vec3(m * glm::vec4(f, 0.0f));
    view.up = glm::vec3(m * glm::vec4(-d, 0.0f));
    view.fov = std::clamp(view.fov * CameraShaker::kAngleScale + v[kFov], kMinFov, kMaxFov) * kRadToDeg;
    return view;
}

} // namespace qz::game
