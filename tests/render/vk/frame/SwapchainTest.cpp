#include "render/vk/frame/Swapchain.h"

#include "render/vk/device/VkDevice.h"
#include "render/vk/device/VkInstance.h"
#include "render/vk/resources/Layouts.h"

#include "render/vk/VkTestWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline bool operator==(VkExtent2D a, VkExtent2D b) { return a.width == b.width && a.height == b.height; }
inline std::ostream& operator<<(std::ostream& os, VkExtent2D e) { return os << e.width << "x" << e.height; }

namespace qz::render::vk {
namespace {

using test::EnvGuard;

// --- Rules -------------------------------------------------------------------

TEST(SwapchainRules, PresentModeChoice) {
    using M = std::vector<VkPresentModeKHR>;
    constexpr auto F = VK_PRESENT_MODE_FIFO_KHR, Mb = VK_PRESENT_MODE_MAILBOX_KHR,
                   I = VK_PRESENT_MODE_IMMEDIATE_KHR, R = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    struct Case { bool vsync; M offered; VkPresentModeKHR want; };
    Case const cases[] = {
        {true, {F, Mb, I}, F},     // vsync always FIFO, even with faster modes
        {true, {I, Mb}, F},
        {false, {F}, F},           // only FIFO offered
        {false, {F, R}, F},        // relaxed FIFO is never picked
        {false, {F, I, Mb}, Mb},   // MAILBOX wins over IMMEDIATE whatever the order
        {false, {I, F}, I},
        {false, {}, F},
    };
    for (auto const& c : cases)
        EXPECT_EQ(choosePresentMode(c.vsync, c.offered), c.want)
            << "vsync " << c.vsync << ", " << c.offered.size() << " modes";
}

TEST(SwapchainRules, ExtentImageCountAlphaAndUsage) {
    VkSurfaceCapabilitiesKHR caps{};
    caps.minImageExtent = {16, 8};
    caps.maxImageExtent = {1000, 500};
    struct Case { VkExtent2D current; Viewport viewport; VkExtent2D want; };
    Case const cases[] = {
        {{640, 480}, {100, 100}, {640, 480}},           // the surface decides
        {{0, 480}, {100, 100}, {0, 480}},               // minimised: empty side kept
        {{UINT32_MAX, UINT32_MAX}, {300, 200}, {300, 200}},
        {{UINT32_MAX, UINT32_MAX}, {4000, 1}, {1000, 8}},  // clamped per side
        {{UINT32_MAX, UINT32_MAX}, {-5, 600}, {16, 500}},
    };
    for (auto const& c : cases) {
        caps.currentExtent = c.current;
        EXPECT_EQ(chooseSwapchainExtent(caps, c.viewport), c.want) << c.current << " / " << c.viewport.width;
    }

    struct Count { uint32_t min, max, want; };
    for (Count c : {Count{2, 0, 3}, Count{2, 3, 3}, Count{3, 3, 3}, Count{1, 8, 2}, Count{7, 0, 8}}) {
        caps.minImageCount = c.min;
        caps.maxImageCount = c.max;
        EXPECT_EQ(swapchainImageCount(caps), c.want) << c.min << ".." << c.max;
    }

    EXPECT_EQ(chooseCompositeAlpha(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR),
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    EXPECT_EQ(chooseCompositeAlpha(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR | VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR),
              VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR);
    EXPECT_EQ(chooseCompositeAlpha(VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR), VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);

    EXPECT_EQ(swapchainUsage(VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT),
              VkImageUsageFlags(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT));
    EXPECT_EQ(swapchainUsage(0), VkImageUsageFlags(VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT));
}

TEST(SwapchainRules, HalfAndIndirectSizes) {
    struct Case { VkExtent2D render, half; uint32_t levels; VkExtent2D indirect; };
    Case const cases[] = {
        {{3, 3}, {1, 1}, 1, {2, 2}},          // 3 halves to 1, the indirect side rounds up to 2
        {{1, 2}, {1, 1}, 1, {1, 1}},
        {{4, 5}, {2, 2}, 2, {2, 3}},
        {{7, 1}, {3, 1}, 2, {4, 1}},
        {{320, 240}, {160, 120}, 6, {160, 120}},  // log2 160 = 7.3 -> 8 levels, capped at 6
        {{64, 20}, {32, 10}, 6, {32, 10}},       // exactly 6
        {{62, 20}, {31, 10}, 5, {31, 10}},
        {{1281, 721}, {640, 360}, 6, {641, 361}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(halfExtent(c.render), c.half) << c.render;
        EXPECT_EQ(chainLevels(halfExtent(c.render)), c.levels) << c.render;
        EXPECT_EQ(indirectExtent(c.render), c.indirect) << c.render;
    }
    for (uint32_t i = 0; i < kIndirectTargets; ++i) {
        VkFormat want = i == 3 ? VK_FORMAT_R8G8B8A8_UNORM
                        : (i == 6 || i == 7) ? VK_FORMAT_R32G32_SFLOAT
                                             : VK_FORMAT_R16G16B16A16_SFLOAT;
        EXPECT_EQ(indirectFormat(i), want) << i;
    }
}

// The target table written out independently of targetSpecs' code.
constexpr VkImageUsageFlags kCA = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, kDA = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                            kS = VK_IMAGE_USAGE_SAMPLED_BIT, kSrc = VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                            kDst = VK_IMAGE_USAGE_TRANSFER_DST_BIT, kTr = VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT;
constexpr VkImageAspectFlags kC = VK_IMAGE_ASPECT_COLOR_BIT, kD = VK_IMAGE_ASPECT_DEPTH_BIT;

std::vector<TargetSpec> expectedTable(RenderConfig const& c, VkExtent2D r, VkExtent2D h, uint32_t m) {
    auto const one = VK_SAMPLE_COUNT_1_BIT;
    auto const ms = c.msaaSamples;
    std::vector<TargetSpec> t{
        {TargetId::Depth, c.depthFormat, r, 1, kDA | kSrc | (c.rtActive ? kS : 0), kD, ms},
        {TargetId::Color, c.sceneFormat, r, 1, kCA | kS | kSrc, kC, one},
        {TargetId::SceneCopy, c.sceneFormat, r, 1, kCA | kS | kDst, kC, one},
        {TargetId::DepthCopy, c.depthFormat, r, 1, kDA | kS | kDst, kD, one},
        {TargetId::Splash0, VK_FORMAT_R32G32_SFLOAT, r, 1, kCA | kS, kC, one},
        {TargetId::Splash1, VK_FORMAT_R32G32_SFLOAT, r, 1, kCA | kS, kC, one},
        {TargetId::SceneChain, c.sceneFormat, h, m, kSrc | kDst | kS, kC, one},
        {TargetId::Reflection, c.sceneFormat, h, 1, kCA | kS, kC, one},
        {TargetId::ReflectionDepth, c.depthFormat, h, 1, kDA, kD, ms},
    };
    if (ms > 1) t.push_back({TargetId::ReflectionMsaa, c.sceneFormat, h, 1, kCA | kTr, kC, ms});
    t.push_back({TargetId::PostChain, c.sceneFormat, h, m, kSrc | kDst | kS, kC, one});
    if (ms > 1) t.push_back({TargetId::MsaaColor, c.sceneFormat, r, 1, kCA | kTr, kC, ms});
    return t;
}

void expectSameSpecs(std::vector<TargetSpec> const& got, std::vector<TargetSpec> const& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("target " + std::to_string(static_cast<int>(want[i].id)));
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].format, want[i].format);
        EXPECT_EQ(got[i].extent, want[i].extent);
        EXPECT_EQ(got[i].mipLevels, want[i].mipLevels);
        EXPECT_EQ(got[i].usage, want[i].usage);
        EXPECT_EQ(got[i].aspect, want[i].aspect);
        EXPECT_EQ(got[i].samples, want[i].samples);
    }
}

TEST(SwapchainRules, TargetTable) {
    struct Case { RenderConfig config; VkExtent2D render, half; uint32_t levels; };
    Case const cases[] = {
        {{VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_D32_SFLOAT, false}, {320, 240}, {160, 120}, 6},
        {{VK_SAMPLE_COUNT_4_BIT, VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_D16_UNORM, true}, {3, 9}, {1, 4}, 3},
        {{VK_SAMPLE_COUNT_2_BIT, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_X8_D24_UNORM_PACK32, false}, {2, 2}, {1, 1}, 1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.config.msaaSamples) + " samples");
        expectSameSpecs(targetSpecs(c.config, c.render), expectedTable(c.config, c.render, c.half, c.levels));
    }
}

