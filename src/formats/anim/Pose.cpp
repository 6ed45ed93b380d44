#include "formats/anim/Pose.h"

namespace qz::anim {

Pose restPose(const scene::Skeleton& skeleton) {
    Pose pose;
    restPoseInto(skeleton, pose);
    return pose;
}

void restPoseInto(const scene::Skeleton& skeleton, Pose& pose) {
    pose.resize(skeleton.bones.size());
    for (size_t i = 0; i < pose.size(); ++i) pose[i] = {glm::vec3(0.0f), glm::vec3(1.0f), skeleton.bones[i].offset};
}

} // namespace qz::anim
