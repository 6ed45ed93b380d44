#include "render/vk/device/VkDevice.h"

#include "render/vk/device/VkCheck.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace qz::render::vk {

namespace {

// Structures of device extensions newer than the installed Vulkan headers.
// The compute-derivatives feature record of the KHR extension has the
// layout and structure type of its NV predecessor.
constexpr VkStructureType kComputeDerivativesFeaturesType =
    VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_COMPUTE_SHADER_DERIVATIVES_FEATURES_NV;
constexpr VkStructureType kAntiLagFeaturesType = static_cast<VkStructureType>(1000476000);

struct AntiLagFeatures {
    VkStructureType sType = kAntiLagFeaturesType;
    void* pNext = nullptr;
    VkBool32 antiLag = VK_FALSE;
};

constexpr char kAccelerationStructureExt[] = "VK_KHR_acceleration_structure";
constexpr char kRayQueryExt[] = "VK_KHR_ray_query";
constexpr char kDeferredHostOpsExt[] = "VK_KHR_deferred_host_operations";
constexpr char kComputeDerivativesExt[] = "VK_KHR_compute_shader_derivatives";
constexpr char kAntiLagExt[] = "VK_AMD_anti_lag";
constexpr char kSwapchainExt[] = "VK_KHR_swapchain";

constexpr VkFormat kFsrStorageFormats[] = {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT,
                                           VK_FORMAT_R32_SFLOAT, VK_FORMAT_R16G16_SFLOAT};
constexpr VkFormat kDepthFormats[] = {VK_FORMAT_D32_SFLOAT, VK_FORMAT_X8_D24_UNORM_PACK32,
                                      VK_FORMAT_D16_UNORM};
constexpr VkFormat kShadowFormats[] = {VK_FORMAT_D32_SFLOAT, VK_FORMAT_D16_UNORM};

std::vector<std::string> extensionNames(VkPhysicalDevice gpu) {
    std::vector<std::string> names;
    for (auto const& e : deviceExtensions(gpu)) names.emplace_back(e.extensionName);
    return names;
}

bool contains(std::vector<std::string> const& names, std::string const& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

/// Stores vkGetDeviceProcAddr(device, name) into `fn`; throws "missing " + name.
template <typename Fn>
void loadDeviceFunction(VkDevice device, Fn& fn, char const* name) {
    fn = reinterpret_cast<Fn>(vkGetDeviceProcAddr(device, name));
    if (fn == nullptr) throw std::runtime_error(std::string("missing ") + name);
}

} // namespace

// ---------------------------------------------------------------------------
// GPU choice

std::optional<GpuPick> chooseGpu(std::vector<GpuCandidate> const& candidates, bool withSurface) {
    std::optional<GpuPick> best;
    int bestScore = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        GpuCandidate const& c = candidates[i];
        if (c.apiVersion < VK_API_VERSION_1_3) continue;
        if (!contains(c.extensions, kSwapchainExt)) continue;
        std::optional<uint32_t> family;
        for (uint32_t f = 0; f < c.families.size(); ++f) {
            if ((c.families[f].flags & VK_QUEUE_GRAPHICS_BIT) == 0) continue;
            if (withSurface && !c.families[f].canPresent) continue;
            family = f;
            break;
        }
        if (!family) continue;
        int score = c.type == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU ? 2 : 1;
        if (score > bestScore) {
            bestScore = score;
            best = GpuPick{i, *family};
        }
    }
    return best;
}

