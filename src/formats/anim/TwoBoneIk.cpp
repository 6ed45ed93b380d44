#include "formats/anim/TwoBoneIk.h"

#include "base/Angles.h"
#include "formats/anim/BoneMatrices.h"
#include "formats/anim/QuatFromAxes.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::anim {

namespace {

glm::vec3 at(const glm::mat4* m, size_t bone) { return glm::vec3(m[bone][3]); }

/// Any unit vector perpendicular to unit `v`, preferring the direction of `hint`.
glm::vec3 perpendicular(glm::vec3 v, glm::vec3 hint) {
    glm::vec3 p = hint - v * glm::dot(hint, v);
    if (glm::dot(p, p) < 1e-8f) p = glm::cross(v, std::abs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
    return glm::normalize(p);
}

/// The turn from direction `from` to direction `to` (both non-zero); the
/// identity when they agree within 0.999999, a half turn about an axis
/// perpendicular to `to` when they are opposite.
glm::quat arc(glm::vec3 from, glm::vec3 to) {
    const glm::vec3 a = glm::normalize(from), b = glm::normalize(to);
    const float d = glm::dot(a, b);
    if (d > 0.999999f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (d < -0.999999f) return glm::angleAxis(kPi, perpendicular(b, glm::vec3(0, 0, 1)));
    return glm::angleAxis(std::acos(std::clamp(d, -1.0f, 1.0f)), glm::normalize(glm::cross(a, b)));
}

int32_t parentOf(const scene::Skeleton& skeleton, size_t bone, size_t count) {
    const int32_t p = skeleton.bones[bone].parent;
    return p >= 0 && size_t(p) < bone && size_t(p) < count ? p : -1;
}

} // namespace

glm::quat rotationBetween(glm::vec3 a, glm::vec3 b) {
    const float d = glm::dot(a, b);
    if (d > 0.999999f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (d < -0.999999f) return glm::quat(std::cos(kHalfPi), 0.0f, 0.0f, 1.0f);
    const glm::vec3 axis = glm::normalize(glm::cross(a, b));
    const float half = 0.5f * std::acos(std::clamp(d, -1.0f, 1.0f));
    const float s = std::sin(half);
    return glm::quat(std::cos(half), axis.x * s, axis.y * s, axis.z * s);
}

void solveTwoBoneIk(const scene::Skeleton& skeleton, BonePose* pose, size_t poseCount, glm::mat4* matrices,
                    size_t matrixCount, size_t end, glm::vec3 target, float weight) {
    const size_t count = std::min({poseCount, matrixCount, skeleton.bones.size()});
    if (end >= count || !(weight > 0.0f)) return;
    const int32_t mid = parentOf(skeleton, end, count);
    if (mid < 0) return;
    const int32_t root = parentOf(skeleton, size_t(mid), count);
    if (root < 0) return;
    const glm::vec3 r = at(matrices, size_t(root)), m = at(matrices, size_t(mid)), e = at(matrices, end);
    const float upper = glm::length(m - r), lower = glm::length(e - m);
    if (upper < 0.001f || lower < 0.001f) return;
    const float w = std::min(1.0f, weight);
    const glm::vec3 goal = target * w + e * (1.0f - w);
    const float distance = glm::length(goal - r);
    if (distance < 1e-4f) return;
    const glm::quat endRotation = quatFromAxes(matrices[end]);

    const glm::vec3 upperDir = (m - r) / upper, lowerDir = (e - m) / lower;
    glm::vec3 axis = glm::cross(upperDir, lowerDir);
    if (glm::dot(axis, axis) < 1e-8f)
        axis = glm::cross(upperDir, perpendicular(upperDir, glm::vec3(matrices[size_t(mid)][1])));
    axis = glm::normalize(axis);
    const float reach = std::min(0.999f * (upper + lower), std::max(std::abs(upper - lower) + 0.001f, distance));
    const float cosWanted = (upper * upper + lower * lower - reach * reach) / (2.0f * upper * lower);
    const float wanted = std::acos(std::clamp(cosWanted, -1.0f, 1.0f));
    const float current = std::acos(std::clamp(glm::dot(-upperDir, lowerDir), -1.0f, 1.0f));
    // Turning the lower bone about upper x lower by +a bends the joint by a.
    rotateBone(skeleton, pose, poseCount, matrices, matrixCount, size_t(mid), glm::angleAxis(current - wanted, axis));

    const glm::vec3 reached = at(matrices, end) - r;
    if (glm::dot(reached, reached) > 1e-12f)
        rotateBone(skeleton, pose, poseCount, matrices, matrixCount, size_t(root), arc(reached, goal - r));
    const glm::quat now = quatFromAxes(matrices[end]);
    rotateBone(skeleton, pose, poseCount, matrices, matrixCount, end, glm::normalize(endRotation * glm::inverse(now)));
}

} // namespace qz::anim
