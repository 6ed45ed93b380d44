// The pure decisions of the Vulkan frame recorder.
#include "render/vk/frame/VkFrameDecisions.h"

#include "render/ScreenFilter.h"
#include "render/translated/LightTextures.h"

#include <algorithm>
#include <cstring>

namespace qz::render::vk {

VkSampleCountFlagBits frameSampleCount(int32_t msaa, VkSampleCountFlags supported, bool fsrRuns) {
    if (fsrRuns) return VK_SAMPLE_COUNT_1_BIT;
    const int32_t wanted = std::clamp(msaa, 1, 8);
    for (uint32_t samples = 8; samples > 1; samples /= 2) {
        if (int32_t(samples) <= wanted && (supported & samples) != 0) return VkSampleCountFlagBits(samples);
    }
    return VK_SAMPLE_COUNT_1_BIT;
}

VkFormat frameSceneFormat(bool hdr) {
    return hdr ? VK_FORMAT_R16G16B16A16_SFLOAT : VK_FORMAT_R8G8B8A8_UNORM;
}

TemporalKey temporalKey(FrameOptions const& o) {
    return {float(o.rtMode),       float(o.raysPerPixel),   float(o.rtLights),  float(o.rtReflections),
            float(o.rtAo),         float(o.rtGi),           float(o.originalShaders), float(o.water),
            float(o.oceanFft),     float(o.atmosphere),     float(o.lightShafts), float(o.sunShadows),
            float(o.hdr),          o.brightness};
}

bool temporalKeyChanged(TemporalKey const& previous, TemporalKey const& current) {
    for (size_t i = 0; i < previous.size(); ++i) {
        // A NaN compares unequal to everything, itself included.
        if (!(previous[i] == current[i])) return true;
    }
    return false;
}

glm::mat4 clipCorrection() {
    glm::mat4 m(1.0f);
    m[2][2] = 0.5f;  // z' = 0.5 z ...
    m[3][2] = 0.5f;  //      ... + 0.5 w
    return m;
}

RampRow rampRow(ShadeParams const* shade) {
    RampRow row{};
    for (uint32_t x = 0; x < 256; ++x) {
        const uint32_t red = shade != nullptr ? shade->curve[x] : x;
        row[x] = red | (x << 8) | (255u << 24);
    }
    return row;
}

std::vector<uint8_t> rampImageWithRow(scene::Environment const& environment, RampRow const& row) {
    std::vector<uint8_t> image = lightRampImage(environment);
    const size_t bytes = size_t(kRampImageWidth) * kRampImageHeight * 4;
    if (image.size() != bytes) image.assign(bytes, 0);
    uint8_t* dst = image.data() + size_t(kRampRows) * kRampImageWidth * 4;
    for (size_t x = 0; x < row.size(); ++x) {
        for (size_t c = 0; c < 4; ++c) dst[4 * x + c] = uint8_t(row[x] >> (8 * c));
    }
    return image;
}

float frameTimeMs(std::optional<std::chrono::steady_clock::time_point> previous,
                  std::chrono::steady_clock::time_point now) {
    if (!previous) return kFirstFrameMs;
    const double ms = std::chrono::duration<double, std::milli>(now - *previous).count();
    return float(std::clamp(ms, 0.1, 1000.0));
}

void applyFrameLights(std::vector<scene::Light>& stored, std::span<const scene::Light> frameLights) {
    const size_t count = std::min(stored.size(), frameLights.size());
    for (size_t i = 0; i < count; ++i) stored[i] = frameLights[i];
}

void applyEnvironmentOverride(scene::Environment& environment, scene::Environment const& look) {
    if (!look.present || !environment.present) return;
    // The same groups the OpenGL back end replaces.
    environment.fogColor = look.fogColor;
    environment.fogNear = look.fogNear;
    environment.fogFar = look.fogFar;
    environment.scaledColor = look.scaledColor;
    environment.waterPass = look.waterPass;
}

bool followOffset(GpuMesh& mesh, glm::vec3 const& offset) {
    if (mesh.skyAnchor == offset) return false;
    const glm::vec3 delta = offset - mesh.skyAnchor;
    mesh.model[3] += glm::vec4(delta, 0.0f);
    mesh.sphere += glm::vec4(delta, 0.0f);
    mesh.skyAnchor = offset;
    return true;
}

bool sceneCopyNeeded(SceneCopyInputs const& in) {
    if (in.waterEnhanced || in.atmosphere > 0.5f || in.weather > 0.5f || in.underwater > 0.0f) return true;
    if (in.translated) return true;
    const bool particlesSample = std::any_of(in.particles.begin(), in.particles.end(), [](ParticleBatch const& b) {
        return b.distortion > 0.0f || b.softScale > 0.0f;
    });
    if (particlesSample) return true;
    return in.filter != nullptr && in.filter->active() && in.filter->dof != 0;
}

uint64_t shadowLightMask(std::span<const scene::Light> lights) {
    uint64_t mask = 0;
    const size_t count = std::min<size_t>(lights.size(), 64);
    for (size_t i = 0; i < count; ++i) {
        scene::Light const& l = lights[i];
        if (l.shadow != 0 && l.colour.x + l.colour.y + l.colour.z > 0.0f) mask |= uint64_t(1) << i;
    }
    return mask;
}

uint32_t localShadowRays(int32_t raysPerPixel) {
    return uint32_t(std::clamp(raysPerPixel / 2, 1, 32));
}

namespace {

/// The N intervals between N + 1 consecutive stamps, milliseconds.
template <size_t N>
std::array<double, N> intervals(std::span<const uint64_t, N + 1> ticks, float periodNs) {
    std::array<double, N> out{};
    for (size_t i = 0; i < N; ++i) {
        // Unsigned difference: a later stamp below an earlier one (a wrapped
        // counter) still gives the elapsed ticks.
        const uint64_t delta = ticks[i + 1] - ticks[i];
        out[i] = double(delta) * double(periodNs) * 1e-6;
    }
    return out;
}

}  // namespace

std::array<double, 11> gpuIntervals(std::span<const uint64_t, kGpuTimestamps> ticks, float periodNs) {
    return intervals<11>(ticks, periodNs);
}

std::array<uint64_t, kFsrStepStamps> fsrStepStamps(uint64_t start,
                                                   std::span<const uint64_t, 2 * kFsrTimestamps> results,
                                                   uint64_t end) {
    std::array<uint64_t, kFsrStepStamps> out{};
    out[0] = start;
    for (uint32_t i = 0; i < kFsrTimestamps; ++i) out[i + 1] = results[2 * i + 1] != 0 ? results[2 * i] : out[i];
    out[kFsrStepStamps - 1] = end;
    return out;
}

std::array<double, 6> fsrStepIntervals(std::span<const uint64_t, kFsrStepStamps> ticks, float periodNs) {
    return intervals<6>(ticks, periodNs);
}

bool filterKeepsFeedback(ScreenFilter const* filter) {
    return filter != nullptr && filter->active() &&
           (filter->feedbackAmount > 0.0f || filter->feedbackKeep < 1.0f);
}

}  // namespace qz::render::vk
