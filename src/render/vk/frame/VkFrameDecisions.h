#pragma once
// The pure decisions of the Vulkan frame recorder: what a frame's options
// and the previous frame's state select, computed without a device so that
// each rule can be checked on its own. drawFrame (VkRendererFrame.cpp)
// applies them.
#include "render/RenderCommon.h"
#include "render/vk/resources/VkSceneRecords.h"
#include "render/water/WaterBlock.h"
#include "scene/model/Environment.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vulkan/vulkan.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz::render::vk {

/// Bytes of texture and mesh data the retained sources may upload per frame.
inline constexpr uint64_t kFrameSourceBudget = 8388608;
/// Timestamps per frame (eleven intervals between them).
inline constexpr uint32_t kGpuTimestamps = 12;
/// Timestamps of an FSR frame's output steps, written beside the frame's
/// own when its timers run: the ends of the upscale, frame generation, the
/// generated image's copy and overlay and the real image's copy (the steps'
/// first start and last end are the frame's timestamps 10 and 11). A step
/// the frame does not take writes no stamp.
inline constexpr uint32_t kFsrTimestamps = 5;
/// The steps' boundaries: timestamp 10, the FSR stamps, timestamp 11.
inline constexpr uint32_t kFsrStepStamps = kFsrTimestamps + 2;
/// Frame time handed on for the first frame, milliseconds.
inline constexpr float kFirstFrameMs = 16.7f;

/// Sample count of the scene targets and pipelines: `msaa` clamped to 1..8,
/// lowered to the highest power of two not above it that `supported`
/// contains (1 always qualifies); 1 whenever FSR runs.
VkSampleCountFlagBits frameSampleCount(int32_t msaa, VkSampleCountFlags supported, bool fsrRuns);

/// The scene colour format: R16G16B16A16_SFLOAT with HDR, else R8G8B8A8_UNORM.
VkFormat frameSceneFormat(bool hdr);

/// The fourteen option values whose change invalidates the temporal
/// histories, each as a float: ray tracing, rays per pixel, RT local
/// lights, RT reflections, RT ambient occlusion, RT sun GI, translated
/// shaders, water mode, FFT ocean, atmosphere level, light shafts, sun
/// shadows, HDR, brightness.
using TemporalKey = std::array<float, 14>;
TemporalKey temporalKey(FrameOptions const& options);

/// True when any value differs by exact comparison; a NaN on either side
/// counts as a difference.
bool temporalKeyChanged(TemporalKey const& previous, TemporalKey const& current);

/// Maps OpenGL clip depth -1..1 to Vulkan's 0..1: identity except
/// z' = 0.5 z + 0.5 w.
glm::mat4 clipCorrection();

/// Row 96 of the light-ramp image as 256 RGBA8 texels (red in the lowest
/// byte): texel x = (curve[x], x, 0, 255) with a shade record, the identity
/// (x, x, 0, 255) without one.
using RampRow = std::array<uint32_t, 256>;
RampRow rampRow(ShadeParams const* shade);

/// The whole 256 x 128 RGBA8 light-ramp image of `environment` with row 96
/// replaced by `row`.
std::vector<uint8_t> rampImageWithRow(scene::Environment const& environment, RampRow const& row);

/// Frame time in milliseconds: kFirstFrameMs without a previous frame, else
/// the time since it clamped to 0.1..1000.
float frameTimeMs(std::optional<std::chrono::steady_clock::time_point> previous,
                  std::chrono::steady_clock::time_point now);

/// Copies light i of `frameLights` over stored light i for every i below
/// both counts; lights beyond the stored count are ignored.
void applyFrameLights(std::vector<scene::Light>& stored, std::span<const scene::Light> frameLights);

/// Copies the adjustable look groups of `look` (fog colour and range, the
/// scaled ambient colour, the water-pass colours) into `environment`; its
/// presence flag, sun switch and sun direction stay. Only when `look` is
/// enabled (`present`) and `environment` exists.
void applyEnvironmentOverride(scene::Environment& environment, scene::Environment const& look);

/// Moves a camera-following mesh so that its applied offset becomes
/// `offset`: model translation and sphere centre change by the difference.
/// Returns whether it moved.
bool followOffset(GpuMesh& mesh, glm::vec3 const& offset);

/// What the scene-copy decision reads.
struct SceneCopyInputs {
    bool waterEnhanced = false;
    float atmosphere = 0.0f;     ///< water block haze.w
    float weather = 0.0f;        ///< water block weather.x
    float underwater = 0.0f;     ///< water block waterPass[2].x
    bool translated = false;     ///< translated shaders draw the scene
    std::span<const ParticleBatch> particles;
    ScreenFilter const* filter = nullptr; ///< the active screen filter, or null
};

/// The frame needs the scene colour and depth copies: enhanced water, an
/// atmosphere or weather level above 0.5, an under-water weight above 0,
/// translated shaders, a particle draw that samples the scene (distortion
/// or soft depth above 0), or an active filter that reads the depth (its
/// depth-of-field switch).
bool sceneCopyNeeded(SceneCopyInputs const& in);

/// The 64-bit mask of the first 64 lights whose shadow flag is set and
/// whose colour components sum to more than 0 (bit i = light i).
uint64_t shadowLightMask(std::span<const scene::Light> lights);

/// Local-light shadow rays: half the rays per pixel (rounded down), 1..32.
uint32_t localShadowRays(int32_t raysPerPixel);

/// The eleven GPU intervals from twelve raw timestamps, in milliseconds
/// (ticks x period ns x 1e-6).
std::array<double, 11> gpuIntervals(std::span<const uint64_t, kGpuTimestamps> ticks, float periodNs);

/// The boundaries of the FSR steps: `start` (timestamp 10), the FSR stamps
/// read with their availability (value, availability; kFsrTimestamps pairs)
/// and `end` (timestamp 11). A stamp not written (a step not taken) is the
/// boundary before it: its step lasts 0.
std::array<uint64_t, kFsrStepStamps> fsrStepStamps(uint64_t start,
                                                   std::span<const uint64_t, 2 * kFsrTimestamps> results,
                                                   uint64_t end);

/// The six FSR step intervals from their seven boundaries, the same way.
std::array<double, 6> fsrStepIntervals(std::span<const uint64_t, kFsrStepStamps> ticks, float periodNs);

/// True when the screen filter keeps its output as the next frame's
/// feedback: it is active and its feedback amount is above 0 or its
/// feedback factor below 1.
bool filterKeepsFeedback(ScreenFilter const* filter);

}  // namespace qz::render::vk
