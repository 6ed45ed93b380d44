#include "game/world/water/BendSim.h"

#include "base/Angles.h"
#include "transform/EulerMatrix.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kStrengthScale = 8.0f;
constexpr float kSpeedScale = 100.60183f;
constexpr float kPhasePerTick = 0.10471976f; ///< 2 pi / 60
constexpr float kBoxMargin = 100.0f;

// The record parameters of a part, in the bend data's order.
enum Param : size_t { kMass, kBendGain, kBendCurve, kFrequency, kDamping, kPushStrength, kPushRadius, kPushReach,
                      kWindResponse };

/// The next draw of the unit's sequence, s = sin(u pi) in [0, 1].
float draw(uint32_t& rng) {
    rng = rng * 1103515245u + 12345u;
    const float u = float((rng >> 16) & 0x7FFFu) / 32767.0f;
    return std::sin(u * kPi);
}

/// Moves `value` toward `target` by `step` without passing it.
float approach(float value, float target, float step) {
    return target > value ? std::min(target, value + step) : std::max(target, value - step);
}

/// The rotation's quaternion, the formula chosen by the largest diagonal
/// combination (ties to the earlier).
glm::quat quaternionOf(const glm::mat3& m) {
    const float t[4] = {m[0][0] + m[1][1] + m[2][2], m[0][0] - m[1][1] - m[2][2], m[1][1] - m[0][0] - m[2][2],
                        m[2][2] - m[0][0] - m[1][1]};
    int k = 0;
    for (int i = 1; i < 4; ++i)
        if (t[i] > t[k]) k = i;
    // glm's matrices are column-major: m[c][r]; the element of row r, column c is m[c][r].
    const auto e = [&](int r, int c) { return m[c][r]; };
    const float s = std::sqrt(t[k] + 1.0f) * 0.5f, f = 0.25f / s;
    switch (k) {
    case 0: return glm::quat(s, (e(2, 1) - e(1, 2)) * f, (e(0, 2) - e(2, 0)) * f, (e(1, 0) - e(0, 1)) * f);
    case 1: return glm::quat((e(2, 1) - e(1, 2)) * f, s, (e(0, 1) + e(1, 0)) * f, (e(0, 2) + e(2, 0)) * f);
    case 2: return glm::quat((e(0, 2) - e(2, 0)) * f, (e(0, 1) + e(1, 0)) * f, s, (e(1, 2) + e(2, 1)) * f);
    default: return glm::quat((e(1, 0) - e(0, 1)) * f, (e(0, 2) + e(2, 0)) * f, (e(1, 2) + e(2, 1)) * f, s);
    }
}

/// v rotated by q: v + 2w(u x v) + 2u x (u x v).
glm::vec3 rotate(const glm::quat& q, glm::vec3 v) {
    const glm::vec3 u(q.x, q.y, q.z);
    const glm::vec3 uv = glm::cross(u, v);
    return v + 2.0f * q.w * uv + 2.0f * glm::cross(u, uv);
}

UnitWind newWind(const std::vector<UnitData::Zone>* settings) {
    UnitWind wind;
    if (settings)
        for (const UnitData::Zone& z : *settings) wind.gusts.push_back(Gust{.setting = z});
    return wind;
}

BendInstance newInstance(const UnitData::BendObject& placed, const BendSource& source) {
    BendInstance b;
    b.id = placed.uid;
    b.type = placed.type;
    b.unit = source.unit;
    b.position = glm::vec2(placed.position) + glm::vec2(source.offset);
    b.z = placed.position.z + source.offset.z;
    const glm::mat3 r = transform::eulerMatrix(glm::vec2(placed.rotation), placed.rotation.z);
    b.toLocal = glm::conjugate(quaternionOf(r));
    if (b.type) {
        for (const BendType::BendRecord& part : b.type->records)
            b.parts.push_back({.rest = r * part.centre + glm::vec3(b.position, b.z)});
        b.bones.assign(size_t(std::max(0, b.type->segmentCount)), glm::vec4(0.0f));
    }
    return b;
}

