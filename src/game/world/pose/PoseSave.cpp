// The pose's share of the world's runtime state: the hair points, the clip
// layers, the aim clock and the bone matrices.

#include "game/world/pose/PlayerPose.h"

#include "game/anim/AnimLibrary.h"
#include "game/camera/JsonValues.h"

#include <cstddef>
#include <utility>

namespace qz::game {
namespace {

using nlohmann::json;

constexpr size_t kMatrixFloats = 16;

/// The library's name of `clip`; null for no clip or one it does not hold.
json clipName(const AnimLibrary* library, const anim::Clip* clip) {
    if (!clip || !library) return nullptr;
    for (const auto& [name, held] : library->clips)
        if (&held == clip) return name;
    return nullptr;
}

json layerJson(const AnimLibrary* library, const anim::BlendQueue::Entry& l) {
    return json::array({clipName(library, l.clip), l.time, double(l.speed), double(l.fadeIn), double(l.elapsed),
                        l.loop, l.additive, clipName(library, l.next), double(l.nextWeight), l.mirror});
}

} // namespace

void PlayerPose::save(json& runtime, const AnimLibrary* anims) const {
    json points = json::array();
    for (const std::vector<glm::vec3>* list : {&hair_.positions, &hair_.previousPositions, &hair_.previousTargets})
        for (glm::vec3 p : *list) points.push_back(vec3ToJson(p));
    runtime["hair"] = std::move(points);
    json layers = json::array();
    for (const anim::BlendQueue::Entry& l : playerAnim_.entries) layers.push_back(layerJson(anims, l));
    runtime["anim"] = std::move(layers);
    runtime["aimTime"] = aimTime_;
    json bones = json::array();
    for (const glm::mat4& m : playerBones_)
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) bones.push_back(double(m[c][row]));
    runtime["bones"] = std::move(bones);
}

void PlayerPose::restore(PoseRestore s) {
    if (s.hair.size() == 3 * hair_.points()) {
        const auto third = std::ptrdiff_t(hair_.points());
        hair_.positions.assign(s.hair.begin(), s.hair.begin() + third);
        hair_.previousPositions.assign(s.hair.begin() + third, s.hair.begin() + 2 * third);
        hair_.previousTargets.assign(s.hair.begin() + 2 * third, s.hair.end());
    }
    if (!playerBones_.empty() && s.bones.size() == kMatrixFloats * playerBones_.size())
        for (size_t m = 0; m < playerBones_.size(); ++m)
            for (int c = 0; c < 4; ++c)
                for (int row = 0; row < 4; ++row) playerBones_[m][c][row] = s.bones[kMatrixFloats * m + 4 * c + row];
    previousPlayerBones_ = playerBones_;
    playerAnim_.entries = std::move(s.layers);
    aimTime_ = s.aimTime;
}

} // namespace qz::game
