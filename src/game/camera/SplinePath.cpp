#include "game/camera/SplinePath.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr int kChords = 128;
constexpr int kMaxEvents = 64;
constexpr uint32_t kConstantSpeed = 2;
constexpr uint32_t kEased = 3;

/// The eased u of a type-3 segment: the ease table at 63 x clamp(u, 0, 1),
/// linear between entries and truncated to 16 bits, over 65535.
float ease(const std::array<uint16_t, 64>& e, float u) {
    const float x = 63.0f * std::clamp(u, 0.0f, 1.0f);
    const int i = std::min(int(x), 63);
    const int j = std::min(i + 1, 63);
    const float v = float(e[size_t(i)]) + (float(e[size_t(j)]) - float(e[size_t(i)])) * (x - float(i));
    return float(uint16_t(v)) / 65535.0f;
}

} // namespace

glm::vec3 SplinePathState::keyPosition(uint64_t k, glm::vec3 playerPosition) const {
    const formats::CameraSplineSegment& key = track->segments[size_t(k)];
    return key.flag ? playerPosition : key.start + origin;
}

void SplinePathState::reset(const formats::SegmentTrack& t, glm::vec3 o, float stretch, glm::vec3 playerPosition) {
    *this = SplinePathState{};
    track = &t;
    origin = o;
    duration = t.value72;
    const auto& keys = t.segments;
    if (t.mode == kConstantSpeed && keys.size() >= 2) {
        segmentLengths.reserve(keys.size() - 1);
        for (size_t k = 0; k + 1 < keys.size(); ++k) {
            const glm::vec3 p0 = keyPosition(k, playerPosition);
            const glm::vec3 p1 = keyPosition(k + 1, playerPosition);
            float length = 0.0f;
            glm::vec3 last = p0;
            for (int c = 1; c <= kChords; ++c) {
                const glm::vec3 next = hermitePoint(p0, keys[k].end, keys[k + 1].end, p1, float(c) / kChords);
                length += glm::length(next - last);
                last = next;
            }
            segmentLengths.push_back(length);
            totalLength += length;
        }
        if (stretch > 0.0f) duration = stretch;
    } else if (t.mode != kConstantSpeed && !keys.empty() && stretch > 0.0f && keys.back().value > 0.0f) {
        timeScale = stretch / keys.back().value;
    }
    if (!keys.empty()) {
        position = keyPosition(0, playerPosition);
        events = &keys[0].events;
    }
}

bool SplinePathState::handleEvents(const SplineStep& step, bool isPath) {
    for (int handled = 0; handled < kMaxEvents && events && eventCursor < events->size() && state != kHolding;
         ++handled) {
        const formats::SplineEvent& e = (*events)[size_t(eventCursor++)];
        if (e.kind == 3) {
            if (state == kRunning || state == kFinished) {
                savedState = state;
                holdTime = e.asFloat;
                state = kHolding;
            }
        } else if (e.kind == 1 || e.kind == 2) {
            if (!step.events) continue;
            if (isPath) {
                step.events->pathEvent(e);
                return true;
            }
            step.events->targetEvent(e);
        }
    }
    return false;
}

bool SplinePathState::enterKey(const SplineStep& step, bool isPath, uint64_t k) {
    segment = k;
    events = &track->segments[size_t(k)].events;
    eventCursor = 0;
    return !handleEvents(step, isPath);
}

bool SplinePathState::finish(const SplineStep& step, bool isPath) {
    const size_t n = track->segments.size();
    if (n == 0) {
        state = kFinished;
        time += step.dt;
        return true;
    }
    position = keyPosition(n - 1, step.playerPosition);
    time += step.dt;
    state = kFinished;
    return enterKey(step, isPath, n - 1);
}

bool SplinePathState::advance(const SplineStep& step, bool isPath) {
    if (state == kHolding) {
        if (step.dt > holdTime) {
            holdTime = 0.0f;
            state = savedState;
            handleEvents(step, isPath);
        } else {
            holdTime -= step.dt;
        }
        return true;
    }
    if (state != kRunning || !track) return true;
    const auto& keys = track->segments;
    const size_t n = keys.size();
    uint64_t k = segment;
    if (n <= 1 || k + 1 >= n) return finish(step, isPath);

    if (track->mode == kConstantSpeed) {
        float remaining = duration > 0.0f ? totalLength * step.dt / duration : totalLength + 1.0f;
        while (remaining > 0.0f) {
            const float length = std::max(0.001f, k < segmentLengths.size() ? segmentLengths[size_t(k)] : 0.0f);
            const float rest = (1.0f - u) * length;
            if (rest > remaining) {
                u += remaining / length;
                break;
            }
            remaining -= rest;
            if (k + 2 >= n) {
                u = 1.0f;
                return finish(step, isPath);
            }
            ++k;
            if (!enterKey(step, isPath, k)) return false;
            u = 0.0f;
        }
    } else {
        const float t0 = keys[size_t(k)].value * timeScale;
        const float t1 = keys[size_t(k + 1)].value * timeScale;
        if (t1 <= t0) {
            u = 1.0f;
        } else {
            u = (time - t0) / (t1 - t0);
            if (u > 1.0f) {
                if (k + 2 >= n) {
                    u = 1.0f;
                    return finish(step, isPath);
                }
                ++k;
                if (!enterKey(step, isPath, k)) return false;
                u -= 1.0f;
            }
        }
        if (track->mode == kEased) u = ease(keys[size_t(k)].table, u);
    }
    position = hermitePoint(keyPosition(k, step.playerPosition), keys[size_t(k)].end, keys[size_t(k + 1)].end,
                            keyPosition(k + 1, step.playerPosition), u);
    time += step.dt;
    return true;
}

} // namespace qz::game