// --- The real swapchain: lavapipe through the Xvfb test window ----------------

/// An instance and a device with the test window's surface, shared by the
/// tests of this suite. lavapipe's depth formats are not linearly filterable
/// and Debian 12's lavapipe offers 128 push-constant bytes, so device set-up
/// runs over the driver's own description with those two raised (nothing is
/// enabled from either).
struct SharedDevice {
    SDL_Window* window = nullptr;
    VulkanInstance inst;
    VulkanDevice dev;
    GpuAllocator memory;
    std::array<GpuAllocator, 6> perFrame{};
    std::mutex queueMutex;
    std::string skip;   // why the suite skips
    std::string error;  // why set-up failed

    void make() {
        window = test::vkTestWindow(skip);
        if (window == nullptr) { skip = "no test window: " + skip; return; }
        GpuChoice choice;
        if (!prepare(inst, choice, error)) { skip = "no Vulkan: " + error; error.clear(); return; }
        try {
            dev.surface = createSurface(window, inst.instance);
            GpuChoice g = pickGpu(inst.instance, dev.surface);
            dev.gpu = g.gpu;
            dev.queueFamily = g.queueFamily;
            dev.swapchainFormat = chooseSwapchainFormat(dev.gpu, dev.surface);
            DeviceCapabilities caps = queryCapabilities(dev.gpu);
            caps.maxPushConstantsSize = std::max(caps.maxPushConstantsSize, 256u);
            caps.optimalTiling[VK_FORMAT_D32_SFLOAT] |= VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT;
            testing::internal::CaptureStderr();  // the Anti-Lag line
            createDeviceWith(dev, caps, memory, perFrame);
            (void)testing::internal::GetCapturedStderr();
        } catch (std::exception const& e) {
            (void)testing::internal::GetCapturedStderr();
            error = e.what();
        }
    }
    void release() {
        if (dev.device != VK_NULL_HANDLE) vkDeviceWaitIdle(dev.device);
        destroyFrames(dev.device, dev.frames);
        for (auto& p : perFrame) p.releaseAll();
        destroyDevice(dev, memory);
        destroyInstance(inst, dev.surface);
    }
    OneShotContext oneShot() {
        return {dev.device, dev.queue, &queueMutex, dev.uploadPool, dev.memoryProperties, dev.granularity};
    }
};

