#pragma once
// GPU selection and logical device creation of the Vulkan back end: the
// surface, the GPU and queue family, the swapchain format, the device with
// every feature the back end can use, the once-per-device decisions on ray
// tracing, FSR 3 and AMD Anti-Lag (with the reason when off), the memory
// pools' device data, the depth formats, the command pools and the frames in
// flight.
//
// The rules are pure functions over plain descriptions (GpuCandidate,
// DeviceCapabilities) so that they can be checked without hardware; pickGpu
// and createDevice gather those descriptions from the driver and apply them.

#include "render/RenderCommon.h"
#include "render/vk/device/GpuMemory.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SDL_Window;

namespace qz::render::vk {

/// Frames in flight: every per-frame resource exists this many times.
inline constexpr uint32_t kFramesInFlight = 2;
/// Bytes of one frame's overlay vertex buffer: 49,152 vertices of 20 bytes.
inline constexpr VkDeviceSize kOverlayBufferBytes = 983040;
/// Scene textures a ray-traced frame can index, and the further bindings
/// that share the same per-stage limits.
inline constexpr uint32_t kRtSceneTextures = 4096;
inline constexpr uint32_t kRtExtraBindings = 18;

inline constexpr char kNoGpuError[] =
    "no Vulkan 1.3 device with graphics+present queue and VK_KHR_swapchain";

// ---------------------------------------------------------------------------
// GPU choice

/// One queue family as the GPU choice sees it.
struct QueueFamilyCandidate {
    VkQueueFlags flags = 0;  ///< the family's queue flags
    bool canPresent = false; ///< vkGetPhysicalDeviceSurfaceSupportKHR said yes (unused without a surface)
};

/// One physical device as the GPU choice sees it.
struct GpuCandidate {
    uint32_t apiVersion = 0;                                     ///< packed as Vulkan packs versions
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    std::vector<std::string> extensions;                         ///< device extension names
    std::vector<QueueFamilyCandidate> families;                  ///< in family index order
};

/// Result of chooseGpu: index into the candidate list and the queue family.
struct GpuPick {
    std::size_t index = 0;
    uint32_t queueFamily = 0;
};

/// The GPU rule: skip devices below API 1.3.0 or without VK_KHR_swapchain;
/// the family is the lowest one with graphics (and, with a surface, present
/// support); a discrete GPU scores 2, anything else 1, and only a strictly
/// higher score replaces the choice (so the first enumerated wins among
/// equals). Empty when nothing qualifies.
std::optional<GpuPick> chooseGpu(std::vector<GpuCandidate> const& candidates, bool withSurface);

/// A chosen GPU and the one queue family used for graphics, compute,
/// transfer and present.
struct GpuChoice {
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
};

/// The device's extension properties (count, then properties).
std::vector<VkExtensionProperties> deviceExtensions(VkPhysicalDevice gpu);

/// Enumerates the physical devices and applies chooseGpu; `surface` may be
/// null (the check made before a window exists). Throws kNoGpuError when
/// nothing qualifies.
GpuChoice pickGpu(VkInstance instance, VkSurfaceKHR surface);

// ---------------------------------------------------------------------------
// Surface and swapchain format

/// Creates the window's surface through SDL; throws
/// "SDL_Vulkan_CreateSurface: " + SDL's error.
VkSurfaceKHR createSurface(SDL_Window* window, VkInstance instance);

/// The first of `formats` that is B8G8R8A8_UNORM or R8G8B8A8_UNORM in the
/// sRGB non-linear colour space, else the first entry; throws
/// "surface reports no formats" when the list is empty.
VkSurfaceFormatKHR chooseSurfaceFormat(std::vector<VkSurfaceFormatKHR> const& formats);

/// chooseSurfaceFormat over what the surface reports for `gpu`.
VkSurfaceFormatKHR chooseSwapchainFormat(VkPhysicalDevice gpu, VkSurfaceKHR surface);

// ---------------------------------------------------------------------------
// Device capabilities and the decisions taken from them

/// What device creation reads of a GPU. Every flag false / count 0 means
/// "not offered".
struct DeviceCapabilities {
    uint32_t apiVersion = 0;               ///< packed as Vulkan packs versions
    std::string deviceName;                ///< the GPU's deviceName
    std::string driverName;                ///< driver properties: driverName
    std::string driverInfo;                ///< driver properties: driverInfo
    std::vector<std::string> extensions;   ///< device extension names
    uint32_t maxPushConstantsSize = 0;     ///< bytes

