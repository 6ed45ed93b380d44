// The script objects the physics step moves, with the transforms they are
// drawn at.

#include "game/world/objects/bodies/BodySteps.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace qz::game {

std::map<int, std::vector<glm::mat4>> dynamicObjects(const DynamicObjectsView& view) {
    const script::Runtime& script = view.uberView.script;
    const UberObjects& objects = view.uber;
    std::map<int, std::vector<glm::mat4>> out;
    for (const script::Object& o : script.objects()) {
        const int uid = o.uid;
        const glm::mat4 p = o.placementMatrix();
        const auto state = objects.states().find(uid);
        const auto data = objects.blocks().find(uid);
        const bool uber = state != objects.states().end() && data != objects.blocks().end() && data->second;
        if (uber) {
            const UberState& s = state->second;
            const bool detached = std::any_of(s.sections.begin(), s.sections.end(), [](const UberSectionState& r) { return r.detached; });
            if (!o.loose && s.joints.empty() && s.joints3.empty() && !detached) continue;
            std::vector<glm::mat4>& list = out[uid];
            for (size_t i = 0; i < s.sections.size(); ++i)
                list.push_back(p *
                               objects.uberSectionTransform(uid, int(i), nullptr, view.uberView).value_or(glm::mat4(1.0f)));
            continue;
        }
        const std::vector<JointIndex>& hinges = view.joints.sceneHinges();
        const bool hinged = std::any_of(hinges.begin(), hinges.end(), [&](const JointIndex& j) { return j.uid == uid && j.joint >= 0; });
        if (!o.loose && !hinged) continue;
        out[uid] = {glm::translate(glm::mat4(1.0f), o.offset) * p * o.motion};
    }
    // The pieces of broken breakables, where the scene holds them.
    for (const auto& [uid, instance] : view.breakables.instances()) {
        const auto state = view.breakables.states().find(uid);
        if (state == view.breakables.states().end() || state->second.phase != BreakablePhase::Broken) continue;
        std::vector<glm::mat4> pieces;
        for (size_t i = 0; i < instance.data->pieces.size(); ++i)
            pieces.push_back(view.uberView.physics.bodyMatrix(int(~(uint32_t(uid) * 64u + uint32_t(i))))
                                 .value_or(instance.transform));
        out[uid] = std::move(pieces);
    }
    return out;
}

} // namespace qz::game
