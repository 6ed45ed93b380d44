#include "formats/anim/BoneMatrices.h"
#include "formats/anim/Clip.h"
#include "scene/model/Skeleton.h"

namespace qz::scene {

namespace {

constexpr size_t kRightHand = 55;
constexpr size_t kLeftHand = 80;

} // namespace

std::optional<glm::vec3> Skeleton::handsMidpoint(const anim::Clip& clip, double time) const {
    if (bones.size() <= kLeftHand) return std::nullopt;
    anim::Pose pose = clip.sample(*this, false, time);
    pose[0] = anim::BonePose{glm::vec3(0.0f), glm::vec3(1.0f), bones[0].offset};
    const std::vector<glm::mat4> m = anim::boneMatrices(*this, pose.data(), pose.size());
    return (glm::vec3(m[kRightHand][3]) + glm::vec3(m[kLeftHand][3])) * 0.5f;
}

} // namespace qz::scene