SharedDevice* gShared = nullptr;

class SwapchainReal : public testing::Test {
protected:
    static void SetUpTestSuite() {
        EnvGuard noRt("QZ_VK_NO_RT", nullptr);
        gShared = new SharedDevice;
        gShared->make();
    }
    static void TearDownTestSuite() {
        gShared->release();
        delete gShared;
        gShared = nullptr;
    }
    void SetUp() override {
        if (!gShared->skip.empty()) GTEST_SKIP() << gShared->skip;
        ASSERT_TRUE(gShared->error.empty()) << gShared->error;
        d = &gShared->dev;
        inputs.oneShot = gShared->oneShot();
        inputs.config.depthFormat = d->depthFormat;
    }
    void TearDown() override {
        if (d != nullptr) destroySwapchain(d->device, sc, targets, memory, sc.swapchain);
    }

    VkSurfaceCapabilitiesKHR caps() const {
        VkSurfaceCapabilitiesKHR c{};
        EXPECT_EQ(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(d->gpu, d->surface, &c), VK_SUCCESS);
        return c;
    }
    void recreate(bool vsync, Viewport viewport = {320, 240}) {
        recreateSwapchain(*d, d->surface, memory, vsync, inputs, viewport, sc, targets);
    }

    /// Memory size a freshly made image of `s` needs on this driver; a target
    /// made with another format, size, mip count or sample count differs.
    VkMemoryRequirements probe(VkFormat format, VkExtent2D extent, uint32_t mips, VkImageUsageFlags usage,
                               VkSampleCountFlagBits samples) const {
        VkImageCreateInfo ci{};
        ci.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        ci.imageType = VK_IMAGE_TYPE_2D;
        ci.format = format;
        ci.extent = {extent.width, extent.height, 1};
        ci.mipLevels = mips;
        ci.arrayLayers = 1;
        ci.samples = samples;
        ci.tiling = VK_IMAGE_TILING_OPTIMAL;
        ci.usage = usage;
        VkImage img = VK_NULL_HANDLE;
        EXPECT_EQ(vkCreateImage(d->device, &ci, nullptr, &img), VK_SUCCESS);
        VkMemoryRequirements req{};
        vkGetImageMemoryRequirements(d->device, img, &req);
        vkDestroyImage(d->device, img, nullptr);
        return req;
    }
    VkDeviceSize imageBytes(VkImage image) const {
        VkMemoryRequirements req{};
        vkGetImageMemoryRequirements(d->device, image, &req);
        return req.size;
    }

