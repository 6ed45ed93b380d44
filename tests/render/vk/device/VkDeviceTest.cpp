#include "render/vk/device/VkDevice.h"
#include "render/vk/device/VkInstance.h"

#include "render/vk/VkTestWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qz::render::vk {
namespace {

using test::EnvGuard;

constexpr uint32_t kV12 = VK_MAKE_API_VERSION(0, 1, 2, 0);
constexpr uint32_t kV13 = VK_API_VERSION_1_3;
constexpr VkQueueFlags kGfx = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;

GpuCandidate gpu(VkPhysicalDeviceType type, std::vector<QueueFamilyCandidate> families = {{kGfx, true}},
                 uint32_t api = kV13, std::vector<std::string> ext = {"VK_KHR_swapchain"}) {
    return GpuCandidate{api, type, std::move(ext), std::move(families)};
}

constexpr auto kDiscrete = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
constexpr auto kIntegrated = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
constexpr auto kCpu = VK_PHYSICAL_DEVICE_TYPE_CPU;

TEST(VkGpuChoice, DiscreteWinsAndFirstWinsAmongEquals) {
    struct Case {
        char const* name;
        std::vector<GpuCandidate> gpus;
        bool withSurface;
        std::optional<std::size_t> index;
        uint32_t family;
    };
    std::vector<Case> const cases = {
        {"two discrete: the first", {gpu(kDiscrete), gpu(kDiscrete)}, true, 0, 0},
        {"integrated first loses to a later discrete", {gpu(kIntegrated), gpu(kCpu), gpu(kDiscrete)}, true, 2, 0},
        {"among non-discrete the first", {gpu(kCpu), gpu(kIntegrated)}, true, 0, 0},
        {"a 1.2 discrete GPU is skipped", {gpu(kDiscrete, {{kGfx, true}}, kV12), gpu(kIntegrated)}, true, 1, 0},
        {"no VK_KHR_swapchain is skipped", {gpu(kDiscrete, {{kGfx, true}}, kV13, {"VK_KHR_maintenance4"}),
                                            gpu(kCpu)}, true, 1, 0},
        {"graphics family that cannot present: skipped with a surface",
         {gpu(kDiscrete, {{kGfx, false}}), gpu(kIntegrated)}, true, 1, 0},
        {"graphics family that cannot present: accepted without a surface",
         {gpu(kDiscrete, {{kGfx, false}}), gpu(kIntegrated)}, false, 0, 0},
        {"lowest family with graphics and present",
         {gpu(kDiscrete, {{VK_QUEUE_COMPUTE_BIT, true}, {kGfx, false}, {kGfx, true}, {kGfx, true}})}, true, 0, 2},
        {"lowest graphics family without a surface",
         {gpu(kDiscrete, {{VK_QUEUE_COMPUTE_BIT, true}, {kGfx, false}, {kGfx, true}})}, false, 0, 1},
        {"a compute-only device is skipped", {gpu(kDiscrete, {{VK_QUEUE_COMPUTE_BIT, true}})}, true, {}, 0},
        {"no devices", {}, false, {}, 0},
    };
    for (auto const& c : cases) {
        std::optional<GpuPick> pick = chooseGpu(c.gpus, c.withSurface);
        ASSERT_EQ(pick.has_value(), c.index.has_value()) << c.name;
        if (!pick) continue;
        EXPECT_EQ(pick->index, *c.index) << c.name;
        EXPECT_EQ(pick->queueFamily, c.family) << c.name;
    }
}

TEST(VkSurfaceFormat, PrefersEightBitUnormInSrgbSpace) {
    constexpr auto kSrgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    constexpr auto kExt = VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT;
    struct Case {
        std::vector<VkSurfaceFormatKHR> formats;
        VkSurfaceFormatKHR want;
    } const cases[] = {
        {{{VK_FORMAT_B8G8R8A8_SRGB, kSrgb}, {VK_FORMAT_R8G8B8A8_UNORM, kSrgb}, {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}},
         {VK_FORMAT_R8G8B8A8_UNORM, kSrgb}},
        {{{VK_FORMAT_B8G8R8A8_UNORM, kExt}, {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}}, {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}},
        {{{VK_FORMAT_A2B10G10R10_UNORM_PACK32, kSrgb}, {VK_FORMAT_B8G8R8A8_UNORM, kExt}},
         {VK_FORMAT_A2B10G10R10_UNORM_PACK32, kSrgb}},
    };
    for (auto const& c : cases) {
        VkSurfaceFormatKHR got = chooseSurfaceFormat(c.formats);
        EXPECT_EQ(got.format, c.want.format);
        EXPECT_EQ(got.colorSpace, c.want.colorSpace);
    }
    EXPECT_THROW(
        {
            try {
                chooseSurfaceFormat({});
            } catch (std::runtime_error const& e) {
                EXPECT_STREQ(e.what(), "surface reports no formats");
                throw;
            }
        },
        std::runtime_error);
}

/// Runs `f` and returns the text of the std::runtime_error it throws ("" when none).
std::string thrownText(std::function<void()> const& f) {
    try {
        f();
    } catch (std::runtime_error const& e) {
        return e.what();
    }
    return {};
}

TEST(VkDeviceRules, PushConstantLimit) {
    struct Case {
        uint32_t size;
        char const* error;
    } const cases[] = {{0, "maxPushConstantsSize < 144"},   {128, "maxPushConstantsSize < 144"},
                       {143, "maxPushConstantsSize < 144"}, {144, "maxPushConstantsSize < 256"},
                       {200, "maxPushConstantsSize < 256"}, {255, "maxPushConstantsSize < 256"},
                       {256, ""},                           {4096, ""}};
    for (auto const& c : cases)
        EXPECT_EQ(thrownText([&] { checkPushConstants(c.size); }), c.error) << c.size;
}

constexpr VkFormatFeatureFlags kDepthFull = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                            VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                            VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;

/// A device that passes every ray-tracing and FSR test.
DeviceCapabilities capableDevice() {
    DeviceCapabilities c;
    c.apiVersion = kV13;
    c.extensions = {"VK_KHR_swapchain", "VK_KHR_acceleration_structure", "VK_KHR_ray_query",
                    "VK_KHR_deferred_host_operations", "VK_KHR_compute_shader_derivatives"};
    c.maxPushConstantsSize = 256;
    c.shaderInt64 = c.independentBlend = true;
    c.shaderStorageImageReadWithoutFormat = c.shaderStorageImageWriteWithoutFormat = true;
    c.maxPerStageDescriptorSampledImages = c.maxPerStageDescriptorSamplers = c.maxDescriptorSetSampledImages = 4114;
    c.maxBoundDescriptorSets = 4;
    c.bufferDeviceAddress = c.runtimeDescriptorArray = c.descriptorBindingPartiallyBound = true;
    c.shaderSampledImageArrayNonUniformIndexing = true;
    c.accelerationStructure = c.rayQuery = true;
    c.subgroupStages = VK_SHADER_STAGE_COMPUTE_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    c.subgroupOperations = VK_SUBGROUP_FEATURE_BASIC_BIT | VK_SUBGROUP_FEATURE_VOTE_BIT |
                           VK_SUBGROUP_FEATURE_ARITHMETIC_BIT | VK_SUBGROUP_FEATURE_BALLOT_BIT |
                           VK_SUBGROUP_FEATURE_QUAD_BIT | VK_SUBGROUP_FEATURE_SHUFFLE_BIT;
    for (VkFormat f : {VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_R32_SFLOAT,
                       VK_FORMAT_R16G16_SFLOAT})
        c.optimalTiling[f] = VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    for (VkFormat f : {VK_FORMAT_D32_SFLOAT, VK_FORMAT_X8_D24_UNORM_PACK32, VK_FORMAT_D16_UNORM})
        c.optimalTiling[f] = kDepthFull;
    return c;
}

void dropExtension(DeviceCapabilities& c, char const* name) {
    c.extensions.erase(std::remove(c.extensions.begin(), c.extensions.end(), name), c.extensions.end());
}

TEST(VkDeviceRules, RayTracingReasonsInTestOrder) {
    using Edit = std::function<void(DeviceCapabilities&)>;
    struct Case {
        char const* name;
        char const* env;
        Edit edit;
        char const* reason;
    };
    std::string const limits = "descriptor limits below 4096 textures";
    std::vector<Case> const cases = {
        {"everything offered", nullptr, [](auto&) {}, ""},
        {"QZ_VK_NO_RT=0 does not switch off", "0", [](auto&) {}, ""},
        {"QZ_VK_NO_RT=1 wins over any lack", "1", [](auto& c) { dropExtension(c, "VK_KHR_ray_query"); },
         "QZ_VK_NO_RT=1"},
        {"QZ_VK_NO_RT=1yes", "1yes", [](auto&) {}, "QZ_VK_NO_RT=1"},
        {"no ray query", nullptr, [](auto& c) { dropExtension(c, "VK_KHR_ray_query"); }, "no VK_KHR_ray_query"},
        {"two missing: acceleration structure named first", nullptr,
         [](auto& c) {
             dropExtension(c, "VK_KHR_deferred_host_operations");
             dropExtension(c, "VK_KHR_acceleration_structure");
         },
         "no VK_KHR_acceleration_structure"},
        {"two missing: ray query before deferred host operations", nullptr,
         [](auto& c) {
             dropExtension(c, "VK_KHR_deferred_host_operations");
             dropExtension(c, "VK_KHR_ray_query");
         },
         "no VK_KHR_ray_query"},
        {"no deferred host operations", nullptr,
         [](auto& c) { dropExtension(c, "VK_KHR_deferred_host_operations"); }, "no VK_KHR_deferred_host_operations"},
        {"rayQuery feature off", nullptr, [](auto& c) { c.rayQuery = false; },
         "accelerationStructure/rayQuery feature off"},
        {"feature before indexing", nullptr,
         [](auto& c) {
             c.accelerationStructure = false;
             c.shaderInt64 = false;
         },
         "accelerationStructure/rayQuery feature off"},
        {"no shaderInt64", nullptr, [](auto& c) { c.shaderInt64 = false; },
         "missing bufferDeviceAddress/descriptor indexing/shaderInt64"},
        {"no partially bound", nullptr, [](auto& c) { c.descriptorBindingPartiallyBound = false; },
         "missing bufferDeviceAddress/descriptor indexing/shaderInt64"},
        {"4113 sampled images per stage", nullptr, [](auto& c) { c.maxPerStageDescriptorSampledImages = 4113; },
         limits.c_str()},
        {"4113 samplers per stage", nullptr, [](auto& c) { c.maxPerStageDescriptorSamplers = 4113; },
         limits.c_str()},
        {"4113 sampled images per set", nullptr, [](auto& c) { c.maxDescriptorSetSampledImages = 4113; },
         limits.c_str()},
        {"3 bound sets", nullptr, [](auto& c) { c.maxBoundDescriptorSets = 3; }, limits.c_str()},
    };
    for (auto const& c : cases) {
        DeviceCapabilities caps = capableDevice();
        c.edit(caps);
        EXPECT_EQ(rayTracingUnavailable(caps, c.env), c.reason) << c.name;
    }

    DeviceCapabilities caps = capableDevice();
    EXPECT_EQ(scratchAlignment(caps), 1u);  // a device reporting 0
    caps.minAccelerationStructureScratchOffsetAlignment = 128;
    EXPECT_EQ(scratchAlignment(caps), 128u);
}

TEST(VkDeviceRules, FsrReasonsInTestOrder) {
    using Edit = std::function<void(DeviceCapabilities&)>;
    struct Case {
        char const* name;
        bool envSet;
        bool sdk;
        Edit edit;
        char const* reason;
    };
    std::vector<Case> const cases = {
        {"everything offered", false, true, [](auto&) {}, ""},
        {"everything offered but no SDK", false, false, [](auto&) {}, kFsrNoSdk},
        {"variable exists", true, true, [](auto&) {}, "disabled by QZ_VK_NO_FSR"},
        {"variable wins over any lack", true, false, [](auto& c) { c.independentBlend = false; },
         "disabled by QZ_VK_NO_FSR"},
        {"no formatless write", false, true, [](auto& c) { c.shaderStorageImageWriteWithoutFormat = false; },
         "no formatless storage image access"},
        {"no compute subgroups", false, true, [](auto& c) { c.subgroupStages = VK_SHADER_STAGE_FRAGMENT_BIT; },
         "compute subgroup operations missing"},
        {"no quad operations", false, true,
         [](auto& c) { c.subgroupOperations &= ~VK_SUBGROUP_FEATURE_QUAD_BIT; }, "compute subgroup operations missing"},
        {"R16G16 not storable", false, true, [](auto& c) { c.optimalTiling[VK_FORMAT_R16G16_SFLOAT] = 0; },
         "storage image formats missing"},
        {"R32 absent", false, true, [](auto& c) { c.optimalTiling.erase(VK_FORMAT_R32_SFLOAT); },
         "storage image formats missing"},
        {"formats before blend", false, true,
         [](auto& c) {
             c.optimalTiling[VK_FORMAT_R8G8B8A8_UNORM] = 0;
             c.independentBlend = false;
         },
         "storage image formats missing"},
        {"no independent blend", false, true, [](auto& c) { c.independentBlend = false; }, "no independentBlend"},
        {"no derivatives", false, false, [](auto& c) { dropExtension(c, "VK_KHR_compute_shader_derivatives"); },
         "no VK_KHR_compute_shader_derivatives"},
    };
    for (auto const& c : cases) {
        DeviceCapabilities caps = capableDevice();
        c.edit(caps);
        EXPECT_EQ(fsrUnavailable(caps, c.envSet, c.sdk), c.reason) << c.name;
    }
}

TEST(VkDeviceRules, ExtensionOrder) {
    using L = std::vector<std::string>;
    auto names = [](bool rt, bool fsr, bool al) {
        auto v = enabledDeviceExtensions(rt, fsr, al);
        return L(v.begin(), v.end());
    };
    EXPECT_EQ(names(false, false, false), L{"VK_KHR_swapchain"});
    EXPECT_EQ(names(false, true, true), (L{"VK_KHR_swapchain", "VK_KHR_compute_shader_derivatives", "VK_AMD_anti_lag"}));
    EXPECT_EQ(names(true, true, true),
              (L{"VK_KHR_swapchain", "VK_KHR_acceleration_structure", "VK_KHR_ray_query",
                 "VK_KHR_deferred_host_operations", "VK_KHR_compute_shader_derivatives", "VK_AMD_anti_lag"}));
}

TEST(VkDeviceRules, DepthAndShadowFormats) {
    constexpr VkFormatFeatureFlags kAttach = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
    constexpr VkFormatFeatureFlags kNoFilter = kDepthFull & ~VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
    struct Case {
        char const* name;
        std::map<VkFormat, VkFormatFeatureFlags> formats;
        char const* depth;   // expected format name or error
        char const* shadow;
    };
    auto name = [](VkFormat f) -> std::string {
        switch (f) {
            case VK_FORMAT_D32_SFLOAT: return "D32";
            case VK_FORMAT_X8_D24_UNORM_PACK32: return "X8D24";
            case VK_FORMAT_D16_UNORM: return "D16";
            default: return "other";
        }
    };
    std::vector<Case> const cases = {
        {"all", {{VK_FORMAT_D32_SFLOAT, kDepthFull}, {VK_FORMAT_X8_D24_UNORM_PACK32, kDepthFull},
                 {VK_FORMAT_D16_UNORM, kDepthFull}}, "D32", "D32"},
        {"D32 unfilterable", {{VK_FORMAT_D32_SFLOAT, kNoFilter}, {VK_FORMAT_D16_UNORM, kDepthFull}}, "D32", "D16"},
        {"X8D24 before D16; D24 is never a shadow format",
         {{VK_FORMAT_X8_D24_UNORM_PACK32, kDepthFull}, {VK_FORMAT_D16_UNORM, kAttach}}, "X8D24",
         "no filterable depth format for the shadow map"},
        {"only D24S8", {{VK_FORMAT_D24_UNORM_S8_UINT, kDepthFull}}, "no depth attachment format",
         "no filterable depth format for the shadow map"},
    };
    for (auto const& c : cases) {
        DeviceCapabilities caps;
        caps.optimalTiling = c.formats;
        std::string depth = thrownText([&] { (void)chooseDepthFormat(caps); });
        if (depth.empty()) depth = name(chooseDepthFormat(caps));
        std::string shadow = thrownText([&] { (void)chooseShadowFormat(caps); });
        if (shadow.empty()) shadow = name(chooseShadowFormat(caps));
        EXPECT_EQ(depth, c.depth) << c.name;
        EXPECT_EQ(shadow, c.shadow) << c.name;
    }
}

// --- The real path: lavapipe through an Xvfb window -------------------------

/// An instance, device and pools for one test; released in reverse.
///
/// Debian 12's lavapipe offers 128 bytes of push constants, which device
/// set-up refuses (see TheDriversPushConstantLimitDecidesDeviceCreation;
/// Mesa 25's offers 256), and its D32 depth is not
/// linearly filterable. To check the rest of set-up on it, make() can run
/// device creation over the driver's own capability description with that
/// limit raised to 256 and D32 marked filterable (nothing on the device is
/// enabled from either).
struct RealDevice {
    VulkanInstance inst;
    VulkanDevice dev;
    GpuAllocator memory;
    std::array<GpuAllocator, 6> perFrame{};
    std::string error;
    std::string printed;  // standard error during device creation

