// A chunk piece between its two bones: the orientations slerped by the
// piece's weight, the positions mixed likewise, the model centred on the
// result; its velocities from the bones' change over the last tick.

#include "game/world/objects/bodies/EnemyChunks.h"

#include "physics/model/ObjectPhysics.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kTick = 0.016666668f;        ///< the bones' change is over one 1/60 s tick
constexpr float kLinearBlend = 0.99999988f;  ///< above this dot product the orientations mix linearly
constexpr float kSmallTurn = 0.87758255f;    ///< cos(0.5): above it the angle comes from the sine
constexpr float kMasslessChunk = 666.0f;     ///< the mass of a chunk model without one, for the hit boost
constexpr float kImpulseScale = 2.5f;

glm::quat orientation(const glm::mat4& m) { return glm::normalize(glm::quat_cast(glm::mat3(m))); }
glm::vec3 translation(const glm::mat4& m) { return glm::vec3(m[3]); }

glm::quat blend(glm::quat qa, const glm::quat& qb, float t) {
    float d = glm::dot(qa, qb);
    if (d < 0.0f) {
        qa = -qa;
        d = -d;
    }
    if (d > kLinearBlend) return qb * (1.0f - t) + qa * t;
    const float h = std::acos(d);
    return qb * (std::sin((1.0f - t) * h) / std::sin(h)) + qa * (std::sin(t * h) / std::sin(h));
}

} // namespace

ChunkStart chunkStart(const ai::EnemyType& type, const ai::ChunkPiece& piece, const physics::ObjectPhysics& model,
                      const glm::mat4& body, const std::vector<glm::mat4>& now, const std::vector<glm::mat4>& before,
                      glm::vec3 hitDirection) {
    const int last = int(now.size()) - 1;
    const size_t a = size_t(std::clamp(piece.a, 0, last)), b = size_t(std::clamp(piece.b, 0, last));
    const float t = piece.c;
    const glm::quat q = blend(orientation(now[a]), orientation(now[b]), t);
    glm::mat4 local = glm::mat4_cast(q);
    local[3] = glm::vec4(t * translation(now[a]) + (1.0f - t) * translation(now[b]), 1.0f);

    ChunkStart s;
    s.transform = body * local * glm::translate(glm::mat4(1.0f), -(model.boundsMin + model.boundsMax) * 0.5f);
    const glm::mat3 turn(body);
    const glm::vec3 moved = (translation(now[a]) - translation(before[a]) + translation(now[b]) - translation(before[b])) / 2.0f;
    s.linearVelocity = turn * moved / kTick;
    if (type.deathImpulse > 0.0f) {
        const float m = model.massProperties().mass;
        s.linearVelocity += hitDirection * (type.deathImpulse * kImpulseScale / (m > 0.0f ? m : kMasslessChunk));
    }
    glm::quat d = glm::normalize(orientation(now[b]) * glm::inverse(orientation(before[b])));
    if (d.w < 0.0f) d = -d;
    const glm::vec3 xyz(d.x, d.y, d.z);
    const float angle = d.w > kSmallTurn ? 2.0f * std::asin(std::min(1.0f, glm::length(xyz))) : 2.0f * std::acos(d.w);
    const float rest = 1.0f - d.w * d.w;
    const glm::vec3 axis = rest > 0.0f ? xyz / std::sqrt(rest) : glm::vec3(0.0f);
    s.angularVelocity = turn * (axis * angle) / kTick;
    return s;
}

} // namespace qz::game
