#pragma once
// The presentation swapchain and every render target whose size follows the
// window.
//
// `recreateSwapchain` (re)builds, for the window's current size, the
// swapchain with one image view and one binary present semaphore per image,
// and the size-dependent targets the frame draws into (scene depth and
// colour, their copies, the splash pair, the half-size reflection and the
// two half-size mip chains, the MSAA colour buffers, and the half-resolution
// indirect-lighting images when ray tracing is in use). Every target lives in
// one memory pool of its own (block size 0: each image gets a block of its
// exact size), which is emptied whenever the targets are rebuilt, so nothing
// survives a rebuild. `destroySwapchain` tears all of it down.
//
// With FSR active the scene is rendered at the size the quality ratio gives,
// the scene depth becomes sampleable, the FSR images are made (motion
// vectors, reactive mask and colour input at render size, the upscaled and
// generated images at display size) and frame generation adds one
// swapchain image. The FSR contexts themselves are the renderer's.
//
// The rules (extent, image count, present mode, composite alpha, the target
// table) are pure functions so that they can be checked without a surface.
#include "render/RenderCommon.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/resources/Upload.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qz::render::vk {

struct VulkanDevice;

// ---------------------------------------------------------------------------
// Rules

/// Present mode: FIFO with vsync; without it the first of MAILBOX, IMMEDIATE
/// that `offered` lists, else FIFO (the one mode every surface offers).
VkPresentModeKHR choosePresentMode(bool vsync, std::span<VkPresentModeKHR const> offered);

/// The swapchain extent: the surface's current extent, unless its width is
/// UINT32_MAX (the surface lets the swapchain decide), in which case each side
/// of `viewport` (negative counts as 0) is clamped into
/// [minImageExtent, maxImageExtent]. Either side may come out 0 (a minimised
/// window).
VkExtent2D chooseSwapchainExtent(VkSurfaceCapabilitiesKHR const& caps, Viewport viewport);

/// minImageCount + 1 (+ 1 more with `frameGeneration`), clamped to
/// maxImageCount unless that is 0 (no limit).
uint32_t swapchainImageCount(VkSurfaceCapabilitiesKHR const& caps, bool frameGeneration = false);

/// Display size / render size of FSR quality `quality` (0 native 1.0,
/// 1 quality 1.5, 2 balanced 1.7, 3 performance 2.0, 4 ultra performance
/// 3.0); the index is clamped to 0..4 first.
float fsrQualityRatio(int32_t quality);

/// The render extent of FSR quality `quality` for display extent `display`:
/// each side divided (as float) by the ratio and truncated, 0 becoming 1.
VkExtent2D fsrRenderExtent(VkExtent2D display, int32_t quality);

/// The off reason recorded when FSR is active but the swapchain images
/// cannot be blit destinations.
inline constexpr char kFsrNoBlitTarget[] = "swapchain images cannot be blit targets";

/// VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR when `supported` has it, else the lowest
/// bit of `supported`; OPAQUE when `supported` is 0.
VkCompositeAlphaFlagBitsKHR chooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported);

/// Swapchain image usage: colour attachment plus whichever of transfer
/// source / destination the surface supports.
VkImageUsageFlags swapchainUsage(VkImageUsageFlags supported);

/// Half render size of the reflection and the mip chains: each side
/// `side < 4 ? 1 : side / 2` (so 2 and 3 give 1).
VkExtent2D halfExtent(VkExtent2D render);

/// Mip levels of the two half-size chains: min(floor(log2(max(w, h))) + 1, 6)
/// of the half extent (1 for a 1 x 1 half extent).
uint32_t chainLevels(VkExtent2D half);

/// Extent of the indirect-lighting images: each side (side + 1) / 2, rounded
/// up unlike halfExtent (3 gives 2).
VkExtent2D indirectExtent(VkExtent2D render);

/// Number of indirect-lighting images.
inline constexpr uint32_t kIndirectTargets = 11;

/// Format of indirect-lighting image `index` (0..10): 3 is R8G8B8A8_UNORM,
/// 6 and 7 are R32G32_SFLOAT, the rest R16G16B16A16_SFLOAT.
VkFormat indirectFormat(uint32_t index);

