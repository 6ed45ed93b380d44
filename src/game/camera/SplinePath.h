#pragma once

#include "formats/level/CameraSpline.h"
#include "game/camera/Hermite.h"

#include <nlohmann/json_fwd.hpp>

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qz::game {

// Spline cameras fly the camera records of a level unit
// (formats::CameraSpline): origin = `position`, fov = `value76`, the path
// track = `mainSegments`, the target track = `secondSegments` (has-target:
// present), target-follows-path = `flag93`. Of a track: type = `mode` (2
// constant speed along the curve, 3 timed with per-key ease tables, other
// values timed), duration = `value72` seconds. Of a key: position =
// `start` (relative to the record's world origin), tangent = `end`,
// rotation = `rotation` (x, y, z, w; the camera looks along its +Z, its up
// is its -Y), time = `value` seconds, ease = `table`, at-player = `flag`.
// Of an event: argument = `bits`, a = `asFloat`, b = `extra`.

/// Where a spline follower's events go: chains and ends of the path, field
/// of view changes of the target.
class SplineEvents {
public:
    virtual ~SplineEvents() = default;
    /// A path event of kind 1 (chain to record `bits`) or 2 (end).
    virtual void pathEvent(const formats::SplineEvent& event) = 0;
    /// A target event of kind 1 (fov towards `asFloat` over `extra` s) or
    /// 2 (fov back to the record's over `asFloat` s).
    virtual void targetEvent(const formats::SplineEvent& event) = 0;
};

/// What one step of a follower needs.
struct SplineStep {
    float dt = 0.0f;               ///< seconds
    glm::vec3 playerPosition{0.0f};
    SplineEvents* events = nullptr;
};

/// One follower of a camera record's track.
struct SplinePathState {
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kHolding = 2;
    static constexpr int32_t kFinished = 3;

    const formats::SegmentTrack* track = nullptr;
    glm::vec3 origin{0.0f};          ///< the unit's offset + the record's origin
    int32_t state = kRunning;
    int32_t savedState = kRunning;   ///< resumed after a hold
    float holdTime = 0.0f;           ///< seconds left
    float time = 0.0f;               ///< seconds since the start
    float u = 0.0f;                  ///< 0 ... 1 within the segment, after easing
    uint64_t segment = 0;            ///< index of the segment's first key
    std::vector<float> segmentLengths; ///< type 2 only
    float totalLength = 0.0f;        ///< type 2
    float duration = 0.0f;           ///< seconds
    float timeScale = 1.0f;
    glm::vec3 position{0.0f};        ///< world space
    const std::vector<formats::SplineEvent>* events = nullptr; ///< of the key last entered
    uint64_t eventCursor = 0;        ///< events of that list already handled

    /// Starts following `track` (at least one key) from its first key.
    /// `duration` > 0 stretches the track to last that long.
    void reset(const formats::SegmentTrack& track, glm::vec3 origin, float duration, glm::vec3 playerPosition);

    /// One tick; false when a path event chained or ended the camera during
    /// the step (the follower must then not be used further this tick).
    bool advance(const SplineStep& step, bool isPath);

    /// Handles the current key's events from the cursor on: at most 64, up
    /// to the list's end or a hold. True when a path chain or end was
    /// handed to the events sink (the caller stops).
    bool handleEvents(const SplineStep& step, bool isPath);

    /// [state, savedState, holdTime, time, u, segment, position -
    /// unitOffset, eventCursor]: what a saved follower needs besides its
    /// track (the rest is rebuilt by fromJson).
    nlohmann::json toJson(glm::vec3 unitOffset) const;

    /// Resets the follower on `track` (at least one key) as reset(track,
    /// origin, stretch, playerPosition) does, then takes the fields of a
    /// toJson array: segment clamped to the last key, the events of that
    /// key, position = element 6 + unitOffset. The JSON library's errors for
    /// a malformed array; on a throw the follower is unchanged.
    void fromJson(const formats::SegmentTrack& track, glm::vec3 origin, float stretch, glm::vec3 playerPosition,
                  glm::vec3 unitOffset, const nlohmann::json& value);

private:
    glm::vec3 keyPosition(uint64_t k, glm::vec3 playerPosition) const;
    bool enterKey(const SplineStep& step, bool isPath, uint64_t k);
    bool finish(const SplineStep& step, bool isPath);
};

/// A running spline camera (the cameras' `splineCamera`).
struct SplineCamera {
    std::string unit;                          ///< the unit whose records are flown
    std::vector<formats::CameraSpline> records; ///< copied from the unit at creation
    glm::vec3 unitOffset{0.0f};                ///< the unit's offset at creation
    const formats::CameraSpline* record = nullptr; ///< into `records`
    int32_t mode = 0;       ///< the script's value; low 16 bits replaced by the record index on a chain
    SplinePathState path;
    SplinePathState target;
    bool hasTarget = false;
    bool ended = false;     ///< end at the next opportunity
    bool notified = false;  ///< the end-of-path script event was sent
    float held = 0.0f;      ///< seconds spent finished after the notification
    int32_t fovMode = 0;    ///< 0 the record's, 1 towards fovTarget, 2 back from fovFrom
    float fov = 50.0f;      ///< degrees
    float fovTarget = 0.0f;
    float fovFrom = 0.0f;
    float fovTime = 0.0f;
    float fovDuration = 0.0f;
};

} // namespace qz::game
