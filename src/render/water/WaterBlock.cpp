#include "render/water/WaterBlock.h"

#include "render/ScreenFilter.h"
#include "render/translated/FrameBlock.h"
#include "render/water/Ocean.h"
#include "render/water/Water.h"
#include "scene/model/Environment.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

namespace qz::render {
namespace {

constexpr glm::vec3 kDefaultFogColour{0.08f, 0.09f, 0.11f};
constexpr float kDefaultFogStart = 1000.0f;
constexpr float kDefaultFogEnd = 30000.0f;
constexpr glm::vec3 kDefaultAmbient{0.35f, 0.35f, 0.38f};
constexpr float kSunCausticStrength = 0.8f;
constexpr int kMaxWaterDebug = 5;
constexpr float kWorldUnitsPerMetre = 290.0f;
/// Haze base height below the camera when the frame has no water, world units.
constexpr float kDryHazeDrop = 250.0f;

/// Packs bytes four to a 32-bit word, first byte lowest, four words to an
/// element: byte i lands in component (i >> 2) & 3 of element i >> 4.
void packBytes(std::span<const uint8_t> bytes, std::span<glm::uvec4> out) {
    const size_t n = std::min(bytes.size(), out.size() * 16);
    for (size_t i = 0; i < n; ++i)
        out[i >> 4][int((i >> 2) & 3)] |= uint32_t(bytes[i]) << (8 * (i & 3));
}

/// Squared distance from `p` to the box (0 inside or on a face); NaN input
/// sorts last.
float boxDistanceSquared(const WaterVolume& volume, const glm::vec3& p) {
    const glm::vec3 q = glm::min(glm::max(p, volume.min), volume.max);
    const float d = glm::dot(p - q, p - q);
    return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
}

bool boxHolds(const WaterVolume& volume, const glm::vec3& p) {
    return glm::all(glm::lessThanEqual(volume.min, p)) && glm::all(glm::lessThanEqual(p, volume.max));
}

bool hasSeaWaves(const WaterVolume& volume) {
    return volume.waves[12] != 0.0f || volume.waves[13] != 0.0f || volume.waves[14] != 0.0f ||
           volume.waves[15] != 0.0f;
}

/// Indices 0..keys.size()-1 ordered by ascending key, ties in list order.
std::vector<size_t> nearestFirst(const std::vector<float>& keys) {
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    return order;
}

void sunAndFog(WaterBlock& out, const Camera& camera, const scene::Environment& env,
               std::span<const WaterVolume> volumes) {
    out.sunDir = glm::vec4(towardSun(env), 1.0f);
    const bool sun = env.present && env.hasSun;
    out.sunColor = sun ? glm::vec4(env.sunColor, kSunCausticStrength) : glm::vec4(1, 1, 1, 0);
    const bool inside = std::any_of(volumes.begin(), volumes.end(), [&](const WaterVolume& v) {
        return boxHolds(v, camera.position);
    });
    const float submerged = inside ? 1.0f : 0.0f;
    if (env.present) {
        const float end = env.fogFar > env.fogNear ? env.fogFar : kDefaultFogEnd;
        out.fogColor = glm::vec4(env.fogColor, submerged);
        out.fogRange = glm::vec4(env.fogNear, end, 1.0f, 1.0f);
    } else {
        out.fogColor = glm::vec4(kDefaultFogColour, submerged);
        out.fogRange = glm::vec4(kDefaultFogStart, kDefaultFogEnd, 1.0f, 1.0f);
    }
}

void underwaterLook(WaterBlock& out, const UnderwaterLook& look) {
    if (look.fogOverride != 0) {
        out.fogColor = glm::vec4(look.fogColour, out.fogColor.w);
        out.fogRange.x = look.fogStart;
        out.fogRange.y = std::max(look.fogStart + 1.0f, look.fogEnd);
    }
    if (look.fullFogDistance > 0.0f) {
        out.waterPass[0] = look.surfaceColour;
        out.waterPass[1] = glm::vec4(look.deepColour, look.fullFogDistance);
        out.waterPass[2].x = look.passWeight;
    }
    if (look.rayWeight > 0.0f) {
        out.waterPass[2].y = look.rayWeight;
        packBytes(look.rays, out.rays);
    }
}

void screenFilter(WaterBlock& out, const ScreenFilter* filter) {
    if (!filter || !filter->active()) {
        out.filters[5] = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f); // keep 1, zoom x 1
        out.filters[7] = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f); // zoom y 1
        return;
    }
    const ScreenFilter& f = *filter;
    out.filters[0] = glm::vec4(f.alphaA, f.blurA, f.dof ? 1.0f : 0.0f, f.force ? 1.0f : 0.0f);
    out.filters[1] = glm::vec4(f.tintA, f.finishMatrix ? 1.0f : 0.0f);
    out.filters[2] = glm::vec4(f.amountC, f.blurC, f.dofScale, f.dofBias);
    out.filters[3] = glm::vec4(f.addTint, 0.0f);
    out.filters[4] = glm::vec4(f.alphaTint, f.alphaTintAmount);
    out.filters[5] = glm::vec4(f.feedbackKeep, f.feedbackAmount, f.feedbackBlur, f.feedbackZoomX);
    out.filters[6] = glm::vec4(f.feedbackColor, f.feedbackAngle);
    out.filters[7] = glm::vec4(f.feedbackZoomY, f.noiseAlpha, f.noiseCells, 0.0f);
    out.filters[8] = glm::vec4(f.noiseColor, f.noiseSeed);
    packBytes(f.lut, out.filterLut);
}