std::vector<VkExtensionProperties> deviceExtensions(VkPhysicalDevice gpu) {
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(gpu, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> props(count);
    if (count > 0) vkEnumerateDeviceExtensionProperties(gpu, nullptr, &count, props.data());
    props.resize(count);
    return props;
}

GpuChoice pickGpu(VkInstance instance, VkSurfaceKHR surface) {
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> gpus(count);
    if (count > 0) vkEnumeratePhysicalDevices(instance, &count, gpus.data());
    gpus.resize(count);

    std::vector<GpuCandidate> candidates;
    candidates.reserve(gpus.size());
    for (VkPhysicalDevice gpu : gpus) {
        GpuCandidate c;
        VkPhysicalDeviceProperties props{};
        vkGetPhysicalDeviceProperties(gpu, &props);
        c.apiVersion = props.apiVersion;
        c.type = props.deviceType;
        // Devices below 1.3 or without swapchains are skipped before their
        // queue families are looked at.
        if (c.apiVersion >= VK_API_VERSION_1_3) c.extensions = extensionNames(gpu);
        if (contains(c.extensions, kSwapchainExt)) {
            uint32_t nf = 0;
            vkGetPhysicalDeviceQueueFamilyProperties(gpu, &nf, nullptr);
            std::vector<VkQueueFamilyProperties> families(nf);
            if (nf > 0) vkGetPhysicalDeviceQueueFamilyProperties(gpu, &nf, families.data());
            families.resize(nf);
            for (uint32_t f = 0; f < nf; ++f) {
                QueueFamilyCandidate qf;
                qf.flags = families[f].queueFlags;
                if (surface != VK_NULL_HANDLE && (qf.flags & VK_QUEUE_GRAPHICS_BIT) != 0) {
                    VkBool32 supported = VK_FALSE;
                    if (vkGetPhysicalDeviceSurfaceSupportKHR(gpu, f, surface, &supported) != VK_SUCCESS)
                        supported = VK_FALSE;
                    qf.canPresent = supported == VK_TRUE;
                }
                c.families.push_back(qf);
            }
        }
        candidates.push_back(std::move(c));
    }

    std::optional<GpuPick> pick = chooseGpu(candidates, surface != VK_NULL_HANDLE);
    if (!pick) throw std::runtime_error(kNoGpuError);
    return GpuChoice{gpus[pick->index], pick->queueFamily};
}

// ---------------------------------------------------------------------------
// Surface and swapchain format

VkSurfaceKHR createSurface(SDL_Window* window, VkInstance instance) {
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (!SDL_Vulkan_CreateSurface(window, instance, &surface))
        throw std::runtime_error(std::string("SDL_Vulkan_CreateSurface: ") + SDL_GetError());
    return surface;
}

VkSurfaceFormatKHR chooseSurfaceFormat(std::vector<VkSurfaceFormatKHR> const& formats) {
    if (formats.empty()) throw std::runtime_error("surface reports no formats");
    for (auto const& f : formats) {
        if ((f.format == VK_FORMAT_B8G8R8A8_UNORM || f.format == VK_FORMAT_R8G8B8A8_UNORM) &&
            f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            return f;
    }
    return formats.front();
}

VkSurfaceFormatKHR chooseSwapchainFormat(VkPhysicalDevice gpu, VkSurfaceKHR surface) {
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(gpu, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    if (count > 0) vkGetPhysicalDeviceSurfaceFormatsKHR(gpu, surface, &count, formats.data());
    formats.resize(count);
    return chooseSurfaceFormat(formats);
}

// ---------------------------------------------------------------------------
// Capabilities and decisions

bool DeviceCapabilities::hasExtension(std::string const& name) const {
    return contains(extensions, name);
}

VkFormatFeatureFlags DeviceCapabilities::formatFeatures(VkFormat format) const {
    auto it = optimalTiling.find(format);
    return it == optimalTiling.end() ? 0 : it->second;
}

DeviceCapabilities queryCapabilities(VkPhysicalDevice gpu) {
    DeviceCapabilities caps;
    caps.extensions = extensionNames(gpu);
    bool rtExtensions = caps.hasExtension(kAccelerationStructureExt) && caps.hasExtension(kRayQueryExt);
    bool antiLagExtension = caps.hasExtension(kAntiLagExt);

    // Properties: driver, subgroup and (when offered) acceleration structure.
    VkPhysicalDeviceAccelerationStructurePropertiesKHR asProps{};
    asProps.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_PROPERTIES_KHR;
    VkPhysicalDeviceSubgroupProperties subgroup{};
    subgroup.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES;
    subgroup.pNext = rtExtensions ? &asProps : nullptr;
    VkPhysicalDeviceDriverProperties driver{};
    driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
    driver.pNext = &subgroup;
    VkPhysicalDeviceProperties2 props{};
    props.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    props.pNext = &driver;
    vkGetPhysicalDeviceProperties2(gpu, &props);

    VkPhysicalDeviceLimits const& limits = props.properties.limits;
    caps.apiVersion = props.properties.apiVersion;
    caps.deviceName = props.properties.deviceName;
    caps.driverName = driver.driverName;
    caps.driverInfo = driver.driverInfo;
    caps.maxPushConstantsSize = limits.maxPushConstantsSize;
    caps.maxSamplerAnisotropy = limits.maxSamplerAnisotropy;
    caps.maxPerStageDescriptorSampledImages = limits.maxPerStageDescriptorSampledImages;
    caps.maxPerStageDescriptorSamplers = limits.maxPerStageDescriptorSamplers;
    caps.maxDescriptorSetSampledImages = limits.maxDescriptorSetSampledImages;
    caps.maxBoundDescriptorSets = limits.maxBoundDescriptorSets;
    caps.framebufferColorSampleCounts = limits.framebufferColorSampleCounts;
    caps.framebufferDepthSampleCounts = limits.framebufferDepthSampleCounts;
    caps.subgroupStages = subgroup.supportedStages;
    caps.subgroupOperations = subgroup.supportedOperations;
    if (rtExtensions)
        caps.minAccelerationStructureScratchOffsetAlignment = asProps.minAccelerationStructureScratchOffsetAlignment;

    // Features: 1.2, and the ray-tracing and Anti-Lag records when their
    // extensions are listed.
    VkPhysicalDeviceRayQueryFeaturesKHR rq{};
    rq.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR;
    VkPhysicalDeviceAccelerationStructureFeaturesKHR as{};
    as.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR;
    as.pNext = &rq;
    AntiLagFeatures antiLag{};
    VkPhysicalDeviceVulkan12Features f12{};
    f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    void* tail = nullptr;
    if (rtExtensions) tail = &as;
    if (antiLagExtension) {
        antiLag.pNext = tail;
        tail = &antiLag;
    }
    f12.pNext = tail;
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &f12;
    vkGetPhysicalDeviceFeatures2(gpu, &features);

    VkPhysicalDeviceFeatures const& core = features.features;
    caps.textureCompressionBC = core.textureCompressionBC == VK_TRUE;
    caps.samplerAnisotropy = core.samplerAnisotropy == VK_TRUE;
    caps.shaderInt64 = core.shaderInt64 == VK_TRUE;
    caps.independentBlend = core.independentBlend == VK_TRUE;
    caps.shaderStorageImageReadWithoutFormat = core.shaderStorageImageReadWithoutFormat == VK_TRUE;
    caps.shaderStorageImageWriteWithoutFormat = core.shaderStorageImageWriteWithoutFormat == VK_TRUE;
    caps.bufferDeviceAddress = f12.bufferDeviceAddress == VK_TRUE;
    caps.runtimeDescriptorArray = f12.runtimeDescriptorArray == VK_TRUE;
    caps.descriptorBindingPartiallyBound = f12.descriptorBindingPartiallyBound == VK_TRUE;
    caps.shaderSampledImageArrayNonUniformIndexing = f12.shaderSampledImageArrayNonUniformIndexing == VK_TRUE;
    caps.accelerationStructure = rtExtensions && as.accelerationStructure == VK_TRUE;
    caps.rayQuery = rtExtensions && rq.rayQuery == VK_TRUE;
    caps.antiLag = antiLagExtension && antiLag.antiLag == VK_TRUE;

    auto record = [&](VkFormat format) {
        VkFormatProperties fp{};
        vkGetPhysicalDeviceFormatProperties(gpu, format, &fp);
        caps.optimalTiling[format] = fp.optimalTilingFeatures;
    };
    for (VkFormat f : kFsrStorageFormats) record(f);
    for (VkFormat f : kDepthFormats) record(f);
    return caps;
}

void checkPushConstants(uint32_t size) {
    if (size < 144) throw std::runtime_error("maxPushConstantsSize < " + std::to_string(144));
    if (size < 256) throw std::runtime_error("maxPushConstantsSize < " + std::to_string(256));
}

bool envFlagOn(char const* value) {
    return value != nullptr && value[0] == '1';
}

std::string rayTracingUnavailable(DeviceCapabilities const& caps, char const* noRtEnv) {
    if (envFlagOn(noRtEnv)) return "QZ_VK_NO_RT=1";
    for (char const* ext : {kAccelerationStructureExt, kRayQueryExt, kDeferredHostOpsExt})
        if (!caps.hasExtension(ext)) return std::string("no ") + ext;
    if (!caps.accelerationStructure || !caps.rayQuery) return "accelerationStructure/rayQuery feature off";
    if (!caps.bufferDeviceAddress || !caps.runtimeDescriptorArray || !caps.descriptorBindingPartiallyBound ||
        !caps.shaderSampledImageArrayNonUniformIndexing || !caps.shaderInt64)
        return "missing bufferDeviceAddress/descriptor indexing/shaderInt64";
    constexpr uint32_t kNeeded = kRtSceneTextures + kRtExtraBindings;
    if (caps.maxPerStageDescriptorSampledImages < kNeeded || caps.maxPerStageDescriptorSamplers < kNeeded ||
        caps.maxDescriptorSetSampledImages < kNeeded || caps.maxBoundDescriptorSets < 4)
        return "descriptor limits below " + std::to_string(kRtSceneTextures) + " textures";
    return {};
}

VkDeviceSize scratchAlignment(DeviceCapabilities const& caps) {
    return caps.minAccelerationStructureScratchOffsetAlignment == 0
               ? 1
               : caps.minAccelerationStructureScratchOffsetAlignment;
}

std::string fsrUnavailable(DeviceCapabilities const& caps, bool noFsrEnvSet, bool sdkBuilt) {
    if (noFsrEnvSet) return "disabled by QZ_VK_NO_FSR";
    if (!caps.shaderStorageImageReadWithoutFormat || !caps.shaderStorageImageWriteWithoutFormat)
        return "no formatless storage image access";
    constexpr VkSubgroupFeatureFlags kOps = VK_SUBGROUP_FEATURE_BASIC_BIT | VK_SUBGROUP_FEATURE_VOTE_BIT |
                                            VK_SUBGROUP_FEATURE_ARITHMETIC_BIT |
                                            VK_SUBGROUP_FEATURE_BALLOT_BIT | VK_SUBGROUP_FEATURE_QUAD_BIT;
    if ((caps.subgroupStages & VK_SHADER_STAGE_COMPUTE_BIT) == 0 || (caps.subgroupOperations & kOps) != kOps)
        return "compute subgroup operations missing";
    for (VkFormat f : kFsrStorageFormats)
        if ((caps.formatFeatures(f) & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) == 0)
            return "storage image formats missing";
    if (!caps.independentBlend) return "no independentBlend";
    if (!caps.hasExtension(kComputeDerivativesExt)) return std::string("no ") + kComputeDerivativesExt;
    if (!sdkBuilt) return kFsrNoSdk;
    return {};
}

std::vector<char const*> enabledDeviceExtensions(bool rayTracing, bool fsr, bool antiLag) {
    std::vector<char const*> list{kSwapchainExt};
    if (rayTracing) {
        list.push_back(kAccelerationStructureExt);
        list.push_back(kRayQueryExt);
        list.push_back(kDeferredHostOpsExt);
    }
    if (fsr) list.push_back(kComputeDerivativesExt);
    if (antiLag) list.push_back(kAntiLagExt);
    return list;
}

VkFormat chooseDepthFormat(DeviceCapabilities const& caps) {
    for (VkFormat f : kDepthFormats)
        if ((caps.formatFeatures(f) & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) != 0) return f;
    throw std::runtime_error("no depth attachment format");
}

VkFormat chooseShadowFormat(DeviceCapabilities const& caps) {
    constexpr VkFormatFeatureFlags kNeeded = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                             VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                             VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
    for (VkFormat f : kShadowFormats)
        if ((caps.formatFeatures(f) & kNeeded) == kNeeded) return f;
    throw std::runtime_error("no filterable depth format for the shadow map");
}

// ---------------------------------------------------------------------------
// Device creation

void createDevice(VulkanDevice& d, GpuAllocator& memory, std::span<GpuAllocator> perFramePools) {
    createDeviceWith(d, queryCapabilities(d.gpu), memory, perFramePools);
}

void createDeviceWith(VulkanDevice& d, DeviceCapabilities const& caps, GpuAllocator& memory,
                      std::span<GpuAllocator> perFramePools) {
    d.rtStatus = RtStatus{};

    // 1. Identity.
    d.apiVersion = caps.apiVersion;
    d.deviceName = caps.deviceName;
    d.driverInfo = caps.driverName + " " + caps.driverInfo;

    // 2. Push constants.
    checkPushConstants(caps.maxPushConstantsSize);

    // 3. Core features.
    d.bcSupported = caps.textureCompressionBC;
    if (caps.samplerAnisotropy) d.maxAnisotropy = caps.maxSamplerAnisotropy;

    // 4. Ray tracing.
    d.rtStatus.reason = rayTracingUnavailable(caps, std::getenv("QZ_VK_NO_RT"));
    if (d.rtStatus.reason.empty()) d.asScratchAlignment = scratchAlignment(caps);
    d.rtStatus.supported = d.rtStatus.reason.empty();
    bool const rt = d.rtStatus.supported;

    // 5. FSR 3.
    d.fsrUnavailable = fsrUnavailable(caps, std::getenv("QZ_VK_NO_FSR") != nullptr, kFsrSdkBuilt);
    bool const fsr = d.fsrUnavailable.empty();

    // 6. Extensions.
    bool const antiLag = caps.antiLag;
    std::vector<char const*> extensions = enabledDeviceExtensions(rt, fsr, antiLag);

    // 7. Features, chained from the features-2 record: Anti-Lag, compute
    // derivatives, 1.3, 1.2, acceleration structure, ray query.
    VkPhysicalDeviceRayQueryFeaturesKHR rq{};
    rq.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR;
    rq.rayQuery = VK_TRUE;
    VkPhysicalDeviceAccelerationStructureFeaturesKHR as{};
    as.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR;
    as.pNext = &rq;
    as.accelerationStructure = VK_TRUE;
    VkPhysicalDeviceVulkan12Features f12{};
    f12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    if (rt) {
        f12.pNext = &as;
        f12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
        f12.descriptorBindingPartiallyBound = VK_TRUE;
        f12.runtimeDescriptorArray = VK_TRUE;
        f12.bufferDeviceAddress = VK_TRUE;
    }
    VkPhysicalDeviceVulkan13Features f13{};
    f13.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES;
    f13.pNext = &f12;
    f13.dynamicRendering = VK_TRUE;
    f13.synchronization2 = VK_TRUE;
    f13.shaderDemoteToHelperInvocation = VK_TRUE;
    // The compute modules declare their workgroup size with LocalSizeId
    // (SPIR-V 1.6), which needs maintenance4 (required of every 1.3 device).
    f13.maintenance4 = VK_TRUE;
    VkPhysicalDeviceComputeShaderDerivativesFeaturesNV derivatives{};
    derivatives.sType = kComputeDerivativesFeaturesType;
    derivatives.pNext = &f13;
    derivatives.computeDerivativeGroupLinear = VK_TRUE;
    AntiLagFeatures antiLagFeatures{};
    antiLagFeatures.antiLag = VK_TRUE;
    void* head = &f13;
    if (fsr) head = &derivatives;
    if (antiLag) {
        antiLagFeatures.pNext = head;
        head = &antiLagFeatures;
    }
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = head;
    features.features.textureCompressionBC = caps.textureCompressionBC ? VK_TRUE : VK_FALSE;
    features.features.samplerAnisotropy = caps.samplerAnisotropy ? VK_TRUE : VK_FALSE;
    features.features.shaderInt64 = rt ? VK_TRUE : VK_FALSE;
    if (fsr) {
        features.features.independentBlend = VK_TRUE;
        features.features.shaderStorageImageReadWithoutFormat = VK_TRUE;
        features.features.shaderStorageImageWriteWithoutFormat = VK_TRUE;
    }

    // 8. The device and its queue.
    float const priority = 1.0f;
    VkDeviceQueueCreateInfo qci{};
    qci.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    qci.queueFamilyIndex = d.queueFamily;
    qci.queueCount = 1;
    qci.pQueuePriorities = &priority;
    VkDeviceCreateInfo dci{};
    dci.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    dci.pNext = &features;
    dci.queueCreateInfoCount = 1;
    dci.pQueueCreateInfos = &qci;
    dci.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    dci.ppEnabledExtensionNames = extensions.data();
    vkCheck(vkCreateDevice(d.gpu, &dci, nullptr, &d.device), "vkCreateDevice(gpu_, &dci, nullptr, &device_)");
    vkGetDeviceQueue(d.device, d.queueFamily, 0, &d.queue);

    // 9. Anti-Lag.
    d.antiLagUpdate = antiLag ? reinterpret_cast<AntiLagUpdateFn>(vkGetDeviceProcAddr(d.device, "vkAntiLagUpdateAMD"))
                              : nullptr;
    d.antiLagOn = false;
    d.antiLagMarkerPending = false;
    std::fprintf(stderr, "qz: AMD Anti-Lag %s\n",
                 d.antiLagUpdate != nullptr ? "available (VK_AMD_anti_lag)" : "unavailable (no VK_AMD_anti_lag)");

    // 10. Ray-tracing entry points.
    if (rt) {
        loadDeviceFunction(d.device, d.vkCreateAccelerationStructureKHR, "vkCreateAccelerationStructureKHR");
        loadDeviceFunction(d.device, d.vkDestroyAccelerationStructureKHR, "vkDestroyAccelerationStructureKHR");
        loadDeviceFunction(d.device, d.vkGetAccelerationStructureBuildSizesKHR,
                           "vkGetAccelerationStructureBuildSizesKHR");
        loadDeviceFunction(d.device, d.vkCmdBuildAccelerationStructuresKHR, "vkCmdBuildAccelerationStructuresKHR");
        loadDeviceFunction(d.device, d.vkGetAccelerationStructureDeviceAddressKHR,
                           "vkGetAccelerationStructureDeviceAddressKHR");
    }

    // 11. Memory pools.
    vkGetPhysicalDeviceMemoryProperties(d.gpu, &d.memoryProperties);
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(d.gpu, &props);
    d.granularity = props.limits.bufferImageGranularity;
    auto setUp = [&](GpuAllocator& pool, VkDeviceSize blockSize) {
        pool.device = d.device;
        pool.properties = d.memoryProperties;
        pool.granularity = d.granularity;
        pool.blockSize = blockSize;
        pool.deviceAddress = false;
    };
    setUp(memory, kDefaultBlockSize);
    for (GpuAllocator& pool : perFramePools) setUp(pool, 0);

    // 12.-14. Formats and sample counts.
    d.depthFormat = chooseDepthFormat(caps);
    d.shadowFormat = chooseShadowFormat(caps);
    d.sampleCounts = caps.framebufferColorSampleCounts & caps.framebufferDepthSampleCounts;

    // 15. One-shot command pool.
    VkCommandPoolCreateInfo cpi{};
    cpi.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    cpi.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    cpi.queueFamilyIndex = d.queueFamily;
    vkCheck(vkCreateCommandPool(d.device, &cpi, nullptr, &d.uploadPool),
            "vkCreateCommandPool(device_, &cpi, nullptr, &uploadPool_)");

    // 16. Frames in flight.
    for (Frame& f : d.frames) {
        vkCheck(vkCreateCommandPool(d.device, &cpi, nullptr, &f.pool),
                "vkCreateCommandPool(device_, &cpi, nullptr, &f.pool)");
        VkCommandBufferAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        ai.commandPool = f.pool;
        ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        ai.commandBufferCount = 1;
        vkCheck(vkAllocateCommandBuffers(d.device, &ai, &f.cmd), "vkAllocateCommandBuffers(device_, &ai, &f.cmd)");
        VkFenceCreateInfo fci{};
        fci.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        fci.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        vkCheck(vkCreateFence(d.device, &fci, nullptr, &f.fence), "vkCreateFence(device_, &fci, nullptr, &f.fence)");
        VkSemaphoreCreateInfo sci{};
        sci.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        vkCheck(vkCreateSemaphore(d.device, &sci, nullptr, &f.acquired),
                "vkCreateSemaphore(device_, &sci, nullptr, &f.acquired)");
        vkCheck(vkCreateSemaphore(d.device, &sci, nullptr, &f.acquiredGenerated),
                "vkCreateSemaphore(device_, &sci, nullptr, &f.acquiredGenerated)");
        GpuBuffer overlay = createBuffer(memory, kOverlayBufferBytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        f.overlayBuffer = overlay.buffer;
        f.overlayMapped = overlay.mapped;
    }
}

void initDevice(VulkanDevice& d, VkInstance instance, SDL_Window* window, GpuAllocator& memory,
                std::span<GpuAllocator> perFramePools) {
    d.surface = createSurface(window, instance);
    GpuChoice choice = pickGpu(instance, d.surface);
    d.gpu = choice.gpu;
    d.queueFamily = choice.queueFamily;
    d.swapchainFormat = chooseSwapchainFormat(d.gpu, d.surface);
    createDevice(d, memory, perFramePools);
}

void destroyFrames(VkDevice device, std::array<Frame, kFramesInFlight>& frames) {
    if (device == VK_NULL_HANDLE) return;
    for (Frame& f : frames) {
        vkDestroyCommandPool(device, f.pool, nullptr);
        vkDestroyFence(device, f.fence, nullptr);
        vkDestroySemaphore(device, f.acquired, nullptr);
        vkDestroySemaphore(device, f.acquiredGenerated, nullptr);
        vkDestroyBuffer(device, f.overlayBuffer, nullptr);
        vkDestroyBuffer(device, f.lineBuffer, nullptr);
        vkDestroyQueryPool(device, f.gpuTimes, nullptr);
        vkDestroyQueryPool(device, f.fsrTimes, nullptr);
        f = Frame{};
    }
}

void destroyDevice(VulkanDevice& d, GpuAllocator& memory) {
    if (d.device == VK_NULL_HANDLE) return;
    vkDestroyCommandPool(d.device, d.uploadPool, nullptr);
    d.uploadPool = VK_NULL_HANDLE;
    memory.releaseAll();
    vkDestroyDevice(d.device, nullptr);
    d.device = VK_NULL_HANDLE;
    d.queue = VK_NULL_HANDLE;
    d.antiLagUpdate = nullptr;
}

} // namespace qz::render::vk
