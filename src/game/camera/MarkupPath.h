#pragma once

#include "collision/MarkupItem.h"
#include "game/camera/OrbitCamera.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace qz::game {

// The camera paths that markup items (ledges, poles, ladders, beams) carry:
// while the player is attached to such an item the orbit camera keeps an
// anchor on the path and turns towards it when left alone. A record's
// `mode` is its type, `firstPoints` the path points, `secondPoints` their
// tangents, `markupIds` the ids of type 3, `params` the turn rate (degrees
// per second), distance rate (units per second) and hold radius,
// `firstFlag` controls-distance, `secondFlag` hold-near and `pairs` the
// weight factors {type, value}.

/// Markup kind to the orbit profile ids its camera path applies to; built
/// once on first use.
const std::map<uint8_t, std::vector<int32_t>>& markupCameraProfiles();

/// (lengths of the segments before `segment` + `distance`) / total length
/// of the polyline; empty with fewer than two points or a total that is not
/// positive. Not clamped.
std::optional<float> progressAlong(std::span<const glm::vec3> points, int32_t segment, float distance);

/// The path point at t: the point itself for a one-point path; else the
/// cubic Hermite of the segment that t (clamped to 0 ... 1) falls in.
/// (0, 0, 0) for a path without points.
glm::vec3 evaluateCameraPath(const formats::MarkupCamera& camera, float t);

/// The t of the path point nearest to `focus`: the first best of 65 samples,
/// refined seven times with steps from 1/128 halving.
float nearestPathParameter(const formats::MarkupCamera& camera, glm::vec3 focus);

/// The path parameter of the player on `item` by the record's type.
float cameraPathParameter(const formats::MarkupItem& item, int32_t segment, float distance, glm::vec3 focus);

/// What the markup camera step gets of the orbit tick.
struct MarkupCameraInput {
    int32_t markupIndex = -1;  ///< climb markup in state climb, else the attached markup
    bool riding = false;
    int32_t profileId = -1;
    int32_t segment = 0;       ///< the player's segment on the item
    float distance = 0.0f;     ///< and distance along it
    glm::vec3 focus{0.0f};     ///< this tick's focus F
    float recentre = 0.0f;     ///< the recentre factor R
    bool lookInput = false;
    float dt = 0.0f;
    float averageSpeed = 0.0f;
};

/// What the step did.
struct MarkupCameraResult {
    const formats::MarkupCamera* record = nullptr; ///< the active record, null when inactive
    bool controlledDistance = false; ///< the orbit tick skips its distance approach
};

/// Step 11 of the orbit tick: activation, anchor and aim.
MarkupCameraResult markupCameraStep(OrbitCamera& orbit, float& yaw, float& pitch,
                                    std::span<const formats::MarkupItem> markups, const MarkupCameraInput& in);

/// The markup hold: the active record's hold-near is set and the camera
/// (before this tick's move) is within its hold radius of the anchor.
bool markupHold(const MarkupCameraResult& markup, const OrbitCamera& orbit, glm::vec3 cameraPosition);

} // namespace qz::game