void oceanTerms(WaterBlock& out, bool highDetail) {
    const ocean::Tables& tables = ocean::buildCascades();
    const ocean::GridParams& grid = highDetail ? tables.grid128 : tables.grid64;
    const float s0 = grid.heightSigma[0], s1 = grid.heightSigma[1];
    out.ocean[0] = glm::vec4(1.0f, highDetail ? 0.0f : 1.0f, highDetail ? 128.0f : 64.0f,
                             std::sqrt(s0 * s0 + s1 * s1));
    out.ocean[1] = glm::vec4(kWorldUnitsPerMetre * grid.tile[0], kWorldUnitsPerMetre * grid.tile[1],
                             kWorldUnitsPerMetre * grid.tile[2], 1.0f);
}

/// Writes the nearest volumes; returns the surface height of the nearest
/// one, or NaN without volumes.
float nearestVolumes(WaterBlock& out, const glm::vec3& eye, std::span<const WaterVolume> volumes) {
    std::vector<float> keys;
    keys.reserve(volumes.size());
    for (const WaterVolume& v : volumes) keys.push_back(boxDistanceSquared(v, eye));
    const std::vector<size_t> order = nearestFirst(keys);
    const size_t n = std::min(order.size(), kWaterBlockVolumes);
    for (size_t i = 0; i < n; ++i) {
        out.volumes[2 * i] = glm::vec4(volumes[order[i]].min, 0.0f);
        out.volumes[2 * i + 1] = glm::vec4(volumes[order[i]].max, 0.0f);
    }
    out.detail.w = float(n);
    return n > 0 ? volumes[order[0]].max.z : std::numeric_limits<float>::quiet_NaN();
}

void nearestLamps(WaterBlock& out, const glm::vec3& eye, std::span<const scene::Light> lights) {
    std::vector<const scene::Light*> lamps;
    std::vector<float> keys;
    for (const scene::Light& light : lights) {
        if (!(light.radius > 0.0f)) continue;
        const float d = glm::dot(light.position - eye, light.position - eye);
        lamps.push_back(&light);
        keys.push_back(std::isnan(d) ? std::numeric_limits<float>::infinity() : d);
    }
    const std::vector<size_t> order = nearestFirst(keys);
    const size_t n = std::min(order.size(), kWaterBlockLamps);
    for (size_t i = 0; i < n; ++i) {
        const scene::Light& light = *lamps[order[i]];
        out.lamps[i] = glm::vec4(light.position, light.radius);
        out.lampColor[i] = glm::vec4(light.colour, 0.0f);
    }
}

void atmosphereAndWeather(WaterBlock& out, const glm::vec3& eye, float nearestSurface,
                          const scene::Environment& env, const FrameOptions& options) {
    if (options.atmosphere > 0) {
        const float base =
            std::isnan(nearestSurface) ? eye.z - kDryHazeDrop : std::min(nearestSurface, eye.z);
        float mode = 0.0f;
        if (env.present && env.hasSun) mode = options.lightShafts && options.atmosphere != 1 ? 2.0f : 1.0f;
        out.haze = glm::vec4(1.0f / 60000.0f, 1.0f / 2200.0f, base, float(options.atmosphere));
        out.mist = glm::vec4(1.0f / 30000.0f, 1.0f / 300.0f, base, mode);
    }
    const bool precipitation = options.weather == 1 || options.weather == 2;
    if (precipitation && options.weatherAmount > 0.0f)
        out.weather = glm::vec4(float(options.weather), std::min(options.weatherAmount, 1.0f),
                                options.wind.x, options.wind.y);
}

} // namespace

void makeWaterBlock(WaterBlock& out, const Camera& camera, int32_t width, int32_t height,
                    const glm::mat4& viewProj, const scene::Environment& environment,
                    const FrameOptions& options) {
    out = WaterBlock{};
    const glm::vec3 eye = camera.position;
    const std::span<const WaterVolume> volumes = options.waterVolumes;
    out.viewProj = viewProj;
    out.invViewProj = glm::inverse(viewProj);
    out.eye = glm::vec4(eye, options.time);
    out.screen = glm::vec4(float(width), float(height), width > 0 ? 1.0f / float(width) : 0.0f,
                           height > 0 ? 1.0f / float(height) : 0.0f);
    sunAndFog(out, camera, environment, volumes);
    if (options.look) underwaterLook(out, *options.look);
    screenFilter(out, options.screenFilter);

    const RippleField& field = options.ripples;
    out.ripple = glm::vec4(field.origin, field.cellSize, field.extra);
    out.rippleInfo = glm::vec4(float(field.size), field.usable() ? 1.0f : 0.0f, 0.0f, 0.0f);
    waterWaves(out.seaWaves, volumes, eye.x, eye.y, 1.0f);

    if (options.water == 1) {
        if (options.oceanFft && std::any_of(volumes.begin(), volumes.end(), hasSeaWaves))
            oceanTerms(out, options.waterDetail);
        const WaterOptics optics = waterOptics(options.waterColor);
        out.optics = {optics.extinction, optics.hue, optics.downwelling};
    }

    out.ambient = environment.present ? glm::vec4(environment.scaledColor, 0.0f)
                                      : glm::vec4(kDefaultAmbient, 0.0f);
    out.detail.x = options.waterDetail ? 1.0f : 0.0f;
    out.detail.y = float(std::clamp(options.waterDebug, 0, kMaxWaterDebug));
    out.detail.z = kWaterDetailAmplitude;
    const float nearestSurface = nearestVolumes(out, eye, volumes);
    if (options.waterDetail) nearestLamps(out, eye, environment.lights);
    atmosphereAndWeather(out, eye, nearestSurface, environment, options);
}

} // namespace qz::render