    /// The swapchain against the driver's answers and every target against
    /// the table; each image sits in a block of its own exact size and the
    /// pool holds nothing else.
    void expectBuilt(bool vsync) {
        VkSurfaceCapabilitiesKHR const c = caps();
        ASSERT_NE(sc.swapchain, VK_NULL_HANDLE);
        EXPECT_FALSE(sc.dirty);
        EXPECT_EQ(sc.extent, c.currentExtent);
        EXPECT_EQ(sc.format.format, d->swapchainFormat.format);
        uint32_t count = 0;
        ASSERT_EQ(vkGetSwapchainImagesKHR(d->device, sc.swapchain, &count, nullptr), VK_SUCCESS);
        std::vector<VkImage> images(count);
        ASSERT_EQ(vkGetSwapchainImagesKHR(d->device, sc.swapchain, &count, images.data()), VK_SUCCESS);
        EXPECT_EQ(sc.images, images);
        EXPECT_GE(count, swapchainImageCount(c));
        ASSERT_EQ(sc.views.size(), count);
        ASSERT_EQ(sc.presentSemaphores.size(), count);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_NE(sc.views[i], VK_NULL_HANDLE);
            EXPECT_NE(sc.presentSemaphores[i], VK_NULL_HANDLE);
        }
        EXPECT_EQ(sc.usage, swapchainUsage(c.supportedUsageFlags));
        VkFormatProperties fp{};
        vkGetPhysicalDeviceFormatProperties(d->gpu, sc.format.format, &fp);
        EXPECT_EQ(sc.readable, (c.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0 &&
                                   (fp.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_SRC_BIT) != 0);
        uint32_t modeCount = 0;
        vkGetPhysicalDeviceSurfacePresentModesKHR(d->gpu, d->surface, &modeCount, nullptr);
        std::vector<VkPresentModeKHR> modes(modeCount);
        vkGetPhysicalDeviceSurfacePresentModesKHR(d->gpu, d->surface, &modeCount, modes.data());
        EXPECT_EQ(sc.presentMode, choosePresentMode(vsync, modes));

        VkExtent2D const r = sc.extent;
        EXPECT_EQ(targets.renderExtent, r);
        VkExtent2D const h = halfExtent(r);
        EXPECT_EQ(targets.halfExtent, h);
        EXPECT_EQ(targets.sceneChainLevels, chainLevels(h));
        EXPECT_FALSE(targets.sceneChainValid);

        std::vector<TargetSpec> const want = expectedTable(inputs.config, r, h, chainLevels(h));
        std::vector<VkDeviceSize> blockSizes;
        for (TargetSpec const& s : want) {
            SCOPED_TRACE("target " + std::to_string(static_cast<int>(s.id)));
            GpuImage const& img = targets.target(s.id);
            ASSERT_NE(img.image, VK_NULL_HANDLE);
            EXPECT_NE(img.view, VK_NULL_HANDLE);
            EXPECT_EQ(imageBytes(img.image), probe(s.format, s.extent, s.mipLevels, s.usage, s.samples).size);
            blockSizes.push_back(imageBytes(img.image));
        }
        if (inputs.config.msaaSamples == VK_SAMPLE_COUNT_1_BIT) {
            EXPECT_EQ(targets.msaaColor.image, VK_NULL_HANDLE);
            EXPECT_EQ(targets.reflectionMsaa.image, VK_NULL_HANDLE);
        }
        bool const indirect = targets.indirect[0].image != VK_NULL_HANDLE;
        if (indirect)
            for (auto const& img : targets.indirect) blockSizes.push_back(imageBytes(img.image));
        std::vector<VkDeviceSize> held;
        for (auto const& b : memory.blocks) held.push_back(b.size);
        std::sort(blockSizes.begin(), blockSizes.end());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, blockSizes);
        EXPECT_EQ(memory.blockSize, 0u);
        EXPECT_FALSE(memory.deviceAddress);
    }

    void expectNothing() {
        EXPECT_EQ(sc.swapchain, VK_NULL_HANDLE);
        EXPECT_TRUE(sc.images.empty());
        EXPECT_TRUE(sc.views.empty());
        EXPECT_TRUE(sc.presentSemaphores.empty());
        for (int id = 0; id <= static_cast<int>(TargetId::PostChain); ++id) {
            GpuImage const& img = targets.target(static_cast<TargetId>(id));
            EXPECT_EQ(img.image, VK_NULL_HANDLE) << id;
            EXPECT_EQ(img.view, VK_NULL_HANDLE) << id;
        }
        for (auto const& img : targets.indirect) EXPECT_EQ(img.image, VK_NULL_HANDLE);
        EXPECT_TRUE(memory.blocks.empty());
    }

    VulkanDevice const* d = nullptr;
    SwapchainInputs inputs;
    Swapchain sc;
    SwapchainTargets targets;
    GpuAllocator memory;
};

