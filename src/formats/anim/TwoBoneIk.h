#pragma once

#include "formats/anim/Pose.h"
#include "scene/model/Skeleton.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>

namespace qz::anim {

/// The shortest arc from unit `a` to unit `b`: the identity when a·b >
/// 0.999999; a half turn about Z when a·b < −0.999999; otherwise the turn
/// about normalize(a × b) by acos(a·b).
glm::quat rotationBetween(glm::vec3 a, glm::vec3 b);

/// Moves end bone `end` toward the model-space `target` by bending its
/// parent (the mid joint, about the limb's bend axis, to the angle the law
/// of cosines gives for the reachable distance) and turning its grandparent
/// (the root) onto the goal; the end bone keeps the model-space orientation
/// it had. The goal is target · w + end position · (1 − w), w = min(1,
/// weight). Nothing without a parent and grandparent, for weight ≤ 0, for
/// a bone shorter than 0.001 or a goal within 1e-4 of the root. A straight
/// limb bends about the axis across it and the mid bone's own y axis (for a
/// leg whose knee bends along −y, the knee's hinge).
/// Pose and matrices are updated in place (rotateBone).
void solveTwoBoneIk(const scene::Skeleton& skeleton, BonePose* pose, size_t poseCount, glm::mat4* matrices,
                    size_t matrixCount, size_t end, glm::vec3 target, float weight);

} // namespace qz::anim
