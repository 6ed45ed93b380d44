#include "formats/anim/Pose.h"

namespace qz::anim {

Pose restPose(const scene::Skeleton& skeleton) {
    Pose pose(skeleton.bones.size());
    for (size_t i = 0; i < pose.size(); ++i) pose[i].translation = skeleton.bones[i].offset;
    return pose;
}

} // namespace qz::anim
