#include "formats/anim/QuatFromAxes.h"

#include <cmath>

namespace qz::anim {
namespace {

bool finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

constexpr glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

} // namespace

glm::quat quatFromAxes(const glm::mat4& m) {
    // r[c][r]: column c, row r of the rotation matrix.
    glm::vec3 r[3];
    for (int c = 0; c < 3; ++c) {
        const glm::vec3 v(m[c]);
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (!(length > 0.0f)) return kIdentity; // a zero column has no direction
        r[c] = v / length;
    }
    const float trace = r[0][0] + r[1][1] + r[2][2];
    glm::quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f; // 4 w
        q = glm::quat(0.25f * s, (r[1][2] - r[2][1]) / s, (r[2][0] - r[0][2]) / s,
                      (r[0][1] - r[1][0]) / s);
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2.0f; // 4 x
        q = glm::quat((r[1][2] - r[2][1]) / s, 0.25f * s, (r[1][0] + r[0][1]) / s,
                      (r[2][0] + r[0][2]) / s);
    } else if (r[1][1] > r[2][2]) {
        const float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2.0f; // 4 y
        q = glm::quat((r[2][0] - r[0][2]) / s, (r[1][0] + r[0][1]) / s, 0.25f * s,
                      (r[2][1] + r[1][2]) / s);
    } else {
        const float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2.0f; // 4 z
        q = glm::quat((r[0][1] - r[1][0]) / s, (r[2][0] + r[0][2]) / s, (r[2][1] + r[1][2]) / s,
                      0.25f * s);
    }
    return finite(q) ? q : kIdentity;
}

} // namespace qz::anim