/// The render configuration the targets follow (set by the frame recorder
/// before it marks the swapchain out of date).
struct RenderConfig {
    /// Samples of the scene and reflection depth and MSAA colour: 1, 2, 4 or 8.
    VkSampleCountFlagBits msaaSamples = VK_SAMPLE_COUNT_1_BIT;
    /// Scene colour: R16G16B16A16_SFLOAT with HDR on, else R8G8B8A8_UNORM.
    VkFormat sceneFormat = VK_FORMAT_R8G8B8A8_UNORM;
    /// Depth attachment format (the device's choice).
    VkFormat depthFormat = VK_FORMAT_D32_SFLOAT;
    /// Ray tracing in use: the scene depth is also sampled, and the
    /// indirect-lighting images are made (when their layout exists).
    bool rtActive = false;
    /// FSR is active: render extent by `fsrQuality`, sampled depth, the FSR
    /// images; with `frameGeneration` one more swapchain image and the
    /// generated image.
    bool fsrActive = false;
    bool frameGeneration = false;
    int32_t fsrQuality = 1;
};

/// Which size-dependent target a TargetSpec describes.
enum class TargetId {
    Depth, Color, MsaaColor, SceneCopy, DepthCopy, Splash0, Splash1,
    SceneChain, Reflection, ReflectionDepth, ReflectionMsaa, PostChain,
};

/// How one size-dependent target is made: a 2D image of one layer.
struct TargetSpec {
    TargetId id = TargetId::Depth;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{};                 ///< pixels
    uint32_t mipLevels = 1;
    VkImageUsageFlags usage = 0;
    VkImageAspectFlags aspect = 0;       ///< aspect of the view
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
};

/// The size-dependent targets for `config` at render extent `render`, in the
/// order they are made: the table order, except that the MSAA scene colour
/// comes last (it is made after the frame's descriptor sets are refreshed).
/// The two MSAA colour buffers are listed only when msaaSamples > 1.
std::vector<TargetSpec> targetSpecs(RenderConfig const& config, VkExtent2D render);

// ---------------------------------------------------------------------------
// Records

/// The presentation swapchain. Plain handles: released by destroySwapchain.
/// `images`, `views` and `presentSemaphores` are parallel, in the order
/// vkGetSwapchainImagesKHR returns the images; the present of image i waits
/// on presentSemaphores[i].
struct Swapchain {
    /// Null while the window has no area (nothing is rendered then).
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    /// Surface format and colour space the swapchain was made with (the
    /// device's choice, copied here).
    VkSurfaceFormatKHR format{};
    std::vector<VkImage> images;             ///< owned by the swapchain
    std::vector<VkImageView> views;          ///< 2D, colour aspect, one level and layer
    std::vector<VkSemaphore> presentSemaphores; ///< binary
    /// Swapchain (display) extent in pixels; {0, 0} while `swapchain` is null.
    VkExtent2D extent{};
    /// Usage the images were made with (see swapchainUsage).
    VkImageUsageFlags usage = 0;
    /// Present mode the swapchain was made with (see choosePresentMode).
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_FIFO_KHR;
    /// The images can be blit sources: the surface allows transfer-source
    /// use and the format's optimal-tiling features include blit-source.
    bool readable = false;
    /// The viewport passed to the last recreation; the frame recorder marks
    /// the swapchain out of date when the viewport differs from it.
    Viewport lastViewport{};
    /// The out-of-date mark; cleared at the start of a recreation.
    bool dirty = true;
};

/// The size-dependent render targets. Their memory is the swapchain pool's;
/// a missing target is a cleared GpuImage.
struct SwapchainTargets {
    VkExtent2D renderExtent{};     ///< size the scene is rendered at (the FSR input size with FSR)
    VkExtent2D halfExtent{};       ///< see halfExtent()
    GpuImage depth;                ///< scene depth, msaaSamples samples
    GpuImage color;                ///< resolved scene colour
    GpuImage msaaColor;            ///< only when msaaSamples > 1
    GpuImage sceneCopy;            ///< pre-water copy of the scene colour
    GpuImage depthCopy;            ///< copy of the scene depth, single sample
    std::array<GpuImage, 2> splashTargets; ///< splat target and its blur partner
    GpuImage sceneChain;           ///< half size, chainLevels mips
    GpuImage reflection;           ///< half size, where the mirrored camera renders
    GpuImage reflectionDepth;      ///< half size, msaaSamples samples
    GpuImage reflectionMsaa;       ///< only when msaaSamples > 1
    GpuImage postChain;            ///< half size, chainLevels mips
    uint32_t sceneChainLevels = 0; ///< mip count of both chains
    /// False until the frame recorder has filled the scene chain.
    bool sceneChainValid = false;

    /// Indirect-lighting images (only with ray tracing in use and its
    /// layout present). History pairs that swap roles per frame slot:
    /// A = (1, 2), B = (4, 5), C = (6, 7).
    std::array<GpuImage, kIndirectTargets> indirect;
    VkExtent2D indirectExtent{};   ///< {0, 0} when the images do not exist

