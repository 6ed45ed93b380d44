#include "render/water/Water.h"

#include <cmath>

namespace qz::render {
namespace {

/// Metres to world units for the extinction: the single-precision value of
/// 0.29 / 290 (slightly below 1 / 1000).
constexpr float kPerWorldUnit = 0.29f / 290.0f;

bool hasSeaWaves(const WaterVolume& volume) {
    for (int c = 12; c < 16; ++c)
        if (volume.waves[size_t(c)] != 0.0f) return true;
    return false;
}

bool holds(const WaterVolume& volume, float x, float y, float margin) {
    return volume.min.x <= x + margin && x - margin <= volume.max.x && volume.min.y <= y + margin &&
           y - margin <= volume.max.y;
}

} // namespace

void waterWaves(glm::mat4& out, std::span<const WaterVolume> volumes, float x, float y, float margin) {
    for (const WaterVolume& volume : volumes) {
        if (!hasSeaWaves(volume) || !holds(volume, x, y, margin)) continue;
        for (int r = 0; r < 4; ++r)
            out[r] = glm::vec4(volume.waves[size_t(4 * r)], volume.waves[size_t(4 * r + 1)],
                               volume.waves[size_t(4 * r + 2)], volume.waves[size_t(4 * r + 3)]);
        return;
    }
}

bool meshInWater(const glm::vec4& sphere, float height, std::span<const WaterVolume> volumes) {
    if (std::isnan(height)) return false;
    for (const WaterVolume& volume : volumes) {
        if (holds(volume, sphere.x, sphere.y, sphere.w) && volume.min.z <= height && height <= volume.max.z + 500.0f)
            return true;
    }
    return false;
}

WaterOptics waterOptics(uint8_t preset) {
    const uint8_t index = uint8_t(preset - 1u);
    if (index >= kWaterPresets.size()) return {};
    const glm::vec3 a = kWaterPresets[index].absorption;
    const glm::vec3 b = kWaterPresets[index].scattering;
    const glm::vec3 albedo = b / (a + b);
    const float luminance = 0.2126f * albedo.r + 0.7152f * albedo.g + 0.0722f * albedo.b;
    WaterOptics out;
    out.extinction = glm::vec4(a * kPerWorldUnit, 1.0f);
    out.hue = glm::vec4(albedo / luminance, 0.0f);
    out.downwelling = glm::vec4(a.r * 0.22f, a.g * 0.34f, a.b * 0.48f, 0.0f) / 1160.0f;
    return out;
}

} // namespace qz::render
