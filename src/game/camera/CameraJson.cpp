// The saved forms of the camera records: the orbit camera's profiles and
// the spline camera's followers.

#include "game/camera/CameraProfile.h"
#include "game/camera/JsonValues.h"
#include "game/camera/SplinePath.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qz::game {

using nlohmann::json;

json CameraProfile::toJson() const {
    return json::array({vec3ToJson(focusOffset), vec3ToJson({lagLateral, lagForward, lagVertical}), double(yawRange),
                        double(pitchMin), double(pitchMax)});
}

CameraProfile CameraProfile::fromJson(const json& value) {
    CameraProfile p;
    p.focusOffset = jsonVec3(value.at(0));
    const glm::vec3 lags = jsonVec3(value.at(1));
    p.lagLateral = lags.x;
    p.lagForward = lags.y;
    p.lagVertical = lags.z;
    p.yawRange = jsonFloat(value.at(2));
    p.pitchMin = jsonFloat(value.at(3));
    p.pitchMax = jsonFloat(value.at(4));
    return p;
}

json SplinePathState::toJson(glm::vec3 unitOffset) const {
    return json::array({state, savedState, double(holdTime), double(time), double(u), segment,
                        vec3ToJson(position - unitOffset), eventCursor});
}

void SplinePathState::fromJson(const formats::SegmentTrack& t, glm::vec3 o, float stretch, glm::vec3 playerPosition,
                               glm::vec3 unitOffset, const json& value) {
    SplinePathState s;
    s.reset(t, o, stretch, playerPosition);
    s.state = jsonInt32(value.at(0));
    s.savedState = jsonInt32(value.at(1));
    s.holdTime = jsonFloat(value.at(2));
    s.time = jsonFloat(value.at(3));
    s.u = jsonFloat(value.at(4));
    const uint64_t last = t.segments.empty() ? 0 : uint64_t(t.segments.size() - 1);
    s.segment = std::min(jsonUint64(value.at(5)), last);
    if (!t.segments.empty()) s.events = &t.segments[size_t(s.segment)].events;
    s.position = jsonVec3(value.at(6)) + unitOffset;
    s.eventCursor = jsonUint64(value.at(7));
    *this = std::move(s);
}

} // namespace qz::game