    /// FSR images (only while FSR is active): motion vectors (R16G16_SFLOAT),
    /// reactive mask (R8_UNORM) and colour input (swapchain format) at render
    /// size; the upscaled and (with frame generation) generated images
    /// (R8G8B8A8_UNORM, storage) at display size.
    GpuImage fsrMotion;
    GpuImage fsrReactiveMask;
    GpuImage fsrColor;
    GpuImage fsrOutput;
    GpuImage fsrGenerated;

    /// The target record of `id`.
    GpuImage& target(TargetId id);
};

/// What a recreation reads of the renderer besides the device record. The
/// handles are borrowed. The optional parts are skipped when null / empty.
struct SwapchainInputs {
    RenderConfig config;
    /// For the first-layout and clearing submissions, and the queue mutex the
    /// device wait is made under. Must be complete.
    OneShotContext oneShot;
    /// Blocks until the present thread has no request queued or in hand;
    /// empty while there is no present thread.
    std::function<void()> waitPresentIdle;
    /// Rewrites the frame descriptor sets that sample the targets; run once
    /// the targets (but not yet the MSAA scene colour) exist.
    std::function<void(SwapchainTargets const&)> refreshFrameSets;
    /// The post pass's set and sampler: binding 0 gets the scene colour.
    VkDescriptorSet postSet = VK_NULL_HANDLE;
    VkSampler postSampler = VK_NULL_HANDLE;

    /// Indirect lighting: the images are made only when config.rtActive and
    /// `indLayout` is set; then every field below must be set too.
    VkPipelineLayout indLayout = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, 2> indSets{};    ///< one per frame slot
    std::array<VkDescriptorSet, 2> shadowSets{}; ///< bindings 2 and 3 get indirect results
    VkSampler fontSampler = VK_NULL_HANDLE;      ///< nearest sampler of those bindings
    /// Records the clearing of the new indirect images, leaving them in the
    /// layout the indirect-lighting pass expects.
    std::function<void(VkCommandBuffer, SwapchainTargets const&)> clearIndirectTargets;
    /// The indirect-lighting pass's history stamp; reset to 0 so that its
    /// next run starts without history.
    int64_t* indirectStamp = nullptr;
    /// FSR's off reason: set to kFsrNoBlitTarget when FSR is active but the
    /// surface offers no transfer-destination use (FSR then stays off for
    /// this swapchain). May be null.
    std::string* fsrOffReason = nullptr;
};

// ---------------------------------------------------------------------------
// Operations

/// Rebuilds the swapchain and the targets for `viewport`: waits for the
/// present thread (when any) and, under the queue mutex, for the device;
/// clears `sc.dirty`; stores `viewport` in `sc.lastViewport`; reads the
/// surface capabilities; then recreateSwapchainWith. `memory` is the pool of
/// the targets (reset here: block size 0, no device addresses, the device's
/// memory properties and granularity). Throws the result check's error of a
/// failing call; what exists then stays in `sc` / `targets` for
/// destroySwapchain(..., sc.swapchain).
void recreateSwapchain(VulkanDevice const& device, VkSurfaceKHR surface, GpuAllocator& memory, bool vsync,
                       SwapchainInputs const& inputs, Viewport viewport, Swapchain& sc, SwapchainTargets& targets);

/// The rebuild after the waits, for surface capabilities `caps`: the old
/// swapchain is taken out of `sc`; with an empty extent everything is
/// destroyed and `sc.swapchain` stays null; otherwise the new swapchain is
/// made (with the old one as its old swapchain), the old resources are
/// destroyed, and the views, semaphores and targets are made anew. When the
/// swapchain creation fails the old resources are destroyed before the throw.
void recreateSwapchainWith(VulkanDevice const& device, VkSurfaceKHR surface, GpuAllocator& memory, bool vsync,
                           SwapchainInputs const& inputs, Viewport viewport, VkSurfaceCapabilitiesKHR const& caps,
                           Swapchain& sc, SwapchainTargets& targets);

/// Destroys the views and present semaphores (and forgets the images), every
/// target that exists (records cleared, extents zeroed), frees every block of
/// `memory`, then destroys `swapchain` (may be null; normally sc.swapchain or
/// the one being replaced). Leaves `sc.swapchain` alone unless it is the one
/// destroyed, which is then cleared.
void destroySwapchain(VkDevice device, Swapchain& sc, SwapchainTargets& targets, GpuAllocator& memory,
                      VkSwapchainKHR swapchain);

}  // namespace qz::render::vk
