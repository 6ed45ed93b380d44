#pragma once

#include "formats/anim/Pose.h"
#include "scene/model/Skeleton.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <vector>

namespace qz::anim {

/// One bone's local matrix: the columns of its pose rotation's matrix
/// (rotationMatrix) scaled by its pose scale, and its translation.
glm::mat4 localBoneMatrix(const BonePose& pose);

/// Model-space matrices of the skeleton's bones for `count` bone poses at
/// `pose`: one per skeleton bone. Bone i's local matrix has the columns of its
/// rotation matrix scaled by its pose scale and its translation; its model
/// matrix is the parent's model matrix times the local one (the local one for
/// a root). Bones at or beyond `count` keep the identity. A parent index at or
/// above the bone's own reads that entry as it stands (the identity); one
/// beyond the bone count is not followed (the bone is treated as a root).
std::vector<glm::mat4> boneMatrices(const scene::Skeleton& skeleton, const BonePose* pose,
                                    size_t count);

/// Recomputes in place the model-space matrices of the bones from `first`
/// while the index is below `matrixCount`, `poseCount` and the bone count,
/// exactly as boneMatrices does, reading each parent's matrix from `matrices`
/// as it stands (already updated when the parent lies at or after `first`).
/// A parent index at or beyond `matrixCount` or the bone count is not
/// followed.
void updateBoneMatrices(const scene::Skeleton& skeleton, const BonePose* pose, size_t poseCount,
                        glm::mat4* matrices, size_t matrixCount, size_t first);

/// Model-space rest positions, one per bone: the parent's position (the
/// origin for a root) plus the bone's offset, in world units. Parents follow
/// the same rules as in boneMatrices.
std::vector<glm::vec3> restPositions(const scene::Skeleton& skeleton);

/// Skinning matrices for `count` bone matrices at `bones`: `count` entries,
/// entry i the bone matrix times the translation by minus bone i's rest
/// position, for i below the bone count; entries beyond it are zero matrices.
std::vector<glm::mat4> skinMatrices(const scene::Skeleton& skeleton, const glm::mat4* bones,
                                    size_t count);

/// The same from the skeleton's rest positions (restPositions) computed once
/// by the caller: entry i for i below the number of positions, zero beyond.
void skinMatrices(const glm::vec3* rest, size_t restCount, const glm::mat4* bones, size_t count,
                  std::vector<glm::mat4>& skin);

/// Applies the model-space rotation `q` to bone `bone` (used by inverse
/// kinematics): the rotation is brought into the parent's frame (the parent's
/// rotation taken from its model matrix by quatFromAxes) and applied before
/// the bone's own pose rotation; then the matrices from that bone on are
/// updated (updateBoneMatrices). Nothing happens unless `bone` is below
/// `poseCount`, `matrixCount` and the bone count.
void rotateBone(const scene::Skeleton& skeleton, BonePose* pose, size_t poseCount,
                glm::mat4* matrices, size_t matrixCount, size_t bone, const glm::quat& q);

} // namespace qz::anim
