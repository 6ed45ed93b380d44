// The renderer object's life: construction, the window flags, prepare (the
// instance and a GPU check), init (surface, device, layouts, static
// resources), the swapchain rebuild glue and shutdown.
#include "render/vk/VkRenderer.h"

#include "render/vk/device/Barriers.h"
#include "render/vk/frame/VkRunReport.h"
#include "render/vk/resources/PipelineCache.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

namespace qz::render::vk {

namespace {

/// Runs one shutdown step; shutdown never throws (it also runs from the
/// destructor), so a failing step is reported on stderr and the rest goes on.
template <typename Step>
void guarded(char const* what, Step&& step) noexcept {
    try {
        step();
    } catch (std::exception const& e) {
        std::fprintf(stderr, "qz: shutdown: %s: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "qz: shutdown: %s failed\n", what);
    }
}

}  // namespace

VkRenderer::VkRenderer() = default;

VkRenderer::~VkRenderer() {
    shutdown();
}

uint64_t VkRenderer::windowFlags() const {
    return kWindowVulkan;
}

bool VkRenderer::prepare(std::string& error) {
    if (instance_.instance != VK_NULL_HANDLE) return true;  // already prepared
    if (vk::prepare(instance_, prepareChoice_, error)) return true;
    shutdown();
    return false;
}

bool VkRenderer::init(SDL_Window* window, std::string& error) {
    try {
        if (instance_.instance == VK_NULL_HANDLE) throw std::runtime_error("init before a successful prepare");
        if (dev_.device != VK_NULL_HANDLE) throw std::runtime_error("init called twice");
        if (window == nullptr) throw std::runtime_error("init without a window");
        window_ = window;
        initDevice(dev_, instance_.instance, window, memory_, perFramePools_);

        LayoutContext layoutContext;
        layoutContext.device = dev_.device;
        layoutContext.rtAvailable = dev_.rtAvailable();
        layoutContext.fsrAvailable = dev_.fsrUnavailable.empty();
        layoutContext.swapchainFormat = dev_.swapchainFormat.format;
        layoutContext.shadowFormat = dev_.shadowFormat;
        layoutContext.depthFormat = dev_.depthFormat;
        layoutContext.cachePath = pipelineCachePath();
        layoutContext.shaders = embeddedShaders();
        createLayouts(layoutContext, layouts_);

        createStaticResources(dev_, memory_, layouts_, oneShot(), statics_);
        swapchain_.format = dev_.swapchainFormat;
        return true;
    } catch (std::exception const& e) {
        error = e.what();
        return false;
    }
}

void VkRenderer::waitDeviceIdle() {
    if (dev_.device == VK_NULL_HANDLE) return;
    waitPresentIdle();
    std::lock_guard lock(queueMutex_);
    vkDeviceWaitIdle(dev_.device);
}

OneShotContext VkRenderer::oneShot() const {
    OneShotContext c;
    c.device = dev_.device;
    c.queue = dev_.queue;
    c.queueMutex = const_cast<std::mutex*>(&queueMutex_);
    c.uploadPool = dev_.uploadPool;
    c.memoryProperties = dev_.memoryProperties;
    c.granularity = dev_.granularity;
    return c;
}

PipelineContext VkRenderer::pipelineContext() const {
    PipelineContext c;
    c.device = dev_.device;
    c.pipelineCache = layouts_.pipelineCache;
    c.rtPipelines = rtPipelines_;
    return c;
}

AccelDevice VkRenderer::accel() const {
    return accelDevice(dev_);
}

FrameTargets VkRenderer::frameTargets() const {
    FrameTargets t;
    t.sceneCopy = targets_.sceneCopy.view;
    t.depthCopy = targets_.depthCopy.view;
    t.ripples = ripples_.view;
    t.filterBlur = targets_.sceneChain.view;
    t.feedback = targets_.postChain.view;
    t.splashAccum = targets_.splashTargets[0].view;
    t.splashResolve = targets_.splashTargets[1].view;
    t.reflection = targets_.reflection.view;
    t.waterStageSets = waterStageSets_;
    t.screenStageSets = screenStageSets_;
    return t;
}

void VkRenderer::clearIndirectTargets(VkCommandBuffer cmd, SwapchainTargets const& targets) const {
    std::vector<VkImageMemoryBarrier2> toClear;
    std::vector<VkImageMemoryBarrier2> toUse;
    for (GpuImage const& img : targets.indirect) {
        if (img.image == VK_NULL_HANDLE) continue;
        toClear.push_back(imageBarrierInfo(img.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                           VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE,
                                           VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
        toUse.push_back(imageBarrierInfo(img.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_GENERAL,
                                         VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                         VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                         VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                         VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
                                             VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
    }
    if (toClear.empty()) return;
    recordImageBarriers(cmd, toClear.data(), static_cast<uint32_t>(toClear.size()));
    VkClearColorValue const zero{};
    VkImageSubresourceRange const range{VK_IMAGE_ASPECT_COLOR_BIT, 0, VK_REMAINING_MIP_LEVELS, 0,
                                        VK_REMAINING_ARRAY_LAYERS};
    for (GpuImage const& img : targets.indirect) {
        if (img.image == VK_NULL_HANDLE) continue;
        vkCmdClearColorImage(cmd, img.image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
    }
    recordImageBarriers(cmd, toUse.data(), static_cast<uint32_t>(toUse.size()));
}

void VkRenderer::recreateSwapchain(Viewport viewport) {
    if (dev_.device == VK_NULL_HANDLE) throw std::runtime_error("recreateSwapchain before init");
    SwapchainInputs in;
    in.config.msaaSamples = msaaSamples_;
    in.config.sceneFormat = sceneFormat_;
    in.config.depthFormat = dev_.depthFormat;
    in.config.rtActive = rtActive_;
    in.config.fsrActive = fsrActive();
    in.config.frameGeneration = fsrFrameGenWanted_;
    in.config.fsrQuality = fsrQuality_;
    in.fsrOffReason = &fsrInactive_;
    in.oneShot = oneShot();
    if (presentThread_.joinable()) in.waitPresentIdle = [this] { waitPresentIdle(); };
    in.refreshFrameSets = [this](SwapchainTargets const&) {
        writeTargetDescriptors(dev_.device, statics_, frameTargets());
    };
    in.postSet = statics_.postSet;
    in.postSampler = statics_.postSampler;
    in.indLayout = layouts_.indLayout;
    in.indSets = layouts_.indSets;
    in.shadowSets = statics_.shadowSets;
    in.fontSampler = statics_.fontSampler;
    in.clearIndirectTargets = [this](VkCommandBuffer cmd, SwapchainTargets const& t) { clearIndirectTargets(cmd, t); };
    in.indirectStamp = &indirectStamp_;
    // The contexts go before the images they were handed.
    waitDeviceIdle();
    destroyFsrContexts();
    vk::recreateSwapchain(dev_, dev_.surface, swapchainMemory_, vsync_, in, viewport, swapchain_, targets_);
    swapchainDirty_ = false;
    fsrHistoryValid_.store(false, std::memory_order_release);
    if (fsrActive() && targets_.fsrOutput.image != VK_NULL_HANDLE) createFsrContexts();
    applyMipBias();
}

void VkRenderer::releaseSceneResources() {
    guarded("scene meshes", [&] {
        for (GpuMesh& mesh : meshes_) buryMesh(mesh);
        meshes_.clear();
        meshSlots_.clear();
        for (auto& [key, mesh] : meshCache_) buryMesh(mesh);
        meshCache_.clear();
    });
    guarded("ray-tracing groups", [&] {
        for (RtGroup& group : rtGroups_) buryGroup(group);
        rtGroups_.clear();
    });
    guarded("retained sources", [&] {
        for (auto& [key, image] : textureCache_) buryTexture(image);
        textureCache_.clear();
        sources_.clear();
    });
    guarded("scene retirement", [&] { retireScene(); });
    guarded("translated-shader pipelines", [&] { destroyTranslatedPipelines(); });
    guarded("burials", [&] { runAllBurials(buried_); });

    VkDevice const device = dev_.device;
    for (PendingUpload& p : pending_) vkDestroyBuffer(device, p.staging.buffer, nullptr);
    pending_.clear();
    for (VertexStaging& s : vertexStaging_) {
        vkDestroyBuffer(device, s.buffer.buffer, nullptr);
        s.memory.releaseAll();
        s = VertexStaging{};
    }
    generation_.reset();
    sceneUploaded_ = false;
}

void VkRenderer::destroyDeviceObjects() {
    VkDevice const device = dev_.device;
    destroySwapchain(device, swapchain_, targets_, swapchainMemory_, swapchain_.swapchain);
    // Images the frame recorder made on demand, each with a memory pool of
    // its own (their sets go with the static pool).
    destroyImage(device, ripples_);
    rippleMemory_.releaseAll();
    rippleSize_ = 0;
    rippleUploaded_ = false;
    for (UiPage& page : uiPages_) {
        destroyImage(device, page.image);
        page.memory.releaseAll();
        page = UiPage{};
    }
    guarded("effect buffers", [&] { destroyFxBuffers(); });
    destroyFrames(device, dev_.frames);
    destroyStaticResources(device, statics_);
    destroyFormatPipelines(device, pipelines_);
    vkDestroySampler(device, biasedSampler_, nullptr);
    biasedSampler_ = VK_NULL_HANDLE;
    mipBias_ = 0.0f;
    for (GpuAllocator& pool : perFramePools_) pool.releaseAll();
    destroyLayouts(device, layouts_);  // the pipeline cache last
    destroyDevice(dev_, memory_);
}

void VkRenderer::shutdown() {
    if (dev_.device != VK_NULL_HANDLE) {
        waitPresentIdle();
        {
            std::lock_guard lock(queueMutex_);
            vkDeviceWaitIdle(dev_.device);
        }
        stopPresentThread();
        guarded("FSR contexts", [&] { destroyFsrContexts(); });
        if (presentStats_ && presentTimes_.size() >= 3) {
            RunReportInputs in{presentTimes_, presentCount_, generatedCount_, fenceWaitNs_.load(),
                               acquireNs_.load(), presentCallNs_.load(), gpuFrameTimes_};
            std::fputs(runReport(in).c_str(), stderr);
        }
        savePipelineCache(dev_.device, layouts_.pipelineCache, pipelineCachePath());
        releaseSceneResources();
        destroyDeviceObjects();
    }
    // A present thread never outlives the object (a joinable std::thread
    // would end the program when destroyed).
    stopPresentThread();
    destroyInstance(instance_, dev_.surface);
    window_ = nullptr;
}

}  // namespace qz::render::vk
