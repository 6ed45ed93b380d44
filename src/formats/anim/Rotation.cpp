#include "formats/anim/Rotation.h"

#include <algorithm>
#include <cmath>

namespace qz::anim {
namespace {

/// The angle of rotation vector `v`: its length, summed as (y² + x²) + z².
float rotationAngle(glm::vec3 v) {
    return std::sqrt((v.y * v.y + v.x * v.x) + v.z * v.z);
}

} // namespace

glm::mat3 rotationMatrix(glm::vec3 v) {
    const float theta = rotationAngle(v);
    if (theta < 1e-6f) return glm::mat3(1.0f);
    const float x = v.x / theta, y = v.y / theta, z = v.z / theta;
    const float c = std::cos(theta), s = std::sin(theta), u = 1.0f - c;
    return glm::mat3(glm::vec3(u * x * x + c, u * x * y + s * z, u * x * z - s * y),
                     glm::vec3(u * x * y - s * z, u * y * y + c, u * y * z + s * x),
                     glm::vec3(u * x * z + s * y, u * y * z - s * x, u * z * z + c));
}

glm::quat quatFromRotationVector(glm::vec3 v) {
    const float theta = rotationAngle(v);
    if (theta < 1e-8f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const float s = std::sin(theta / 2.0f), c = std::cos(theta / 2.0f);
    return glm::quat(c, v.x / theta * s, v.y / theta * s, v.z / theta * s);
}

glm::vec3 rotationVectorFromQuat(glm::quat q) {
    glm::vec3 axis(q.x, q.y, q.z);
    if (q.w < 0.0f) axis = -axis;
    const float w = std::fabs(q.w);
    const float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    if (s < 1e-7f) return 2.0f * axis;
    return axis / s * (2.0f * std::atan2(s, w));
}

} // namespace qz::anim
