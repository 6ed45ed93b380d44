// Ragdoll descriptions: every section file either is refused with
// FormatError or gives a description whose bones are in order, and a scene
// builds, steps and poses that ragdoll whatever its numbers are.
#include "Check.h"
#include "physics/Ragdolls.h"
#include "physics/Scene.h"
#include "physics/model/Ragdoll.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

#define require(holds) qz::fuzz::checkThat(holds, #holds)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::physics::RagdollDesc> desc;
    try {
        desc = qz::physics::loadRagdoll(qz::vrx::parseDrm(std::vector<uint8_t>(data, data + size)));
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    if (!desc) return 0;
    require(!desc->bones.empty() && desc->bones.size() <= 24);
    for (size_t i = 0; i < desc->bones.size(); ++i) {
        const qz::physics::RagdollBone& bone = desc->bones[i];
        require(bone.parent < int32_t(i));
        require(!(bone.jointFriction < 0.01f));
    }

    // A skeleton of 40 joints along a line (bone numbers past it stand at
    // the origin), every ragdoll bone at rest where the file puts it.
    std::vector<glm::vec3> joints(40);
    for (size_t j = 0; j < joints.size(); ++j) joints[j] = glm::vec3(0.0f, 0.0f, 5.0f * float(j));
    const std::vector<glm::mat4> matrices(desc->bones.size(), glm::mat4(1.0f));
    qz::physics::RagdollRequest request;
    request.key = 3;
    request.desc = &*desc;
    request.jointPositions = joints.data();
    request.jointCount = joints.size();
    request.boneMatrices = matrices.data();
    request.boneMatrixCount = matrices.size();
    request.impulse = glm::vec3(100.0f, 0.0f, 0.0f);
    qz::physics::Scene scene;
    scene.syncRagdolls({&request, 1});
    for (int i = 0; i < 3; ++i) scene.step(1.0f / 60.0f);
    const std::optional<qz::physics::RagdollPose> pose = scene.ragdollPose(3);
    require(pose.has_value() && pose->bones.size() == desc->bones.size());
    return 0;
}