/// Resizes the shared test window and waits until the surface reports it.
bool resizeWindow(VulkanDevice const& d, int w, int h) {
    SDL_SetWindowSize(gShared->window, w, h);
    for (int i = 0; i < 200; ++i) {
        SDL_PumpEvents();
        VkSurfaceCapabilitiesKHR c{};
        vkGetPhysicalDeviceSurfaceCapabilitiesKHR(d.gpu, d.surface, &c);
        if (c.currentExtent.width == uint32_t(w) && c.currentExtent.height == uint32_t(h)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(SwapchainReal, BuildsForTheWindowAndRebuildsForNewConfigurations) {
    // A post set and sampler to receive the scene colour, and a refresh hook
    // that must see every target but the MSAA scene colour.
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayoutBinding b{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo lci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO, nullptr, 0, 1, &b};
    ASSERT_EQ(vkCreateDescriptorSetLayout(d->device, &lci, nullptr, &setLayout), VK_SUCCESS);
    VkDescriptorPoolSize ps{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};
    VkDescriptorPoolCreateInfo pci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO, nullptr, 0, 1, 1, &ps};
    VkDescriptorPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorPool(d->device, &pci, nullptr, &pool), VK_SUCCESS);
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO, nullptr, pool, 1, &setLayout};
    ASSERT_EQ(vkAllocateDescriptorSets(d->device, &ai, &inputs.postSet), VK_SUCCESS);
    VkSamplerCreateInfo sci{};
    sci.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    ASSERT_EQ(vkCreateSampler(d->device, &sci, nullptr, &inputs.postSampler), VK_SUCCESS);

    int refreshes = 0;
    inputs.refreshFrameSets = [&](SwapchainTargets const& t) {
        ++refreshes;
        EXPECT_NE(t.color.image, VK_NULL_HANDLE);
        EXPECT_NE(t.postChain.image, VK_NULL_HANDLE);
        EXPECT_EQ(t.msaaColor.image, VK_NULL_HANDLE);
    };
    int presentWaits = 0;
    inputs.waitPresentIdle = [&] { ++presentWaits; };

    struct Step { VkSampleCountFlagBits samples; VkFormat scene; bool vsync; };
    std::vector<Step> steps{{VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_R8G8B8A8_UNORM, true},
                            {VK_SAMPLE_COUNT_1_BIT, VK_FORMAT_R16G16B16A16_SFLOAT, false}};
    if (d->sampleCounts & VK_SAMPLE_COUNT_4_BIT)
        steps.push_back({VK_SAMPLE_COUNT_4_BIT, VK_FORMAT_R16G16B16A16_SFLOAT, false});
    int n = 0;
    for (Step const& s : steps) {
        SCOPED_TRACE(std::to_string(s.samples) + " samples, format " + std::to_string(s.scene));
        inputs.config.msaaSamples = s.samples;
        inputs.config.sceneFormat = s.scene;
        sc.dirty = true;
        recreate(s.vsync, {320, 240});
        ++n;
        EXPECT_EQ(refreshes, n);
        EXPECT_EQ(presentWaits, n);
        EXPECT_EQ(sc.lastViewport.width, 320);
        expectBuilt(s.vsync);
        if (s.samples > 1) {
            EXPECT_NE(targets.msaaColor.image, VK_NULL_HANDLE);
            EXPECT_NE(targets.reflectionMsaa.image, VK_NULL_HANDLE);
        }
        // Without ray tracing no indirect images exist.
        EXPECT_EQ(targets.indirect[0].image, VK_NULL_HANDLE);
        EXPECT_EQ(targets.indirectExtent, (VkExtent2D{0, 0}));
    }

    destroySwapchain(d->device, sc, targets, memory, sc.swapchain);
    expectNothing();
    EXPECT_EQ(targets.renderExtent, (VkExtent2D{0, 0}));
    destroySwapchain(d->device, sc, targets, memory, sc.swapchain);  // finds nothing to destroy
    expectNothing();

    vkDestroySampler(d->device, inputs.postSampler, nullptr);
    vkDestroyDescriptorPool(d->device, pool, nullptr);
    vkDestroyDescriptorSetLayout(d->device, setLayout, nullptr);
}