    // Core features and limits.
    bool textureCompressionBC = false;
    bool samplerAnisotropy = false;
    float maxSamplerAnisotropy = 1.0f;     ///< meaningful only with samplerAnisotropy
    bool shaderInt64 = false;
    bool independentBlend = false;
    bool shaderStorageImageReadWithoutFormat = false;
    bool shaderStorageImageWriteWithoutFormat = false;
    uint32_t maxPerStageDescriptorSampledImages = 0;
    uint32_t maxPerStageDescriptorSamplers = 0;
    uint32_t maxDescriptorSetSampledImages = 0;
    uint32_t maxBoundDescriptorSets = 0;
    VkSampleCountFlags framebufferColorSampleCounts = 0;
    VkSampleCountFlags framebufferDepthSampleCounts = 0;

    // Vulkan 1.2 features.
    bool bufferDeviceAddress = false;
    bool runtimeDescriptorArray = false;
    bool descriptorBindingPartiallyBound = false;
    bool shaderSampledImageArrayNonUniformIndexing = false;

    // Ray tracing (read only when the extensions are listed).
    bool accelerationStructure = false;
    bool rayQuery = false;
    VkDeviceSize minAccelerationStructureScratchOffsetAlignment = 0; ///< bytes

    // Subgroups.
    VkShaderStageFlags subgroupStages = 0;
    VkSubgroupFeatureFlags subgroupOperations = 0;

    /// AMD Anti-Lag: "VK_AMD_anti_lag" is listed and its antiLag feature set.
    bool antiLag = false;

    /// Optimal-tiling format features of the formats the decisions look at
    /// (storage formats of FSR, depth and shadow candidates); a format absent
    /// from the map has no features.
    std::map<VkFormat, VkFormatFeatureFlags> optimalTiling;

