#include "script/Transforms.h"

#include "transform/EulerMatrix.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qz::script {
namespace {

constexpr size_t kPositionStride = 16;
constexpr size_t kRotationStride = 8;
constexpr uint8_t kBezier = 0x08;

/// The trigger's frame: world offsets into local coordinates.
glm::mat3 toLocal(glm::vec3 angles) { return glm::transpose(transform::eulerMatrix({angles.x, angles.y}, angles.z)); }

glm::vec4 keyValue(const float* key, size_t part) { return {key[4 * part], key[4 * part + 1], key[4 * part + 2], key[4 * part + 3]}; }

glm::vec4 slerp(glm::vec4 q0, glm::vec4 q1, float u) {
    float c = glm::dot(q0, q1);
    float sign = 1.0f;
    if (c < 0.0f) {
        c = -c;
        sign = -1.0f;
    }
    float a, b;
    if (c < 0.9995f) {
        const float theta = std::acos(c);
        const float s = std::sin(theta);
        a = std::sin((1.0f - u) * theta) / s;
        b = sign * std::sin(u * theta) / s;
    } else {
        a = 1.0f - u;
        b = sign * u;
    }
    const glm::vec4 q = a * q0 + b * q1;
    const float length = glm::length(q);
    return length > 0.0f ? q / length : q;
}

glm::vec4 interpolate(const float* k0, const float* k1, bool rotation, bool bezier, float u) {
    if (rotation) return slerp(keyValue(k0, 0), keyValue(k1, 0), u);
    const glm::vec4 p0 = keyValue(k0, 0), p1 = keyValue(k1, 0);
    const float v = 1.0f - u;
    if (bezier) return v * v * v * p0 + 3.0f * u * v * v * keyValue(k0, 2) + 3.0f * u * u * v * keyValue(k1, 1) + u * u * u * p1;
    const float u2 = u * u, u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * p0 + (u3 - 2.0f * u2 + u) * keyValue(k0, 1) + (3.0f * u2 - 2.0f * u3) * p1 +
           (u3 - u2) * keyValue(k1, 2);
}

/// The trigger tests over a frame source: `frame()` gives the rotation,
/// asked for only by the shapes that need one.
template <class Frame>
bool containsIn(const TriggerShape& shape, glm::vec3 centre, Frame&& frame, glm::vec3 point) {
    if (shape.shape == TriggerShape::Sphere) {
        const glm::vec3 d = point - centre;
        return shape.radius * shape.radius > glm::dot(d, d);
    }
    if (shape.shape != TriggerShape::Box) return false;
    const glm::vec3 local = frame() * (point - centre);
    return std::fabs(local.x) <= shape.extents.x && std::fabs(local.y) <= shape.extents.y &&
           std::fabs(local.z) <= shape.extents.z;
}

template <class Frame>
bool crossedIn(const TriggerShape& shape, glm::vec3 centre, Frame&& frame, glm::vec3 from, glm::vec3 to) {
    if (shape.shape != TriggerShape::Plane) return false;
    const glm::mat3& t = frame();
    const glm::vec3 a = t * (from - centre), b = t * (to - centre);
    if (shape.oneSided) {
        if (!(a.y <= 0.0f && b.y > 0.0f)) return false;
    } else if ((a.y > 0.0f) == (b.y > 0.0f) || a.y == b.y) {
        return false;
    }
    const float s = a.y / (a.y - b.y);
    const float x = a.x + (b.x - a.x) * s;
    const float z = a.z + (b.z - a.z) * s;
    return std::fabs(x) <= shape.extents.x && std::fabs(z) <= shape.extents.z;
}

bool sameBits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

bool triggerContains(const TriggerShape& shape, glm::vec3 centre, glm::vec3 angles, glm::vec3 point) {
    glm::mat3 t;
    return containsIn(shape, centre, [&]() -> const glm::mat3& { return t = toLocal(angles); }, point);
}

bool triggerCrossed(const TriggerShape& shape, glm::vec3 centre, glm::vec3 angles, glm::vec3 from, glm::vec3 to) {
    glm::mat3 t;
    return crossedIn(shape, centre, [&]() -> const glm::mat3& { return t = toLocal(angles); }, from, to);
}

const glm::mat3& localFrame(TriggerFrame& frame, glm::vec3 angles) {
    if (!frame.made || !sameBits(frame.angles, angles)) {
        frame.toLocal = toLocal(angles);
        frame.angles = angles;
        frame.made = true;
    }
    return frame.toLocal;
}

bool triggerContains(Object& trigger, glm::vec3 point) {
    return containsIn(trigger.trigger, trigger.position,
                      [&]() -> const glm::mat3& { return localFrame(trigger.frame, trigger.angles); }, point);
}

bool triggerCrossed(Object& trigger, glm::vec3 from, glm::vec3 to) {
    return crossedIn(trigger.trigger, trigger.position,
                     [&]() -> const glm::mat3& { return localFrame(trigger.frame, trigger.angles); }, from, to);
}

glm::vec4 samplePathTrack(const formats::SplineTrack& track, bool rotation, float time) {
    const size_t stride = rotation ? kRotationStride : kPositionStride;
    const size_t n = track.keys.size() / stride;
    if (n == 0) return glm::vec4(0.0f);
    const float t = std::min(std::max(time, 0.0f), track.value4);
    const float* keys = track.keys.data();
    for (size_t k = 0;; ++k) {
        const float* key = keys + k * stride;
        if (k + 1 == n) return keyValue(key, 0);
        if (!(t <= key[stride == kRotationStride ? 5 : 13])) continue;
        const float start = key[stride - 4];
        const float u = (t - start) * key[stride - 1];
        const float* next = key + stride;
        if (u == 0.0f) return keyValue(key, 0);
        if (u == 1.0f) return keyValue(next, 0);
        return interpolate(key, next, rotation, (track.kind & kBezier) != 0, u);
    }
}

void Object::updateMotion() {
    const glm::mat3 r0 = transform::eulerMatrix({angles.x, angles.y}, angles.z);
    const formats::MultiSpline* spline = path->data.get();
    glm::vec3 p = position;
    glm::mat3 r = r0;
    if (spline && spline->mainTrack)
        p = glm::vec3(samplePathTrack(*spline->mainTrack, false, path->time)) + spline->origin + path->origin;
    if (spline && spline->secondTrack) {
        const glm::vec4 q = samplePathTrack(*spline->secondTrack, true, path->time);
        r = glm::mat3_cast(glm::quat(q.w, q.x, q.y, q.z));
    }
    glm::mat4 placement(r0);
    placement[3] = glm::vec4(position, 1.0f);
    glm::mat4 pose(r);
    pose[3] = glm::vec4(p, 1.0f);
    motion = glm::inverse(placement) * pose;
}

float pathLength(const PathState& path) {
    if (!path.data) return 0.0f;
    if (path.data->mainTrack) return path.data->mainTrack->value4;
    if (path.data->secondTrack) return path.data->secondTrack->value4;
    return 0.0f;
}

std::optional<uint16_t> modifiableMember(const vm::Instance& instance) {
    if (!instance.program) return std::nullopt;
    for (const vm::ScriptClass* c : instance.program->chain(instance.classId))
        for (const Member& m : c->fields)
            if (std::strcmp(instance.program->className(m.typeId), "modifiable") == 0) return m.slot;
    return std::nullopt;
}

} // namespace qz::script
