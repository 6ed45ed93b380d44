#include "game/camera/Behaviours.h"

#include "base/Angles.h"
#include "game/camera/Limit.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

using F = CameraBehaviour::Factor;

constexpr uint8_t kNoSide = 0;
constexpr uint8_t kLateralSide = 1;
constexpr uint8_t kVerticalSide = 2;
constexpr uint8_t kProgressSide = 3;

const std::array<CameraBehaviour, 6> kYaw{{
    {1, 0.0f, 20.0f, kNoSide, 1, {F{2, 0.1f, nullptr}, F{}}},
    {4, 0.0f, 15.0f, kNoSide, 1, {F{4, 0.0f, &kEaseInCurve}, F{}}},
    {5, 0.0f, 70.0f, kNoSide, 1, {F{5, 200.0f, nullptr}, F{}}},
    {6, 0.0f, 0.0f, kNoSide, 0, {F{}, F{}}},
    {11, 0.0f, 180.0f, kNoSide, 2, {F{3, 0.0f, &kBumpCurve}, F{1, 0.02f, nullptr}}},
    {15, -60.0f, 10.0f, kProgressSide, 1, {F{7, 20.0f, nullptr}, F{}}},
}};

const std::array<CameraBehaviour, 3> kPitch{{
    {4, -7.5f, 5.0f, kNoSide, 1, {F{2, 1.0f, nullptr}, F{}}},
    {16, 45.0f, 5.0f, kVerticalSide, 1, {F{4, 0.0f, &kEaseInCurve}, F{}}},
    {17, -10.0f, 70.0f, kNoSide, 1, {F{5, 1.0f, nullptr}, F{}}},
}};

float factorValue(const F& f, const MotionSignals& s, float angle) {
    switch (f.type) {
    case 1: return std::min(std::fabs(glm::dot(s.velocity, s.right)) * f.value, 1.0f);
    case 2: return std::min(glm::length(s.velocity) * f.value, 1.0f);
    case 3: return f.curve ? curveLookup(*f.curve, std::min(std::fabs(angle) / kPi, 1.0f)) : 0.0f;
    case 4: return f.curve ? curveLookup(*f.curve, std::clamp(s.stick, 0.0f, 1.0f)) : 0.0f;
    case 5: return std::min(f.value * s.dt, 1.0f);
    case 6: return std::min(std::fabs(s.velocity.z) * f.value, 1.0f);
    case 7: return std::min(s.averageSpeed * f.value, 1.0f);
    default: return 0.0f;
    }
}

/// The side signal of a record: -1 or +1 when it is clear, 0 when unclear.
float sideOf(const CameraBehaviour* b, const MotionSignals& s, float progressChange) {
    if (!b) return 0.0f;
    float signal = 0.0f;
    switch (b->side) {
    case kLateralSide: signal = glm::dot(s.velocity, s.right); break;
    case kVerticalSide: signal = s.velocity.z; break;
    case kProgressSide: signal = progressChange; break;
    default: return 0.0f;
    }
    if (!(std::fabs(signal) >= 0.001f)) return 0.0f;
    return signal < 0.0f ? -1.0f : 1.0f;
}

} // namespace

std::span<const CameraBehaviour> yawBehaviours() { return kYaw; }
std::span<const CameraBehaviour> pitchBehaviours() { return kPitch; }

const CameraBehaviour* findBehaviour(std::span<const CameraBehaviour> table, int32_t id) {
    for (const CameraBehaviour& b : table)
        if (b.id == id) return &b;
    return nullptr;
}

float behaviourWeight(const CameraBehaviour* behaviour, const MotionSignals& signals, float angle) {
    if (!behaviour) return 1.0f;
    float w = 1.0f;
    const int n = std::min<int>(behaviour->factorCount, 2);
    for (int i = 0; i < n; ++i) w *= factorValue(behaviour->factors[size_t(i)], signals, angle);
    return w;
}

float behaviourStep(float angle, const MotionSignals& signals, float dt, const BehaviourChannel& channel,
                    const CameraBehaviour* table, std::size_t tableSize, float current) {
    const std::span<const CameraBehaviour> records(table, tableSize);
    const CameraBehaviour* prev = findBehaviour(records, channel.previousId);
    const CameraBehaviour* cur = findBehaviour(records, channel.currentId);
    const float l = std::min(4.0f * channel.blendTime, 1.0f);
    const float x = current + kHalfPi;

    float o = channel.fromAngle;
    if (prev && prev->side != kNoSide) o = (o - kHalfPi) * channel.previousSide + kHalfPi;
    float h = 0.0f;
    float m = 0.0f;
    if (cur) {
        h = (90.0f + cur->angleDeg) * kDegToRad;
        m = cur->rateDeg * kDegToRad;
        if (cur->side != kNoSide) h = (h - kHalfPi) * channel.currentSide + kHalfPi;
    }
    const float u = std::fabs(l - 1.0f) < 0.001f ? 1.0f : behaviourWeight(prev, signals, angle) * (1.0f - l);
    const float rate = ((1.0f - l) * channel.fromRate + l * m) * behaviourWeight(cur, signals, angle) * l * u * dt;
    const float diff = std::remainder(o * (1.0f - l) + h * l - x, 2.0f * kPi);
    return limitTo(diff, rate);
}

void switchBehaviour(BehaviourChannel& channel, std::span<const CameraBehaviour> table, int32_t id) {
    const float l = std::min(4.0f * channel.blendTime, 1.0f);
    float t = 0.0f;
    float r = 0.0f;
    if (const CameraBehaviour* leaving = findBehaviour(table, channel.currentId)) {
        t = (90.0f + leaving->angleDeg) * kDegToRad;
        r = leaving->rateDeg * kDegToRad;
    }
    channel.fromAngle += (t - channel.fromAngle) * l;
    channel.fromRate += (r - channel.fromRate) * l;
    channel.previousId = channel.currentId;
    channel.currentId = id;
    channel.previousSide = channel.currentSide;
    channel.currentSide = 0.0f;
    channel.blendTime = 0.0f;
}

void updateBehaviour(BehaviourChannel& channel, std::span<const CameraBehaviour> table, const MotionSignals& signals,
                     float progressChange, std::span<float> speedHistory) {
    const float old = channel.blendTime;
    channel.blendTime = std::min(old + signals.dt, 0.25f);
    if (old < 0.25f && channel.blendTime >= 0.25f) {
        const float speed = glm::length(signals.velocity);
        std::fill(speedHistory.begin(), speedHistory.end(), speed);
    }
    const float previous = sideOf(findBehaviour(table, channel.previousId), signals, progressChange);
    if (previous != 0.0f) channel.previousSide = previous;
    const float current = sideOf(findBehaviour(table, channel.currentId), signals, progressChange);
    if (current != 0.0f) channel.currentSide = current;
}

} // namespace qz::game