TEST_F(SwapchainReal, RebuildsOnResize) {
    recreate(true);
    expectBuilt(true);
    VkExtent2D const before = sc.extent;
    if (!resizeWindow(*d, 203, 151)) {
        resizeWindow(*d, 320, 240);
        GTEST_SKIP() << "the surface does not follow the window's size";
    }
    recreate(false, {203, 151});
    expectBuilt(false);
    EXPECT_EQ(sc.extent, (VkExtent2D{203, 151}));
    EXPECT_EQ(targets.halfExtent, (VkExtent2D{101, 75}));
    EXPECT_NE(sc.extent, before);
    EXPECT_EQ(sc.lastViewport.width, 203);

    ASSERT_TRUE(resizeWindow(*d, 320, 240));
    recreate(true);
    expectBuilt(true);
}

TEST_F(SwapchainReal, ZeroAreaLeavesNothingUntilRestored) {
    recreate(true);
    expectBuilt(true);

    // A minimised window: its surface reports an empty side.
    VkSurfaceCapabilitiesKHR minimised = caps();
    minimised.currentExtent = {0, 240};
    recreateSwapchainWith(*d, d->surface, memory, true, inputs, {0, 240}, minimised, sc, targets);
    expectNothing();
    EXPECT_EQ(sc.extent, (VkExtent2D{0, 0}));
    EXPECT_EQ(targets.renderExtent, (VkExtent2D{0, 0}));

    recreateSwapchainWith(*d, d->surface, memory, true, inputs, {0, 240}, minimised, sc, targets);
    expectNothing();  // still nothing, and nothing to destroy twice

    recreate(true);
    expectBuilt(true);
}