    bool make(SDL_Window* window, bool raisePushConstants) {
        GpuChoice choice;
        if (!prepare(inst, choice, error)) return false;
        testing::internal::CaptureStderr();
        try {
            if (raisePushConstants) {
                dev.surface = createSurface(window, inst.instance);
                GpuChoice g = pickGpu(inst.instance, dev.surface);
                dev.gpu = g.gpu;
                dev.queueFamily = g.queueFamily;
                dev.swapchainFormat = chooseSwapchainFormat(dev.gpu, dev.surface);
                DeviceCapabilities caps = queryCapabilities(dev.gpu);
                caps.maxPushConstantsSize = std::max(caps.maxPushConstantsSize, 256u);
                // lavapipe's depth formats are not linearly filterable either.
                caps.optimalTiling[VK_FORMAT_D32_SFLOAT] |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
                createDeviceWith(dev, caps, memory, perFrame);
            } else {
                initDevice(dev, inst.instance, window, memory, perFrame);
            }
        } catch (std::exception const& e) {
            error = e.what();
        }
        printed = testing::internal::GetCapturedStderr();
        return error.empty();
    }
    ~RealDevice() {
        destroyFrames(dev.device, dev.frames);
        for (auto& p : perFrame) p.releaseAll();
        destroyDevice(dev, memory);
        destroyInstance(inst, dev.surface);
    }
};

#define QZ_REAL_DEVICE_OR_SKIP(NAME)                                                   \
    QZ_VK_TEST_WINDOW_OR_SKIP(NAME##Window);                                           \
    RealDevice NAME;                                                                   \
    if (!NAME.make(NAME##Window, true)) {                                              \
        if (NAME.inst.instance == VK_NULL_HANDLE) GTEST_SKIP() << "no Vulkan: " << NAME.error; \
        FAIL() << NAME.error;                                                          \
    }

TEST(VkDeviceReal, TheDriversPushConstantLimitDecidesDeviceCreation) {
    QZ_VK_TEST_WINDOW_OR_SKIP(window);
    RealDevice r;
    bool ok = r.make(window, false);
    if (r.inst.instance == VK_NULL_HANDLE) GTEST_SKIP() << "no Vulkan: " << r.error;
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(r.dev.gpu, &props);
    uint32_t limit = props.limits.maxPushConstantsSize;
    SCOPED_TRACE(testing::Message() << "the driver offers " << limit << " push-constant bytes");
    if (limit >= 256) {
        // Enough push constants: set-up goes on and makes the device.
        EXPECT_TRUE(ok) << r.error;
        EXPECT_NE(r.dev.device, VK_NULL_HANDLE);
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.error, limit < 144 ? "maxPushConstantsSize < 144" : "maxPushConstantsSize < 256");
    EXPECT_EQ(r.dev.device, VK_NULL_HANDLE);
    EXPECT_NE(r.dev.surface, VK_NULL_HANDLE);  // released with the instance
}

std::string firstMissingRtExtension(VkPhysicalDevice gpu) {
    std::vector<std::string> names;
    for (auto const& e : deviceExtensions(gpu)) names.emplace_back(e.extensionName);
    for (char const* e : {"VK_KHR_acceleration_structure", "VK_KHR_ray_query", "VK_KHR_deferred_host_operations"})
        if (std::find(names.begin(), names.end(), e) == names.end()) return e;
    return {};
}

TEST(VkDeviceReal, SetUpMatchesTheDriversAnswers) {
    EnvGuard noRt("QZ_VK_NO_RT", nullptr);
    EnvGuard noFsr("QZ_VK_NO_FSR", nullptr);
    QZ_REAL_DEVICE_OR_SKIP(r);
    VulkanDevice const& d = r.dev;
    ASSERT_NE(d.device, VK_NULL_HANDLE);
    EXPECT_NE(d.queue, VK_NULL_HANDLE);
    EXPECT_NE(d.surface, VK_NULL_HANDLE);

    VkPhysicalDeviceDriverProperties driver{};
    driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
    VkPhysicalDeviceProperties2 props{};
    props.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    props.pNext = &driver;
    vkGetPhysicalDeviceProperties2(d.gpu, &props);
    EXPECT_EQ(d.apiVersion, props.properties.apiVersion);
    EXPECT_EQ(d.deviceName, props.properties.deviceName);
    EXPECT_EQ(d.driverInfo, std::string(driver.driverName) + " " + driver.driverInfo);
    EXPECT_EQ(d.granularity, props.properties.limits.bufferImageGranularity);
    EXPECT_EQ(d.sampleCounts, props.properties.limits.framebufferColorSampleCounts &
                                  props.properties.limits.framebufferDepthSampleCounts);
    VkPhysicalDeviceFeatures features{};
    vkGetPhysicalDeviceFeatures(d.gpu, &features);
    EXPECT_EQ(d.bcSupported, features.textureCompressionBC == VK_TRUE);
    EXPECT_EQ(d.maxAnisotropy, features.samplerAnisotropy ? props.properties.limits.maxSamplerAnisotropy : 1.0f);

    // The family presents to the surface, and the format is one it reports.
    VkBool32 present = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(d.gpu, d.queueFamily, d.surface, &present);
    EXPECT_EQ(present, VK_TRUE);
    uint32_t nf = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(d.gpu, d.surface, &nf, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(nf);
    vkGetPhysicalDeviceSurfaceFormatsKHR(d.gpu, d.surface, &nf, formats.data());
    EXPECT_TRUE(std::any_of(formats.begin(), formats.end(), [&](auto const& f) {
        return f.format == d.swapchainFormat.format && f.colorSpace == d.swapchainFormat.colorSpace;
    }));

    // Formats satisfy what they were chosen for.
    VkFormatProperties fp{};
    vkGetPhysicalDeviceFormatProperties(d.gpu, d.depthFormat, &fp);
    EXPECT_NE(fp.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT, 0u);
    vkGetPhysicalDeviceFormatProperties(d.gpu, d.shadowFormat, &fp);
    constexpr VkFormatFeatureFlags kSampledDepth =
        VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
    EXPECT_EQ(fp.optimalTilingFeatures & kSampledDepth, kSampledDepth);

    // Ray tracing: the reason names the first extension the driver lacks.
    std::string missing = firstMissingRtExtension(d.gpu);
    if (!missing.empty()) {
        EXPECT_FALSE(d.rtAvailable());
        EXPECT_EQ(d.rtUnavailable(), "no " + missing);
        EXPECT_EQ(d.asScratchAlignment, 256u);
        EXPECT_EQ(d.vkCreateAccelerationStructureKHR, nullptr);
    }
    EXPECT_EQ(d.rtAvailable(), d.rtUnavailable().empty());
    // FSR runs wherever the device offers what the provider needs; the
    // reason is never the missing SDK (the build carries a provider).
    EXPECT_NE(d.fsrUnavailable, kFsrNoSdk);

    // Anti-Lag: lavapipe has no VK_AMD_anti_lag; the line is printed once.
    EXPECT_EQ(d.antiLagUpdate, nullptr);
    EXPECT_EQ(r.printed, "qz: AMD Anti-Lag unavailable (no VK_AMD_anti_lag)\n");

    // Pools: the long-lived pool holds both overlay buffers in one mapped
    // 64 MiB block; the per-frame pools are set up with block size 0.
    EXPECT_EQ(r.memory.device, d.device);
    EXPECT_EQ(r.memory.blockSize, 67108864u);
    EXPECT_EQ(r.memory.granularity, d.granularity);
    ASSERT_EQ(r.memory.blocks.size(), 1u);
    EXPECT_NE(r.memory.blocks[0].mapped, nullptr);
    for (auto const& p : r.perFrame) {
        EXPECT_EQ(p.device, d.device);
        EXPECT_EQ(p.blockSize, 0u);
        EXPECT_EQ(p.properties.memoryTypeCount, d.memoryProperties.memoryTypeCount);
    }

    // Frames: signalled fences, distinct writable overlay mappings.
    for (Frame const& f : d.frames) {
        EXPECT_NE(f.cmd, VK_NULL_HANDLE);
        EXPECT_EQ(vkGetFenceStatus(d.device, f.fence), VK_SUCCESS);
        EXPECT_NE(f.acquired, VK_NULL_HANDLE);
        EXPECT_NE(f.acquiredGenerated, VK_NULL_HANDLE);
        ASSERT_NE(f.overlayMapped, nullptr);
        std::memset(f.overlayMapped, 0xab, kOverlayBufferBytes);
        VkMemoryRequirements req{};
        vkGetBufferMemoryRequirements(d.device, f.overlayBuffer, &req);
        EXPECT_GE(req.size, kOverlayBufferBytes);
    }
    auto gap = static_cast<char*>(d.frames[1].overlayMapped) - static_cast<char*>(d.frames[0].overlayMapped);
    EXPECT_GE(gap, static_cast<std::ptrdiff_t>(kOverlayBufferBytes));

    // The frame's command buffer records and submits on the device's queue.
    Frame const& f = d.frames[0];
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    ASSERT_EQ(vkBeginCommandBuffer(f.cmd, &bi), VK_SUCCESS);
    vkCmdFillBuffer(f.cmd, f.overlayBuffer, 0, 64, 0x01020304u);
    ASSERT_EQ(vkEndCommandBuffer(f.cmd), VK_SUCCESS);
    ASSERT_EQ(vkResetFences(d.device, 1, &f.fence), VK_SUCCESS);
    VkSubmitInfo si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &f.cmd;
    ASSERT_EQ(vkQueueSubmit(d.queue, 1, &si, f.fence), VK_SUCCESS);
    ASSERT_EQ(vkWaitForFences(d.device, 1, &f.fence, VK_TRUE, UINT64_MAX), VK_SUCCESS);
    EXPECT_EQ(static_cast<uint32_t const*>(f.overlayMapped)[15], 0x01020304u);
}

TEST(VkDeviceReal, EnvironmentSwitchesOff) {
    struct Case {
        char const* noRt;
        char const* noFsr;
        bool rtOff;   // reason must be "QZ_VK_NO_RT=1"
        bool fsrOff;  // reason must be "disabled by QZ_VK_NO_FSR"
    } const cases[] = {{"1", "0", true, true}, {"0", "", false, true}, {"10", nullptr, true, false}};
    for (auto const& c : cases) {
        EnvGuard noRt("QZ_VK_NO_RT", c.noRt);
        EnvGuard noFsr("QZ_VK_NO_FSR", c.noFsr);
        QZ_REAL_DEVICE_OR_SKIP(r);
        if (c.rtOff) EXPECT_EQ(r.dev.rtUnavailable(), "QZ_VK_NO_RT=1");
        else EXPECT_NE(r.dev.rtUnavailable(), "QZ_VK_NO_RT=1");
        if (c.fsrOff) EXPECT_EQ(r.dev.fsrUnavailable, "disabled by QZ_VK_NO_FSR");
        else EXPECT_NE(r.dev.fsrUnavailable, "disabled by QZ_VK_NO_FSR");
    }
}

}  // namespace
}  // namespace qz::render::vk