    bool hasExtension(std::string const& name) const;
    VkFormatFeatureFlags formatFeatures(VkFormat format) const;
};

/// Reads every value of DeviceCapabilities from the driver.
DeviceCapabilities queryCapabilities(VkPhysicalDevice gpu);

/// Throws "maxPushConstantsSize < 144" below 144 bytes, else
/// "maxPushConstantsSize < 256" below 256.
void checkPushConstants(uint32_t maxPushConstantsSize);

/// True when the environment value `value` (null = unset) begins with '1'.
bool envFlagOn(char const* value);

/// Why ray tracing cannot run (empty when it can), tested in this order:
/// "QZ_VK_NO_RT=1" (when `noRtEnv` begins with '1'); "no " + the first missing
/// of VK_KHR_acceleration_structure, VK_KHR_ray_query,
/// VK_KHR_deferred_host_operations; "accelerationStructure/rayQuery feature off";
/// "missing bufferDeviceAddress/descriptor indexing/shaderInt64";
/// "descriptor limits below 4096 textures" (per-stage sampled images and
/// samplers and per-set sampled images each below 4114, or fewer than 4 sets).
std::string rayTracingUnavailable(DeviceCapabilities const& caps, char const* noRtEnv);

/// Scratch offset alignment of acceleration-structure builds: the device's
/// value, 1 when it reports 0.
VkDeviceSize scratchAlignment(DeviceCapabilities const& caps);

/// Text given when the device could run FSR 3 but this build has no
/// FidelityFX SDK.
inline constexpr char kFsrNoSdk[] = "FidelityFX SDK not in this build";
/// Whether this build carries an FSR 3 provider behind the FidelityFX API
/// (the project's own, resources/FfxApi.h).
inline constexpr bool kFsrSdkBuilt = true;

/// Why FSR 3 cannot run (empty when it can), tested in this order:
/// "disabled by QZ_VK_NO_FSR" (when the variable exists, whatever its value);
/// "no formatless storage image access"; "compute subgroup operations missing"
/// (compute stage with basic, vote, arithmetic, ballot and quad);
/// "storage image formats missing" (R8G8B8A8_UNORM, R16G16B16A16_SFLOAT,
/// R32_SFLOAT, R16G16_SFLOAT); "no independentBlend";
/// "no VK_KHR_compute_shader_derivatives"; then kFsrNoSdk unless `sdkBuilt`.
std::string fsrUnavailable(DeviceCapabilities const& caps, bool noFsrEnvSet, bool sdkBuilt);

/// The device extensions to enable, in order: VK_KHR_swapchain; with ray
/// tracing the three ray-tracing extensions; with FSR
/// VK_KHR_compute_shader_derivatives; with Anti-Lag VK_AMD_anti_lag.
std::vector<char const*> enabledDeviceExtensions(bool rayTracing, bool fsr, bool antiLag);

/// First of D32_SFLOAT, X8_D24_UNORM_PACK32, D16_UNORM usable as an
/// optimal-tiling depth attachment; throws "no depth attachment format".
VkFormat chooseDepthFormat(DeviceCapabilities const& caps);

/// D32_SFLOAT, else D16_UNORM, whichever first is sampled, a depth
/// attachment and linearly filterable with optimal tiling; throws
/// "no filterable depth format for the shadow map".
VkFormat chooseShadowFormat(DeviceCapabilities const& caps);

// ---------------------------------------------------------------------------
// The device record

/// `vkAntiLagUpdateAMD(VkDevice, VkAntiLagDataAMD const*)`; the data record is
/// passed untyped so this header does not need the extension's header.
using AntiLagUpdateFn = void(VKAPI_PTR*)(VkDevice device, void const* data);

/// One frame slot's command recording and presentation objects. Plain
/// handles, released by destroyFrames.
struct Frame {
    VkCommandPool pool = VK_NULL_HANDLE;           ///< transient pool on the device's queue family
    VkCommandBuffer cmd = VK_NULL_HANDLE;          ///< primary, allocated from `pool`
    VkFence fence = VK_NULL_HANDLE;                ///< created signalled
    VkSemaphore acquired = VK_NULL_HANDLE;         ///< binary; the real image's acquire
    VkSemaphore acquiredGenerated = VK_NULL_HANDLE; ///< binary; the frame-generation image's acquire
    VkBuffer overlayBuffer = VK_NULL_HANDLE;       ///< kOverlayBufferBytes, vertex usage, host-visible and coherent
    void* overlayMapped = nullptr;                 ///< persistent mapping of overlayBuffer
    VkBuffer lineBuffer = VK_NULL_HANDLE;          ///< growable debug-line vertices; made by the frame recorder
    void* lineMapped = nullptr;                    ///< mapping of lineBuffer
    VkDeviceSize lineCapacity = 0;                 ///< bytes of lineBuffer
    VkQueryPool gpuTimes = VK_NULL_HANDLE;         ///< timestamps; null until first used
    bool gpuTimesWritten = false;                  ///< gpuTimes holds results of a submitted frame
    VkQueryPool fsrTimes = VK_NULL_HANDLE;         ///< timestamps of the FSR output's steps; null until first used
    bool fsrTimesWritten = false;                  ///< fsrTimes holds all stamps of a submitted FSR frame
};

/// Everything device set-up decides. Capabilities do not change after
/// createDevice; frame options can only turn features off within them.
struct VulkanDevice {
    VkSurfaceKHR surface = VK_NULL_HANDLE;   ///< the window's surface (destroyed with the instance)
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;                ///< graphics, compute, transfer and present
    VkSurfaceFormatKHR swapchainFormat{};    ///< chosen by chooseSwapchainFormat
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;          ///< queue 0 of queueFamily

    uint32_t apiVersion = 0;                 ///< the GPU's apiVersion, packed as Vulkan packs versions
    std::string deviceName;                  ///< the GPU's deviceName
    std::string driverInfo;                  ///< driver name, one blank, driver information
    bool bcSupported = false;                ///< textureCompressionBC offered and enabled
    float maxAnisotropy = 1.0f;              ///< maxSamplerAnisotropy when samplerAnisotropy is offered

