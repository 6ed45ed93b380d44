#include "formats/anim/BoneMatrices.h"

#include "formats/anim/BoneProduct.h"
#include "formats/anim/QuatFromAxes.h"
#include "formats/anim/Rotation.h"

#include <algorithm>
#include <cstddef>

namespace qz::anim {
namespace {

/// True when the bone's parent is to be followed: not a root and below `limit`.
bool hasParent(const scene::Bone& bone, size_t limit) {
    return bone.parent >= 0 && size_t(bone.parent) < limit;
}

} // namespace

glm::mat4 localBoneMatrix(const BonePose& p) {
    const glm::mat3 r = rotationMatrix(p.rotation);
    return glm::mat4(glm::vec4(r[0] * p.scale.x, 0.0f), glm::vec4(r[1] * p.scale.y, 0.0f),
                     glm::vec4(r[2] * p.scale.z, 0.0f), glm::vec4(p.translation, 1.0f));
}

std::vector<glm::mat4> boneMatrices(const scene::Skeleton& skeleton, const BonePose* pose,
                                    size_t count) {
    std::vector<glm::mat4> matrices(skeleton.bones.size(), glm::mat4(1.0f));
    updateBoneMatrices(skeleton, pose, count, matrices.data(), matrices.size(), 0);
    return matrices;
}

void updateBoneMatrices(const scene::Skeleton& skeleton, const BonePose* pose, size_t poseCount,
                        glm::mat4* matrices, size_t matrixCount, size_t first) {
    const size_t parents = std::min(matrixCount, skeleton.bones.size());
    const size_t end = std::min(parents, poseCount);
    for (size_t i = first; i < end; ++i) {
        const scene::Bone& bone = skeleton.bones[i];
        const glm::mat4 local = localBoneMatrix(pose[i]);
        if (hasParent(bone, parents))
            placeUnder(matrices[bone.parent], local, matrices[i]);
        else
            matrices[i] = local;
    }
}

std::vector<glm::vec3> restPositions(const scene::Skeleton& skeleton) {
    std::vector<glm::vec3> positions(skeleton.bones.size(), glm::vec3(0.0f));
    for (size_t i = 0; i < positions.size(); ++i) {
        const scene::Bone& bone = skeleton.bones[i];
        const glm::vec3 base = hasParent(bone, positions.size()) ? positions[bone.parent] : glm::vec3(0.0f);
        positions[i] = base + bone.offset;
    }
    return positions;
}

std::vector<glm::mat4> skinMatrices(const scene::Skeleton& skeleton, const glm::mat4* bones,
                                    size_t count) {
    const std::vector<glm::vec3> rest = restPositions(skeleton);
    std::vector<glm::mat4> skin;
    skinMatrices(rest.data(), rest.size(), bones, count, skin);
    return skin;
}

void skinMatrices(const glm::vec3* rest, size_t restCount, const glm::mat4* bones, size_t count,
                  std::vector<glm::mat4>& skin) {
    // Each entry is written once: the skin matrix, or zero past the rest positions.
    skin.resize(count);
    const size_t n = std::min(count, restCount);
    for (size_t i = 0; i < n; ++i) {
        const glm::mat4& b = bones[i];
        const glm::vec3 p = rest[i];
        skin[i] = b;
        skin[i][3] = ((-p.x * b[0] + -p.y * b[1]) + -p.z * b[2]) + b[3];
    }
    std::fill(skin.begin() + std::ptrdiff_t(n), skin.end(), glm::mat4(0.0f));
}

void rotateBone(const scene::Skeleton& skeleton, BonePose* pose, size_t poseCount,
                glm::mat4* matrices, size_t matrixCount, size_t bone, const glm::quat& q) {
    if (bone >= poseCount || bone >= matrixCount || bone >= skeleton.bones.size()) return;
    const scene::Bone& b = skeleton.bones[bone];
    const glm::quat parent = hasParent(b, std::min(matrixCount, skeleton.bones.size()))
                                 ? quatFromAxes(matrices[b.parent])
                                 : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::quat local = quatFromRotationVector(pose[bone].rotation);
    const glm::quat rotated = glm::normalize(glm::inverse(parent) * q * parent * local);
    pose[bone].rotation = rotationVectorFromQuat(rotated);
    updateBoneMatrices(skeleton, pose, poseCount, matrices, matrixCount, bone);
}

} // namespace qz::anim
