#pragma once

#include "formats/level/CameraSpline.h"
#include "script/Object.h"
#include "script/vm/Program.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>

namespace qz::script {

/// Whether `point` lies inside the trigger placed at `centre`, turned by
/// `angles`: a box includes its faces, a sphere excludes its surface; planes
/// and other shapes contain nothing.
bool triggerContains(const TriggerShape& shape, glm::vec3 centre, glm::vec3 angles, glm::vec3 point);

/// Whether the segment from `from` to `to` crosses a plane trigger (its local
/// x-z plane, front at local y > 0) within its half width and half height.
bool triggerCrossed(const TriggerShape& shape, glm::vec3 centre, glm::vec3 angles, glm::vec3 from, glm::vec3 to);

/// triggerContains for trigger object `trigger` (its shape, position and
/// angles), through its kept frame.
bool triggerContains(Object& trigger, glm::vec3 point);
/// triggerCrossed for trigger object `trigger`, through its kept frame.
bool triggerCrossed(Object& trigger, glm::vec3 from, glm::vec3 to);
/// The world-to-local rotation of `angles`, from `frame` when it was made
/// from the same angles (bit for bit), else made and kept there.
const glm::mat3& localFrame(TriggerFrame& frame, glm::vec3 angles);

/// A key-frame track at `time` (frames, clamped to [0, duration]): a position
/// (Bezier when bit 3 of the track's kind is set, else Hermite; the fourth
/// component carries no meaning) or, with `rotation`, a quaternion x, y, z, w.
glm::vec4 samplePathTrack(const formats::SplineTrack& track, bool rotation, float time);

/// The length of a path in frames: the duration of its position track when
/// present, else of its rotation track, else 0.
float pathLength(const PathState& path);

/// The slot of the instance's first member whose type class is named
/// "modifiable", along its class chain.
std::optional<uint16_t> modifiableMember(const vm::Instance& instance);

} // namespace qz::script
