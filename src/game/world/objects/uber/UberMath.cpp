// The two formulas of uber joints that need no World: the pull rate of a
// grapple or a push, and a joint's matrix.

#include "game/world/objects/uber/UberMath.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kMostForce = 142.22504f;
constexpr float kForcePerMass = 0.7585335f;
constexpr float kHelperShare = 0.125f;
constexpr float kSpeedPerStrength = 2054.3616f;
constexpr float kMostSpeed = 23.704172f;

} // namespace

std::pair<float, float> grapplePullRate(float mass, float strength, float resistance) {
    if (!(mass > 0.0f)) return {0.0f, 0.0f};
    const float most = std::min(kMostForce, kForcePerMass * mass) * strength;
    if (resistance >= most) return {0.0f, 0.0f};
    const float g = kHelperShare * mass;
    const float speed = std::min(kSpeedPerStrength * strength / g, kMostSpeed * strength);
    const float force = strength * std::min(kMostForce, kForcePerMass * g) * mass / (mass + g) * (most - resistance) / most;
    return {speed, force};
}

glm::mat4 uberJointMatrix(const UberJointState& joint) {
    if (!joint.hinge) return glm::translate(glm::mat4(1.0f), joint.axis * joint.amount);
    const float half = joint.amount * 0.5f;
    const glm::vec3 v = joint.axis * std::sin(half);
    const glm::quat q(std::cos(half), v.x, v.y, v.z);
    return glm::translate(glm::mat4(1.0f), joint.pivot) * glm::mat4_cast(q) * glm::translate(glm::mat4(1.0f), -joint.pivot);
}

} // namespace qz::game
