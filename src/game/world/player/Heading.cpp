#include "game/world/player/Heading.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::game {

float wrapAngle(float angle) {
    const float pi = glm::pi<float>();
    float r = std::fmod(angle + pi, 2.0f * pi);
    if (r < 0.0f) r += 2.0f * pi;
    return r - pi;
}

glm::vec3 rotateByYaw(float yaw, glm::vec3 local) {
    const float a = yaw + glm::half_pi<float>();
    const float c = std::cos(a);
    const float s = std::sin(a);
    return {c * local.x - s * local.y, s * local.x + c * local.y, local.z};
}

glm::vec3 headingVector(float angle) { return {std::cos(angle), std::sin(angle), 0.0f}; }

float turnToward(float current, float target, float maxStep) {
    const float d = std::clamp(wrapAngle(target - current), -maxStep, maxStep);
    return wrapAngle(current + d);
}

bool isSprintClip(std::string_view clip) {
    return clip == "swim_surface_sprint_forward" || clip == "swim_submerged_sprint";
}

bool isExhaustedClip(std::string_view clip) {
    return clip == "swim_surface_exhausted" || clip == "swim_submerged_exhausted";
}

bool isDetachJumpClip(std::string_view clip) {
    static constexpr std::array<std::string_view, 8> kClips = {
        "ledgeb_jump_back",      "ladder_jump_left",       "ledgeb_jump_right",      "ladder_jump_right",
        "Wall_Hug_jump_left",    "Wall_Hug_Jump_Forward",  "Wall_hug_Jump_Up_Twist", "ledgeb_jump_right_from_antic"};
    return std::find(kClips.begin(), kClips.end(), clip) != kClips.end();
}

} // namespace qz::game
