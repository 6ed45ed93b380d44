// Read-only answers of the runtime: the pose matrices of a script object and
// the help hint the scripts select.
#include "script/Runtime.h"

#include "formats/anim/BoneMatrices.h"
#include "transform/EulerMatrix.h"

#include <glm/gtc/matrix_transform.hpp>

namespace qz::script {
namespace {

/// The skinning matrices of `clip` on `skeleton` at `seconds`.
std::vector<glm::mat4> skinPose(const anim::Clip& clip, const scene::Skeleton& skeleton, bool loop, double seconds) {
    const anim::Pose pose = clip.sample(skeleton, loop, seconds);
    const std::vector<glm::mat4> bones = anim::boneMatrices(skeleton, pose.data(), pose.size());
    return anim::skinMatrices(skeleton, bones.data(), bones.size());
}

/// The object's own pose from its graph clip or its switch clips, if any.
std::optional<std::vector<glm::mat4>> clipPose(const Object& o) {
    if (o.graph) {
        const GraphState& g = *o.graph;
        if (!g.set || !g.set->skeleton || g.clip < 0 || size_t(g.clip) >= g.set->clips.size()) return std::nullopt;
        const anim::Clip& clip = g.set->clips[size_t(g.clip)];
        if (clip.frameCount == 0) return std::nullopt;
        return skinPose(clip, *g.set->skeleton, g.loop, g.clipTime);
    }
    if (!o.clips || !o.skeleton || o.state == 0) return std::nullopt;
    const size_t index = o.state == 1 ? 0 : 1;
    if (index >= o.clips->size() || (*o.clips)[index].frameCount == 0) return std::nullopt;
    return skinPose((*o.clips)[index], *o.skeleton, o.state == 2, o.t);
}

/// The object's body matrix, moved by its offset turned with its angles.
glm::mat4 bodyMatrix(const Object& object) {
    glm::mat4 w = object.motion;
    const glm::vec3& offset = object.offset;
    if (!(offset.x == 0.0f) || !(offset.y == 0.0f) || !(offset.z == 0.0f)) {
        const glm::vec3 moved = transform::eulerMatrix({object.angles.x, object.angles.y}, object.angles.z) * offset;
        w = glm::translate(glm::mat4(1.0f), moved) * w;
    }
    return w;
}

} // namespace

std::optional<std::vector<glm::mat4>> Runtime::objectBoneMatrices(const Object& object) const {
    const glm::mat4 w = bodyMatrix(object);
    const auto times = [&](std::vector<glm::mat4> ms) {
        for (glm::mat4& m : ms) m = w * m;
        return ms;
    };
    if (!object.records.empty()) return times(object.records);
    const bool identity = w == glm::mat4(1.0f);
    if (!animatedUids_.contains(object.uid) && !identity) return std::vector<glm::mat4>{w};
    std::optional<std::vector<glm::mat4>> pose = clipPose(object);
    if (identity) return pose;
    if (pose) return times(std::move(*pose));
    return std::vector<glm::mat4>{w};
}

std::optional<glm::mat4> Runtime::objectBoneMatrix(const Object& object, int32_t segment) const {
    const auto pick = [segment](const std::vector<glm::mat4>& list) {
        return list[segment < 0 ? list.size() - 1 : std::min(size_t(segment), list.size() - 1)];
    };
    if (object.records.empty()) {
        const std::optional<std::vector<glm::mat4>> bones = objectBoneMatrices(object);
        if (!bones || bones->empty()) return std::nullopt;
        return pick(*bones);
    }
    const glm::mat4 w = bodyMatrix(object);
    return w * pick(object.records);
}

std::string Runtime::currentHintName() const {
    for (const auto& [key, inst] : globalInstances_)
        for (const auto& [slot, text] : inst->strings)
            if (text.size() == 7 && text.starts_with("hint_")) return text;
    return {};
}

} // namespace qz::script