    /// Ray-tracing record: `supported` is the device's ray-tracing
    /// capability, `reason` why not (empty when supported). Cleared at the
    /// start of createDevice; the counters belong to the frame code.
    RtStatus rtStatus;
    VkDeviceSize asScratchAlignment = 256;   ///< bytes; the device's value when ray tracing is available
    PFN_vkCreateAccelerationStructureKHR vkCreateAccelerationStructureKHR = nullptr;
    PFN_vkDestroyAccelerationStructureKHR vkDestroyAccelerationStructureKHR = nullptr;
    PFN_vkGetAccelerationStructureBuildSizesKHR vkGetAccelerationStructureBuildSizesKHR = nullptr;
    PFN_vkCmdBuildAccelerationStructuresKHR vkCmdBuildAccelerationStructuresKHR = nullptr;
    PFN_vkGetAccelerationStructureDeviceAddressKHR vkGetAccelerationStructureDeviceAddressKHR = nullptr;

    std::string fsrUnavailable;              ///< why FSR 3 cannot run; empty when it can
    AntiLagUpdateFn antiLagUpdate = nullptr; ///< null when Anti-Lag is unavailable
    bool antiLagOn = false;                  ///< Anti-Lag currently on (cleared at creation)
    bool antiLagMarkerPending = false;       ///< a present marker is owed (cleared at creation)

    VkFormat depthFormat = VK_FORMAT_UNDEFINED;  ///< depth attachment format
    VkFormat shadowFormat = VK_FORMAT_UNDEFINED; ///< filterable depth format of the shadow maps
    VkSampleCountFlags sampleCounts = 1;     ///< colour and depth framebuffer sample counts both supported

    VkPhysicalDeviceMemoryProperties memoryProperties{}; ///< given to every memory pool
    VkDeviceSize granularity = 1;            ///< bufferImageGranularity, bytes

    VkCommandPool uploadPool = VK_NULL_HANDLE; ///< transient pool for one-shot submissions
    std::array<Frame, kFramesInFlight> frames{};

    bool rtAvailable() const { return rtStatus.supported; }
    std::string const& rtUnavailable() const { return rtStatus.reason; }
};

/// Creates the logical device for `d.gpu` / `d.queueFamily` and everything
/// that follows it: capabilities and decisions (reads QZ_VK_NO_RT and
/// QZ_VK_NO_FSR), the device and queue, the Anti-Lag pointer (printing
/// "qz: AMD Anti-Lag ..." on the standard error stream), the ray-tracing entry
/// points, the pools' device data (`memory` gets 64 MiB blocks, every pool of
/// `perFramePools` block size 0), the depth and shadow formats, the sample
/// counts, the upload command pool and the frames, whose overlay buffers come
/// from `memory`. Throws on a hard failure; what exists stays in `d` for
/// destroyFrames / destroyDevice.
void createDevice(VulkanDevice& d, GpuAllocator& memory, std::span<GpuAllocator> perFramePools);

/// createDevice's work over a capability description of `d.gpu` (createDevice
/// passes queryCapabilities(d.gpu)). Every decision is taken from `caps`;
/// `caps` must not claim features the GPU lacks, or vkCreateDevice fails.
void createDeviceWith(VulkanDevice& d, DeviceCapabilities const& caps, GpuAllocator& memory,
                      std::span<GpuAllocator> perFramePools);

/// Device set-up once the window exists: the surface, the GPU with that
/// surface, the swapchain format, then createDevice. The caller goes on with
/// the pipeline layouts, cache and static resources.
void initDevice(VulkanDevice& d, VkInstance instance, SDL_Window* window, GpuAllocator& memory,
                std::span<GpuAllocator> perFramePools);

/// Destroys each frame's pool (freeing `cmd`), fence, semaphores, overlay and
/// line buffers and timestamp pool, and clears the records. Buffer memory
/// stays with its pool.
void destroyFrames(VkDevice device, std::array<Frame, kFramesInFlight>& frames);

/// Destroys the upload pool, frees `memory`'s blocks and destroys the device;
/// clears `device`, `queue`, `uploadPool` and `antiLagUpdate`. The frames and
/// every object made on the device must be gone already.
void destroyDevice(VulkanDevice& d, GpuAllocator& memory);

} // namespace qz::render::vk
