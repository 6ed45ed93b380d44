// The player drawn between two ticks: the state and the bone matrices at
// a fraction of the tick since the previous one.

#include "game/world/pose/InterpolatedPose.h"

#include "base/Angles.h"
#include "formats/anim/QuatFromAxes.h"
#include "game/world/World.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace qz::game {

namespace {

float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }

/// The three column lengths (scales) of `m`, and its columns made unit
/// length where they are not zero.
glm::vec3 splitScale(glm::mat4& m) {
    glm::vec3 scale;
    for (int c = 0; c < 3; ++c) {
        scale[c] = glm::length(glm::vec3(m[c]));
        if (scale[c] > 0.0f) m[c] = glm::vec4(glm::vec3(m[c]) / scale[c], 0.0f);
    }
    return scale;
}

glm::mat4 blendMatrix(glm::mat4 from, glm::mat4 to, float a) {
    const glm::vec3 s0 = splitScale(from), s1 = splitScale(to);
    const glm::quat q0 = anim::quatFromAxes(from);
    glm::quat q1 = anim::quatFromAxes(to);
    float d = glm::dot(q0, q1);
    if (d < 0.0f) q1 = -q1, d = -d;
    glm::quat q;
    if (d > 0.9999999f) {
        q = q0 * (1.0f - a) + q1 * a;
    } else {
        const float theta = std::acos(d);
        const float sine = std::sin(theta);
        q = q0 * (std::sin((1.0f - a) * theta) / sine) + q1 * (std::sin(a * theta) / sine);
    }
    const glm::mat3 r = glm::mat3_cast(q);
    glm::mat4 out;
    for (int c = 0; c < 3; ++c) out[c] = glm::vec4(r[c] * mix(s0[c], s1[c], a), 0.0f);
    out[3] = from[3] * (1.0f - a) + to[3] * a;
    return out;
}

} // namespace

PlayerBetweenTicks playerBetweenTicks(const PlayerState& before, const PlayerState& now, double alpha) {
    const float a = float(alpha);
    PlayerBetweenTicks s;
    s.position = before.position * (1.0f - a) + now.position * a;
    float turn = std::fmod(now.yaw - before.yaw + kPi, 2.0f * kPi);
    if (turn < 0.0f) turn += 2.0f * kPi;
    s.yaw = before.yaw + a * (turn - kPi);
    s.bodyPitch = mix(before.bodyPitch, now.bodyPitch, a);
    s.bodyRoll = mix(before.bodyRoll, now.bodyRoll, a);
    s.clipTime = before.clip == now.clip ? before.clipTime + (now.clipTime - before.clipTime) * alpha : now.clipTime;
    return s;
}

PlayerState World::interpolatedPlayerState(double alpha) const {
    const PlayerBetweenTicks between = playerBetweenTicks(previousPlayer, player.current, alpha);
    PlayerState s = player.current;
    s.position = between.position;
    s.yaw = between.yaw;
    s.bodyPitch = between.bodyPitch;
    s.bodyRoll = between.bodyRoll;
    s.clipTime = between.clipTime;
    return s;
}

std::vector<glm::mat4> World::playerBonesAt(double alpha) const {
    const float a = float(alpha);
    std::vector<glm::mat4> out(playerBones.size());
    for (size_t i = 0; i < playerBones.size(); ++i)
        out[i] = i < previousPlayerBones.size() ? blendMatrix(previousPlayerBones[i], playerBones[i], a) : playerBones[i];
    return out;
}

} // namespace qz::game
