#include "game/world/unit/WaterVolume.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qz::game {
namespace {

constexpr size_t kWaveFloat = 15;      ///< (kx, ky, omega) of wave k at 15 + 3k
constexpr size_t kAmplitudeFloat = 27; ///< amplitude of wave k at 27 + 3k
constexpr size_t kToFloat = 39;
constexpr size_t kFromFloat = 42;
constexpr size_t kSpeedFloat = 45;
constexpr size_t kRadiusFloat = 46;
constexpr size_t kHorizontalFloat = 47;
constexpr size_t kFromGroupFloat = 48;
constexpr size_t kToGroupFloat = 49;

glm::vec3 point(const formats::MarkupItem& v, size_t at) {
    return {WaterVolume::recordFloat(v, at), WaterVolume::recordFloat(v, at + 1), WaterVolume::recordFloat(v, at + 2)};
}

/// A truncated group number; NaN or out-of-range floats count as no group.
int group(float value) {
    return std::isfinite(value) && std::fabs(value) < 2.0e9f ? int(value) : 0;
}

glm::vec3 sink(glm::vec3 p, glm::vec3 to, float speed, float radius) {
    const glm::vec3 v = to - p;
    const float d = glm::length(v);
    if (radius > 0.0f && d > radius) {
        const float f = radius / d;
        return speed * f * f * v / d;
    }
    return d > 0.0f ? speed * v / d : glm::vec3(0.0f);
}

glm::vec3 source(glm::vec3 p, glm::vec3 from, float speed, float radius, bool nearSurface) {
    glm::vec3 v = p - from;
    const float d = glm::length(v);
    float f = 1.0f;
    if (radius > 0.0f && d > radius) f = (radius / d) * (radius / d);
    if (nearSurface) v.z = 0.0f;
    const float length = glm::length(v);
    return length > 0.0f ? speed * f * v / length : glm::vec3(0.0f);
}

glm::vec3 channel(glm::vec3 p, glm::vec3 from, glm::vec3 to, float speed, float radius, bool nearSurface) {
    const glm::vec3 along = to - from;
    const float length = glm::length(along);
    if (!(length > 0.0f)) return glm::vec3(0.0f);
    const glm::vec3 u = along / length;
    const glm::vec3 w = p - from;
    const float t = glm::dot(u, w);
    const float dist = std::sqrt(std::max(0.0f, glm::dot(w, w) - t * t));
    if (radius <= 0.0f || dist <= radius) return speed * u;
    const float scaled = speed * (radius / dist) * (radius / dist);
    const float a = 1.0f - t / length;
    const glm::vec3 q = to - p;
    const float b = 1.0f - glm::dot(u, q) / length;
    glm::vec3 out(0.0f);
    const glm::vec3 n = normalizeOrZero(glm::vec2(w), nearSurface ? 0.0f : w.z);
    if (a > 1.0f)
        out -= scaled * n;
    else if (a >= 0.0f)
        out += a * scaled * n;
    if (b > 1.0f)
        out -= scaled * normalizeOrZero(glm::vec2(q), nearSurface ? 0.0f : q.z);
    else if (b >= 0.0f)
        out += b * scaled * normalizeOrZero(glm::vec2(q), q.z);
    return out;
}

} // namespace

float WaterVolume::recordFloat(const formats::MarkupItem& volume, size_t index) {
    return index / 3 < volume.points.size() ? volume.points[index / 3][int(index % 3)] : 0.0f;
}

void WaterVolume::setRecordFloat(formats::MarkupItem& volume, size_t index, float value) {
    if (index / 3 < volume.points.size()) volume.points[index / 3][int(index % 3)] = value;
}

float WaterVolume::waveHeight(const formats::MarkupItem& volume, glm::vec2 xy, double time) {
    if (recordBytes(volume) <= kWavelessBytes) return 0.0f;
    const float t = float(std::fmod(time, kWavePeriod));
    float h = 0.0f;
    for (size_t k = 0; k < 4; ++k) {
        const glm::vec3 wave = point(volume, kWaveFloat + 3 * k);
        const float amplitude = recordFloat(volume, kAmplitudeFloat + 3 * k);
        h += amplitude * (std::cos(wave.x * xy.x + wave.y * xy.y + wave.z * t) - 1.0f);
    }
    return h;
}

glm::vec3 WaterVolume::currentAt(const formats::MarkupItem& volume, glm::vec2 xy, float z) {
    if (recordBytes(volume) <= kCurrentlessBytes) return glm::vec3(0.0f);
    const float speed = 30.0f * recordFloat(volume, kSpeedFloat);
    const int fromGroup = group(recordFloat(volume, kFromGroupFloat));
    const int toGroup = group(recordFloat(volume, kToGroupFloat));
    if (speed == 0.0f || fromGroup == toGroup || (fromGroup <= 0 && toGroup <= 0)) return glm::vec3(0.0f);
    const glm::vec3 p(xy, z);
    const float radius = recordFloat(volume, kRadiusFloat);
    const bool nearSurface = top(volume) - z < kSurfaceDepth;
    glm::vec3 out;
    if (fromGroup <= 0)
        out = sink(p, point(volume, kToFloat), speed, radius);
    else if (toGroup <= 0)
        out = source(p, point(volume, kFromFloat), speed, radius, nearSurface);
    else
        out = channel(p, point(volume, kFromFloat), point(volume, kToFloat), speed, radius, nearSurface);
    if (recordFloat(volume, kHorizontalFloat) != 0.0f) out.z = 0.0f;
    return out;
}

glm::vec3 WaterVolume::flow(void* user, float x, float y, float z) {
    return currentAt(*static_cast<const formats::MarkupItem*>(user), glm::vec2(x, y), z);
}

glm::vec3 normalizeOrZero(glm::vec2 xy, float z) {
    const glm::vec3 v(xy, z);
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

} // namespace qz::game
