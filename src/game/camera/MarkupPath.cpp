#include "game/camera/MarkupPath.h"

#include "base/Angles.h"
#include "game/camera/Hermite.h"
#include "game/camera/Limit.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr int kSamples = 64;
constexpr int kRefinements = 7;

glm::vec3 tangentAt(const formats::MarkupCamera& camera, size_t i) {
    return i < camera.secondPoints.size() ? camera.secondPoints[i] : glm::vec3(0.0f);
}

float distanceTo(const formats::MarkupCamera& camera, float t, glm::vec3 focus) {
    return glm::length(evaluateCameraPath(camera, t) - focus);
}

float factorWeight(const formats::MarkupCamera& camera, float dt, float averageSpeed) {
    float w = 1.0f;
    for (const auto& [type, value] : camera.pairs) {
        if (type == 5) w *= std::min(value * dt, 1.0f);
        else if (type == 7) w *= std::min(value * averageSpeed, 1.0f);
        else w = 0.0f;
    }
    return w;
}

bool applies(const std::map<uint8_t, std::vector<int32_t>>& table, const formats::MarkupItem& item, int32_t profileId) {
    const auto entry = table.find(item.kind);
    return entry != table.end() && std::find(entry->second.begin(), entry->second.end(), profileId) != entry->second.end();
}

} // namespace

const std::map<uint8_t, std::vector<int32_t>>& markupCameraProfiles() {
    static const std::map<uint8_t, std::vector<int32_t>> kMarkupCameraProfiles{
        {1, {11, 14, 15, 42, 37, 38, 39, 21, 22}},
        {4, {9, 3}},
        {9, {10}},
        {13, {16}},
        {14, {3, 43}},
        {15, {17}},
        {16, {4}},
        {17, {4}},
        {18, {4}},
        {19, {4}},
        {20, {4}},
    };
    return kMarkupCameraProfiles;
}

std::optional<float> progressAlong(std::span<const glm::vec3> points, int32_t segment, float distance) {
    if (points.size() < 2) return std::nullopt;
    float before = 0.0f;
    float total = 0.0f;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const float length = glm::length(points[i + 1] - points[i]);
        if (int64_t(i) < int64_t(segment)) before += length;
        total += length;
    }
    if (!(total > 0.0f)) return std::nullopt;
    return (before + distance) / total;
}

glm::vec3 evaluateCameraPath(const formats::MarkupCamera& camera, float t) {
    const std::vector<glm::vec3>& p = camera.firstPoints;
    if (p.empty()) return glm::vec3(0.0f);
    if (p.size() == 1) return p[0];
    const size_t n = p.size();
    const float s = std::clamp(t, 0.0f, 1.0f) * float(n - 1);
    const size_t g = std::min(size_t(std::floor(s)), n - 2);
    const float u = std::min(s - float(g), 1.0f);
    return hermitePoint(p[g], tangentAt(camera, g), tangentAt(camera, g + 1), p[g + 1], u);
}

float nearestPathParameter(const formats::MarkupCamera& camera, glm::vec3 focus) {
    float t = 0.0f;
    float best = distanceTo(camera, 0.0f, focus);
    for (int i = 1; i <= kSamples; ++i) {
        const float ti = float(i) / float(kSamples);
        const float d = distanceTo(camera, ti, focus);
        if (d < best) {
            best = d;
            t = ti;
        }
    }
    float step = 1.0f / 128.0f;
    for (int pass = 0; pass < kRefinements; ++pass, step *= 0.5f) {
        const float centre = t;
        for (const float candidate : {centre - step, centre + step}) {
            if (candidate < 0.0f || candidate > 1.0f) continue;
            const float d = distanceTo(camera, candidate, focus);
            if (d < best) {
                best = d;
                t = candidate;
            }
        }
    }
    return t;
}

float cameraPathParameter(const formats::MarkupItem& item, int32_t segment, float distance, glm::vec3 focus) {
    const formats::MarkupCamera& camera = *item.camera;
    switch (camera.mode) {
    case 3: {
        const auto& ids = camera.markupIds;
        const auto found = std::find(ids.begin(), ids.end(), int16_t(item.id));
        if (found == ids.end()) return 0.0f;
        const size_t span = ids.size() - 1;
        return float(found - ids.begin()) / float(span == 0 ? 1 : span);
    }
    case 1:
    case 2: {
        const std::optional<float> progress = progressAlong(item.points, segment, distance);
        const float along = progress ? std::clamp(*progress, 0.0f, 1.0f) : 0.0f;
        return camera.mode == 1 ? along : 1.0f - along;
    }
    default: return nearestPathParameter(camera, focus);
    }
}

MarkupCameraResult markupCameraStep(OrbitCamera& orbit, float& yaw, float& pitch,
                                    std::span<const formats::MarkupItem> markups, const MarkupCameraInput& in) {
    // The table is looked up on every call, so the first tick builds it.
    const auto& table = markupCameraProfiles();
    const bool inside = in.markupIndex >= 0 && size_t(in.markupIndex) < markups.size();
    const formats::MarkupItem* item = inside ? &markups[size_t(in.markupIndex)] : nullptr;
    if (!item || in.riding || !item->camera || !applies(table, *item, in.profileId) ||
        item->camera->firstPoints.empty()) {
        orbit.anchorMarkup = -1;
        return {};
    }
    const formats::MarkupCamera& camera = *item->camera;
    const glm::vec3 a = evaluateCameraPath(camera, cameraPathParameter(*item, in.segment, in.distance, in.focus));
    if (orbit.anchorMarkup == in.markupIndex)
        orbit.anchor += (a - orbit.anchor) * (1.0f - std::pow(0.75f, 60.0f * in.dt));
    else
        orbit.anchor = a;
    orbit.anchorMarkup = in.markupIndex;

    MarkupCameraResult result{&camera, false};
    if (!(in.recentre > 0.0f) || in.lookInput) return result;
    const float w = factorWeight(camera, in.dt, in.averageSpeed);
    const glm::vec3 d = in.focus - orbit.anchor;
    const float length = glm::length(d);
    if (!(length > 0.001f)) return result;
    const glm::vec3 n = d / length;
    const float rate = camera.params[0] * kPi / 180.0f * w * in.dt;
    const float turn = std::remainder(std::atan2(n.y, n.x) - yaw, 2.0f * kPi);
    yaw += in.recentre * limitTo(turn, rate);
    pitch += in.recentre * limitTo(std::asin(std::clamp(n.z, -1.0f, 1.0f)) - pitch, rate);
    if (camera.firstFlag) {
        const float r = camera.params[1] * w * in.dt;
        orbit.orbitDistance += in.recentre * limitTo(length - orbit.orbitDistance, r);
        result.controlledDistance = true;
    }
    return result;
}

bool markupHold(const MarkupCameraResult& markup, const OrbitCamera& orbit, glm::vec3 cameraPosition) {
    return markup.record && markup.record->secondFlag &&
           glm::length(cameraPosition - orbit.anchor) < markup.record->params[2];
}

} // namespace qz::game