TEST_F(SwapchainReal, IndirectTargetsWithRayTracing) {
    if (!d->rtAvailable()) GTEST_SKIP() << "no ray tracing: " << d->rtUnavailable();

    // Ray tracing in use but no indirect-lighting layout: no images.
    inputs.config.rtActive = true;
    recreate(true);
    expectBuilt(true);
    EXPECT_EQ(targets.indirect[0].image, VK_NULL_HANDLE);

    // The indirect set and shadow set layouts, two sets of each.
    auto makeLayout = [&](SetLayoutId id) {
        std::vector<VkDescriptorSetLayoutBinding> bs;
        for (SetBinding const& s : setLayoutBindings(id)) bs.push_back({s.binding, s.type, s.count, s.stages, nullptr});
        VkDescriptorSetLayoutCreateInfo ci{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO, nullptr, 0,
                                           uint32_t(bs.size()), bs.data()};
        VkDescriptorSetLayout l = VK_NULL_HANDLE;
        EXPECT_EQ(vkCreateDescriptorSetLayout(d->device, &ci, nullptr, &l), VK_SUCCESS);
        return l;
    };
    VkDescriptorSetLayout indLayout = makeLayout(SetLayoutId::Ind);
    VkDescriptorSetLayout shadowLayout = makeLayout(SetLayoutId::Shadow);
    VkPipelineLayoutCreateInfo plci{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO, nullptr, 0, 1, &indLayout, 0, nullptr};
    ASSERT_EQ(vkCreatePipelineLayout(d->device, &plci, nullptr, &inputs.indLayout), VK_SUCCESS);
    std::array<VkDescriptorPoolSize, 3> sizes{{{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 32},
                                               {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 32},
                                               {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 8}}};
    VkDescriptorPoolCreateInfo pci{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO, nullptr, 0, 4, 3, sizes.data()};
    VkDescriptorPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDescriptorPool(d->device, &pci, nullptr, &pool), VK_SUCCESS);
    VkDescriptorSetLayout const layouts[4] = {indLayout, indLayout, shadowLayout, shadowLayout};
    VkDescriptorSet sets[4]{};
    VkDescriptorSetAllocateInfo ai{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO, nullptr, pool, 4, layouts};
    ASSERT_EQ(vkAllocateDescriptorSets(d->device, &ai, sets), VK_SUCCESS);
    inputs.indSets = {sets[0], sets[1]};
    inputs.shadowSets = {sets[2], sets[3]};
    VkSamplerCreateInfo sci{};
    sci.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    ASSERT_EQ(vkCreateSampler(d->device, &sci, nullptr, &inputs.fontSampler), VK_SUCCESS);
    int64_t stamp = 42;
    inputs.indirectStamp = &stamp;
    int clears = 0;
    inputs.clearIndirectTargets = [&](VkCommandBuffer, SwapchainTargets const& t) {
        ++clears;
        for (auto const& img : t.indirect) EXPECT_NE(img.image, VK_NULL_HANDLE);
    };

    recreate(true, {320, 240});
    expectBuilt(true);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(stamp, 0);
    VkExtent2D const ie = indirectExtent(sc.extent);
    EXPECT_EQ(targets.indirectExtent, ie);
    for (uint32_t i = 0; i < kIndirectTargets; ++i) {
        SCOPED_TRACE("indirect " + std::to_string(i));
        ASSERT_NE(targets.indirect[i].image, VK_NULL_HANDLE);
        EXPECT_NE(targets.indirect[i].view, VK_NULL_HANDLE);
        VkImageUsageFlags const usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                        VK_IMAGE_USAGE_STORAGE_BIT;
        EXPECT_EQ(imageBytes(targets.indirect[i].image),
                  probe(indirectFormat(i), ie, 1, usage, VK_SAMPLE_COUNT_1_BIT).size);
    }

    destroySwapchain(d->device, sc, targets, memory, sc.swapchain);
    expectNothing();
    EXPECT_EQ(targets.indirectExtent, (VkExtent2D{0, 0}));

    vkDestroySampler(d->device, inputs.fontSampler, nullptr);
    vkDestroyDescriptorPool(d->device, pool, nullptr);
    vkDestroyPipelineLayout(d->device, inputs.indLayout, nullptr);
    vkDestroyDescriptorSetLayout(d->device, indLayout, nullptr);
    vkDestroyDescriptorSetLayout(d->device, shadowLayout, nullptr);
}

}  // namespace
}  // namespace qz::render::vk
