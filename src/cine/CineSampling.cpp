#include "cine/CineSampling.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qz::formats {
namespace {

/// The float 0x3F7FFFFE: above it two rotations blend linearly.
constexpr float kLinearAbove = 1.0f - FLT_EPSILON;

float blendChannel(const CineBlend& b, unsigned c) { return b.current[c] * (1.0f - b.t) + b.next[c] * b.t; }

glm::vec3 blendVec3(const CineBlend& b, unsigned first) {
    return {blendChannel(b, first), blendChannel(b, first + 1), blendChannel(b, first + 2)};
}

/// A bone's flags value truncated toward zero. Values beyond the int range
/// (and NaN) have neither of the two low bits that are read.
int boneFlags(float value) {
    return std::fabs(value) < 2147483648.0f ? int(value) : 0;
}

glm::quat positiveW(glm::quat q) { return q.w < 0.0f ? -q : q; }

glm::quat sphericalBlend(glm::quat a, glm::quat b, float t) {
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (c < 0.0f) {
        b = -b;
        c = -c;
    }
    if (c > kLinearAbove) return a * (1.0f - t) + b * t;
    const float angle = std::acos(c);
    return (std::sin((1.0f - t) * angle) * a + std::sin(t * angle) * b) / std::sin(angle);
}

/// The rotation matrix of q by the standard formula, q not normalised.
glm::mat3 rotationOf(const glm::quat& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return glm::mat3(glm::vec3(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)),
                     glm::vec3(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)),
                     glm::vec3(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)));
}

} // namespace

glm::quat eulerToQuat(const float* values, unsigned first) {
    const float hx = values[first] * 0.5f, hy = values[first + 1] * 0.5f, hz = values[first + 2] * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    return glm::quat(cx * cy * cz + sx * sy * sz, // w
                     sx * cy * cz - cx * sy * sz, // x
                     cx * sy * cz + sx * cy * sz, // y
                     cx * cy * sz - sx * sy * cz); // z
}

glm::mat4 cineTransform(const CineBlend& blend, unsigned first) {
    const glm::quat qa = positiveW(eulerToQuat(blend.current, first + 3));
    const glm::quat qb = positiveW(eulerToQuat(blend.next, first + 3));
    const glm::mat3 r = rotationOf(sphericalBlend(qa, qb, blend.t));
    const glm::vec3 s = blendVec3(blend, first);
    const glm::vec3 p = blendVec3(blend, first + 6);
    return glm::mat4(glm::vec4(r[0] * s.x, 0.0f), glm::vec4(r[1] * s.y, 0.0f), glm::vec4(r[2] * s.z, 0.0f),
                     glm::vec4(p, 1.0f));
}

std::vector<glm::mat4> cineBoneMatrices(const CineBlend& blend, const Cine::Actor& actor,
                                        const scene::Skeleton& skeleton) {
    const size_t n = skeleton.bones.size();
    if (n == 0) return {};
    std::vector<glm::mat4> model(n, glm::mat4(0.0f)), bone(n, glm::mat4(0.0f));
    const size_t animated = std::min<size_t>(n, actor.boneCount);
    const auto blockOf = [&](size_t k) {
        return unsigned(actor.channel + kCineActorHeadChannels + kCineBoneChannels * k);
    };
    for (size_t k = 0; k < animated; ++k) {
        const unsigned f = blockOf(k);
        glm::mat4 local = cineTransform(blend, f);
        const int32_t p = skeleton.bones[k].parent;
        glm::mat4 parent = blend.origin;
        if (p >= 0 && size_t(p) < k) {
            const int flags = boneFlags(blend.current[f + 9]);
            if (flags & 2) {
                parent = model[0];
            } else {
                parent = model[size_t(p)];
                if (flags & 1) {
                    const glm::vec3 s = blendVec3(blend, blockOf(size_t(p)));
                    local[0] = glm::vec4(glm::vec3(local[0]) / s.x, 0.0f);
                    local[1] = glm::vec4(glm::vec3(local[1]) / s.y, 0.0f);
                    local[2] = glm::vec4(glm::vec3(local[2]) / s.z, 0.0f);
                }
            }
        }
        model[k] = parent * local;
        bone[k] = model[k] * actor.bind[k];
    }
    for (size_t k = animated; k < n; ++k) {
        const int32_t p = skeleton.bones[k].parent;
        const glm::mat4& parent = (p >= 0 && size_t(p) < k) ? bone[size_t(p)] : blend.origin;
        bone[k] = glm::translate(parent, skeleton.bones[k].offset);
    }
    return bone;
}

} // namespace qz::formats
