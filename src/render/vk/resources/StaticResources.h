#pragma once
// The renderer's static resources: everything a frame needs that depends on
// neither a scene nor the swapchain size. Samplers, the two shadow maps, the
// per-frame uniform blocks with their descriptor sets, the FFT ocean's
// buffers, image, compute pipeline and sets, the default images that stand
// in for missing textures, and the translated shaders' frame-block sets.
//
// Made once by createStaticResources at the end of device set-up and kept
// until shutdown (destroyStaticResources). The record holds plain handles;
// handles land in it as they are made, so that after a throw
// destroyStaticResources releases exactly what exists.
//
// writeTargetDescriptors points the per-frame sets at the swapchain-sized
// targets; it runs here (before any target exists) and again after every
// rebuild of those targets, so that no set points at a destroyed image.

#include "render/vk/device/GpuMemory.h"
#include "render/vk/device/VkDevice.h"
#include "render/vk/resources/Layouts.h"
#include "render/vk/resources/Upload.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <span>

namespace qz::render::vk {

/// Sizes of the shadow maps (texels). The sun map holds the three sun
/// cascades side by side.
inline constexpr uint32_t kSunShadowWidth = 6144;
inline constexpr uint32_t kSunShadowHeight = 2048;
inline constexpr uint32_t kOrigShadowWidth = 4096;
inline constexpr uint32_t kOrigShadowHeight = 3072;

/// Bytes of the per-frame uniform blocks.
inline constexpr VkDeviceSize kShadowBlockBytes = 304;     ///< SunShadowBlock
inline constexpr VkDeviceSize kWaterBlockBytes = 13808;    ///< WaterBlock
inline constexpr VkDeviceSize kFrameBlockBytes = 31776;    ///< translated shaders' frame block

/// The ocean's fixed sizes.
inline constexpr VkDeviceSize kOceanSpectrum128Bytes = 786432;  ///< 128-grid tables, at offset 0
inline constexpr VkDeviceSize kOceanSpectrum64Bytes = 196608;   ///< 64-grid tables, after the 128 ones
inline constexpr VkDeviceSize kOceanSpectrumBytes = kOceanSpectrum128Bytes + kOceanSpectrum64Bytes;
inline constexpr VkDeviceSize kOceanWorkBytes = 1572864;
inline constexpr uint32_t kOceanImageSize = 128;      ///< width and height of level 0
inline constexpr uint32_t kOceanLevels = 8;
inline constexpr uint32_t kOceanLayers = 9;           ///< three per cascade
inline constexpr uint32_t kOceanSets = 8;
inline constexpr uint32_t kOceanPushBytes = 80;
inline constexpr char const* kOceanShader = "shaders/ocean.comp";

/// The storage levels (read a at binding 2, write b at binding 3) of ocean
/// set s: a chain down the mip levels, the last set going from level 1 back
/// to level 0.
inline constexpr std::array<std::array<uint32_t, 2>, kOceanSets> kOceanSetLevels{{
    {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {1, 0}}};

/// Splash sets per frame: 0 reads the depth copy, 1 the splash accumulation,
/// 2 the splash resolve image.
inline constexpr uint32_t kSplashSetsPerFrame = 3;

/// Descriptor pool figures (max sets, then descriptors by type).
inline constexpr uint32_t kStaticPoolSets = 8;
inline constexpr uint32_t kStaticPoolSamplers = 12;
inline constexpr uint32_t kStaticPoolUniforms = 2;
inline constexpr uint32_t kWaterPoolSets = 10;
inline constexpr uint32_t kWaterPoolSamplers = 24;
inline constexpr uint32_t kWaterPoolUniforms = 10;
inline constexpr uint32_t kOceanPoolSets = 8;
inline constexpr uint32_t kOceanPoolStorageBuffers = 16;
inline constexpr uint32_t kOceanPoolStorageImages = 16;
inline constexpr uint32_t kOrigStaticPoolSets = 4;
inline constexpr uint32_t kOrigStaticPoolUniforms = 4;

/// The six static samplers.
enum class StaticSampler { Scene, Font, Post, Blur, Shadow, Ocean };

/// The creation record of a static sampler for a device whose anisotropy
/// limit is `maxAnisotropy` (1 when anisotropic filtering is not offered).
/// The scene sampler filters anisotropically at `maxAnisotropy` when it is
/// above 1; the ocean sampler likewise at min(max(maxAnisotropy, 1), 8).
VkSamplerCreateInfo staticSamplerInfo(StaticSampler which, float maxAnisotropy);

/// A per-frame host-visible, coherent uniform buffer, persistently mapped.
/// The memory belongs to the renderer's pool.
using FrameBuffers = std::array<GpuBuffer, kFramesInFlight>;

/// Everything createStaticResources makes. Null handles for what does not
/// exist (yet). Lives until destroyStaticResources.
struct StaticResources {
    VkSampler sceneSampler = VK_NULL_HANDLE;   ///< linear, repeat, anisotropic, max LOD 1000
    VkSampler fontSampler = VK_NULL_HANDLE;    ///< nearest, clamp, max LOD 0
    VkSampler postSampler = VK_NULL_HANDLE;    ///< linear, nearest mips, clamp, max LOD 0
    VkSampler blurSampler = VK_NULL_HANDLE;    ///< linear, clamp, max LOD 1000
    VkSampler shadowSampler = VK_NULL_HANDLE;  ///< linear, clamp, compare less-or-equal
    VkSampler oceanSampler = VK_NULL_HANDLE;   ///< linear, repeat, anisotropy at most 8

    /// Depth images (shadow format, one level and layer, depth aspect), in
    /// shader-read-only layout once made.
    GpuImage sunShadowMap;   ///< kSunShadowWidth x kSunShadowHeight
    GpuImage origShadowMap;  ///< kOrigShadowWidth x kOrigShadowHeight

    FrameBuffers shadowBlocks{};       ///< kShadowBlockBytes each
    FrameBuffers waterBlocks{};        ///< kWaterBlockBytes each
    FrameBuffers frameBlocks{};        ///< kFrameBlockBytes each, main view
    FrameBuffers mirrorFrameBlocks{};  ///< kFrameBlockBytes each, mirrored view

    VkDescriptorPool staticPool = VK_NULL_HANDLE;
    /// shadowSetLayout: 0 = shadow map (shadowSampler), 1 = shadowBlocks[i];
    /// 2 and 3 are written by the indirect-lighting target build.
    std::array<VkDescriptorSet, kFramesInFlight> shadowSets{};
    VkDescriptorSet postSet = VK_NULL_HANDLE;       ///< setLayout; written by the swapchain build
    VkDescriptorSet whiteSet = VK_NULL_HANDLE;      ///< setLayout: whiteImage with sceneSampler
    VkDescriptorSet debugFontSet = VK_NULL_HANDLE;  ///< setLayout: debugFontImage with fontSampler

    VkDescriptorPool waterPool = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, kFramesInFlight> waterSets{};      ///< waterSetLayout
    std::array<VkDescriptorSet, kFramesInFlight> postWaterSets{};  ///< postWaterSetLayout
    std::array<std::array<VkDescriptorSet, kSplashSetsPerFrame>, kFramesInFlight> splashSets{};

    /// The FFT ocean.
    GpuBuffer oceanSpectrum;  ///< device-local, kOceanSpectrumBytes: the cascade tables
    GpuBuffer oceanWork;      ///< device-local, kOceanWorkBytes
    /// R16G16B16A16_SFLOAT, 128 x 128, 8 levels, 9 layers, general layout;
    /// `view` is a 2D array over all levels and layers.
    GpuImage oceanImage;
    std::array<VkImageView, kOceanLevels> oceanStorage{};  ///< 2D array views of one level each, all layers
    VkDescriptorSetLayout oceanSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout oceanLayout = VK_NULL_HANDLE;
    VkPipeline oceanPipeline = VK_NULL_HANDLE;
    VkDescriptorPool oceanPool = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, kOceanSets> oceanSets{};

    /// Default images, in shader-read-only layout once uploaded.
    GpuImage whiteImage;       ///< 1 x 1 RGBA8, opaque white
    GpuImage debugFontImage;   ///< 128 x 48 R8, the debug font coverage
    GpuImage defaultCube;      ///< 1 x 1 RGBA8 cube, all bytes 0xFF
    GpuImage lightRampImage;   ///< the light-ramp image of an environment without lights
    GpuImage cookieImage;      ///< the cookie array without cookies (all 255)
    uint32_t cookieLayers = 0; ///< array layers of cookieImage

    VkDescriptorPool origStaticPool = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, kFramesInFlight> frameBlockSets{};        ///< origFrameLayout: frameBlocks[i]
    std::array<VkDescriptorSet, kFramesInFlight> mirrorFrameBlockSets{};  ///< origFrameLayout: mirrorFrameBlocks[i]
};

/// A translated-shader material set that samples frame images, with the
/// 32-bit mask of the stages that do.
struct StageSet {
    VkDescriptorSet set = VK_NULL_HANDLE;
    uint32_t mask = 0;
};

/// The swapchain-sized targets the per-frame sets sample. A null view is a
/// target that does not exist; the white image stands in for it.
struct FrameTargets {
    VkImageView sceneCopy = VK_NULL_HANDLE;       ///< scene-colour copy
    VkImageView depthCopy = VK_NULL_HANDLE;       ///< depth copy
    VkImageView ripples = VK_NULL_HANDLE;         ///< ripple height field
    VkImageView filterBlur = VK_NULL_HANDLE;      ///< filter blur chain
    VkImageView feedback = VK_NULL_HANDLE;        ///< feedback chain
    VkImageView splashAccum = VK_NULL_HANDLE;     ///< splash accumulation
    VkImageView splashResolve = VK_NULL_HANDLE;   ///< splash resolve
    VkImageView reflection = VK_NULL_HANDLE;      ///< half-size reflection colour
    /// Material sets whose mask bits 0-15 sample the reflection colour at
    /// binding bit + 1.
    std::span<const StageSet> waterStageSets;
    /// Material sets whose mask bits 0-15 sample the scene-colour copy at
    /// binding bit + 1, and bits 16-31 the depth copy at binding bit - 15.
    std::span<const StageSet> screenStageSets;
};

/// Creates every static resource in the renderer's start-up order, with
/// `d.device`, `d.shadowFormat` and `d.maxAnisotropy` of the device record,
/// memory from `memory`, the set layouts and pipeline cache of `layouts`,
/// and one-shot submissions through `oneShot`. `out` must be empty. Throws
/// the vkCheck error of the first failing call; what was made stays in
/// `out` for destroyStaticResources.
void createStaticResources(VulkanDevice const& d, GpuAllocator& memory, Layouts const& layouts,
                           OneShotContext const& oneShot, StaticResources& out);

/// Points the per-frame water, post-water and splash sets at their uniform
/// blocks, the ocean image and `targets` (the white image for a missing
/// target; the image bindings only once the white image exists), and, when
/// both the scene-colour and depth copies exist, the stage bindings of the
/// translated material sets (one binding per update, in list and bit order).
void writeTargetDescriptors(VkDevice device, StaticResources const& r, FrameTargets const& targets);

/// Allocates one set of `setLayout` from `pool` and writes binding 0 with
/// `sampler` and `view` in shader-read-only layout. Throws the vkCheck error
/// "vkAllocateDescriptorSets(device_, &ai, &set)".
VkDescriptorSet makeTextureSet(VkDevice device, VkDescriptorSetLayout setLayout, VkDescriptorPool pool,
                               VkImageView view, VkSampler sampler);

/// Destroys every handle of `r` that exists (pools with their sets, the
/// pipeline and layouts, views and images, buffers, samplers) and clears
/// it. Memory stays with its pool. The GPU must be done with all of it.
void destroyStaticResources(VkDevice device, StaticResources& r);

} // namespace qz::render::vk
