// The script objects the physics step moves, with the transforms they are
// drawn at.

#include "game/world/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace qz::game {

std::map<int, std::vector<glm::mat4>> World::dynamicObjects() const {
    std::map<int, std::vector<glm::mat4>> out;
    for (const script::Object& o : script.objects()) {
        const int uid = o.uid;
        const glm::mat4 p = o.placementMatrix();
        const auto state = uberStates_.find(uid);
        const auto data = uberData_.find(uid);
        const bool uber = state != uberStates_.end() && data != uberData_.end() && data->second;
        if (uber) {
            const UberState& s = state->second;
            const bool detached = std::any_of(s.sections.begin(), s.sections.end(), [](const UberSectionState& r) { return r.detached; });
            if (!o.loose && s.joints.empty() && s.joints3.empty() && !detached) continue;
            std::vector<glm::mat4>& list = out[uid];
            for (size_t i = 0; i < s.sections.size(); ++i)
                list.push_back(p * uberSectionTransform(uid, int(i), nullptr).value_or(glm::mat4(1.0f)));
            continue;
        }
        const bool hinged = std::any_of(joints.begin(), joints.end(), [&](const JointIndex& j) { return j.uid == uid && j.joint >= 0; });
        if (!o.loose && !hinged) continue;
        out[uid] = {glm::translate(glm::mat4(1.0f), o.offset) * p * o.motion};
    }
    return out;
}

} // namespace qz::game
