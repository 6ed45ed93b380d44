#include "game/world/pose/PoseLayers.h"

#include "base/Angles.h"
#include "formats/anim/Rotation.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {

namespace {

/// The quaternion of a rotation vector, through its rotation matrix.
glm::quat quatOf(glm::vec3 rotation) { return glm::quat_cast(anim::rotationMatrix(rotation)); }

} // namespace

glm::vec3 axisTimesAngle(glm::quat q) {
    const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(len > 0.0f)) return glm::vec3(0.0f);
    q = glm::quat(q.w / len, q.x / len, q.y / len, q.z / len);
    const glm::vec3 v(q.x, q.y, q.z);
    float angle;
    if (std::abs(q.w) > 0.87758255f) {
        angle = 2.0f * std::asin(std::min(1.0f, glm::length(v)));
        if (q.w < 0.0f) angle = 2.0f * kPi - angle;
    } else {
        angle = 2.0f * std::acos(q.w);
    }
    const float s2 = 1.0f - q.w * q.w;
    const glm::vec3 axis = s2 > 0.0f ? v / std::sqrt(s2) : glm::vec3(0.0f, 0.0f, 1.0f);
    return axis * angle;
}

void addClipDelta(const scene::Skeleton& skeleton, anim::Pose& pose, const anim::Clip& clip, double t) {
    const anim::Pose first = clip.sample(skeleton, false, 0.0);
    const anim::Pose now = clip.sample(skeleton, false, t);
    const size_t n = std::min({pose.size(), first.size(), now.size()});
    for (size_t i = 0; i < n; ++i) {
        const glm::quat q = quatOf(pose[i].rotation) * glm::inverse(quatOf(first[i].rotation)) * quatOf(now[i].rotation);
        pose[i].rotation = axisTimesAngle(q);
        pose[i].translation += now[i].translation - first[i].translation;
    }
}

std::vector<bool> upperBodyMask(const scene::Skeleton& skeleton) {
    const size_t n = skeleton.bones.size();
    std::vector<bool> mask(n, false);
    if (n > 14) mask[14] = true;
    if (n > 15)
        for (size_t i = 15; i < n; ++i) {
            const int32_t p = skeleton.bones[i].parent;
            mask[i] = p >= 0 && size_t(p) < i && mask[size_t(p)];
        }
    return mask;
}

} // namespace qz::game