void retarget(Gust& g, uint32_t& rng) {
    const std::array<float, 9>& v = g.setting.values;
    const float s1 = draw(rng), s2 = draw(rng), s3 = draw(rng), s4 = draw(rng);
    const float frames = std::trunc((v[0] + (v[1] - v[0]) * s1) * 60.0f);
    g.framesLeft = std::isfinite(frames) && std::fabs(frames) < 2.0e9f ? int32_t(frames) : 0;
    const float n = float(std::max(1, g.framesLeft));
    g.strengthTarget = (v[2] + (v[3] - v[2]) * s2) * kStrengthScale;
    g.strengthStep = std::fabs(g.strengthTarget - g.strength) / n;
    g.angleTarget = (v[4] + (v[5] - v[4]) * s3) * kDegToRad;
    g.angleStep = std::fabs(g.angleTarget - g.angle) / n;
    g.speedTarget = (v[6] + (v[7] - v[6]) * s4) * kSpeedScale;
    g.speedStep = std::fabs(g.speedTarget - g.speed) / n;
    g.phaseStep = kPhasePerTick * v[8];
}

/// The part's push by the player, in the object's frame.
glm::vec2 push(const BendInstance& b, const BendType::BendRecord& p, const BendPartState& s, glm::vec3 player,
               glm::vec3 local, float motion) {
    const std::array<float, 9>& q = p.params;
    const glm::vec2 away = glm::vec2(s.rest) - glm::vec2(player);
    const float dh = glm::length(away);
    const float d = std::min(dh - 3.1f * q[kPushReach], dh);
    const float f = 1.0f - d / q[kPushRadius];
    if (!(d < q[kPushRadius]) || !(f > glm::length(s.offset))) return glm::vec2(0.0f);
    float k = 0.0f;
    if (b.type->flag) {
        const glm::vec3 lo = p.boundsMin - kBoxMargin, hi = p.boundsMax + kBoxMargin;
        if (!(glm::all(glm::greaterThan(local, lo)) && glm::all(glm::lessThan(local, hi)))) return glm::vec2(0.0f);
        k = 0.75f * motion + 150.0f;
    } else {
        if (!(glm::distance(s.rest, player) < q[kPushRadius])) return glm::vec2(0.0f);
        k = motion + 1.0f;
    }
    const glm::vec2 dir = dh > 1e-6f ? away / dh : glm::vec2(0.0f);
    const float scale = q[kPushStrength] * f * k;
    return glm::vec2(rotate(b.toLocal, glm::vec3(scale * p.inverseSize.x * dir.x, scale * p.inverseSize.y * dir.y, 0.0f)));
}

/// a / b, or 0 for a box without extent on that axis.
float divided(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

void stepPart(BendInstance& b, const BendType::BendRecord& p, BendPartState& s) {
    const std::array<float, 9>& q = p.params;
    s.force -= q[kFrequency] * q[kFrequency] * s.offset + 2.0f * q[kFrequency] * q[kDamping] * s.velocity;
    const glm::vec2 a = s.force / q[kMass];
    s.velocity += a * kStep;
    s.offset += s.velocity * kStep + 0.5f * a * kStep * kStep;
    for (int axis = 0; axis < 2; ++axis) {
        if (s.offset[axis] > 1.0f) {
            s.offset[axis] = 1.0f;
            if (s.velocity[axis] > 0.0f) s.velocity[axis] = 0.0f;
        } else if (s.offset[axis] < -1.0f) {
            s.offset[axis] = -1.0f;
            if (s.velocity[axis] < 0.0f) s.velocity[axis] = 0.0f;
        }
    }
    const float length = glm::length(s.offset);
    if (length > 1.0f) s.offset /= length;
    s.force = glm::vec2(0.0f);
    if (p.segment < 0 || size_t(p.segment) >= b.bones.size()) return;
    const float x = s.offset.x, y = s.offset.y;
    glm::vec4& e = b.bones[size_t(p.segment)];
    e[0] = divided(x * x * q[kBendCurve], p.boundsMin.x - p.boundsMax.x);
    e[1] = divided(y * y * q[kBendCurve], p.boundsMin.y - p.boundsMax.y);
    e[2] = x * q[kBendGain] - 0.5f * x * std::fabs(x) * q[kBendCurve] - 0.5f * (p.boundsMin.x + p.boundsMax.x) * e[0];
    e[3] = y * q[kBendGain] - 0.5f * y * std::fabs(y) * q[kBendCurve] - 0.5f * (p.boundsMin.y + p.boundsMax.y) * e[1];
}

} // namespace

