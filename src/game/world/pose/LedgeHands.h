#pragma once

#include "formats/anim/Pose.h"
#include "game/anim/IkSetup.h"
#include "scene/model/Skeleton.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>

namespace qz::game {

/// Puts both hands (the setup's hand bones, each needing its hand chain) on
/// the ledge polyline `points` (world space, at least two), kept
/// `ledgeEndMargin` from either end when the ledge is long enough, by
/// solveTwoBoneIk with `weight` (clamped to 0..1; 0 only measures). Returns
/// each hand's distance from its ledge point before it is moved (0 for a
/// hand that was skipped).
std::array<float, 2> placeHandOnLedge(const scene::Skeleton& skeleton, anim::BonePose* pose, size_t poseCount,
                                      glm::mat4* matrices, size_t matrixCount, const glm::mat4& model, float weight,
                                      const glm::vec3* points, size_t pointCount, const IkSetup& setup);

} // namespace qz::game