void BendSim::rebuild(const BendSource* sources, size_t count) {
    std::vector<BendInstance> instances;
    std::map<std::string, UnitWind> winds;
    for (size_t i = 0; i < count; ++i) {
        const BendSource& source = sources[i];
        if (!winds.contains(source.unit)) {
            const auto old = winds_.find(source.unit);
            winds.emplace(source.unit, old != winds_.end() ? std::move(old->second) : newWind(source.gusts));
            if (old != winds_.end()) winds_.erase(old);
        }
        if (!source.objects) continue;
        for (const UnitData::BendObject& placed : *source.objects) {
            const auto old = instanceIndex_.find(placed.uid);
            if (old != instanceIndex_.end() && old->second < instances_.size() && instances_[old->second].type) {
                instances.push_back(std::move(instances_[old->second]));
                instances_[old->second].type = nullptr; // taken over once
            } else {
                instances.push_back(newInstance(placed, source));
            }
        }
    }
    instances_ = std::move(instances);
    winds_ = std::move(winds);
    instanceIndex_.clear();
    for (size_t i = 0; i < instances_.size(); ++i) instanceIndex_[instances_[i].id] = i;
}

void BendSim::tick(glm::vec2 player, float playerZ, glm::vec2 previous, float previousZ) {
    for (auto& [unit, wind] : winds_) {
        ++wind.ticks;
        for (Gust& g : wind.gusts) {
            if (!g.setting.flag) continue;
            if (--g.framesLeft < 0) retarget(g, wind.rng);
            g.strength = approach(g.strength, g.strengthTarget, g.strengthStep);
            g.angle = approach(g.angle, g.angleTarget, g.angleStep);
            g.speed = approach(g.speed, g.speedTarget, g.speedStep);
        }
    }
    const glm::vec3 p(player, playerZ);
    const glm::vec3 moved = 2.0f * (p - glm::vec3(previous, previousZ));
    const float motion = glm::dot(moved, moved);
    for (BendInstance& b : instances_) {
        if (!b.type) continue;
        const glm::vec2 w = windAt(b.unit, b.position.x, b.position.y);
        const glm::vec2 wind(rotate(b.toLocal, glm::vec3(w, 0.0f)));
        const glm::vec3 local = rotate(b.toLocal, p - glm::vec3(b.position, b.z));
        for (size_t i = 0; i < b.parts.size() && i < b.type->records.size(); ++i) {
            const BendType::BendRecord& part = b.type->records[i];
            BendPartState& s = b.parts[i];
            s.force += wind * part.params[kWindResponse];
            s.force += push(b, part, s, p, local, motion);
            stepPart(b, part, s);
        }
    }
}

glm::vec2 BendSim::windAt(const std::string& unit, float x, float y) const {
    const auto it = winds_.find(unit);
    if (it == winds_.end()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Gust& g : it->second.gusts) {
        if (!g.setting.flag) continue;
        float phase = float(it->second.ticks) * g.phaseStep;
        if (g.speed > 0.0f) phase += std::fabs(x + y) / g.speed;
        const float s = phase > 0.0f ? std::sin(phase - kPi * std::trunc(phase / kPi)) : 1.0f;
        sum += g.strength * s * glm::vec2(std::cos(g.angle), std::sin(g.angle));
    }
    return sum;
}

} // namespace qz::game
