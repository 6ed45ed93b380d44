// The frame recorder of the Vulkan renderer: drawFrame and its steps. One
// command buffer per frame renders the whole frame; the passes are the
// other areas' recorders, called in a fixed order with the FrameContext set
// up here. Nothing is presented here (present() does that).
//
// The "step N" comments number drawFrame's steps in the order they run
// (1: the empty-viewport return ... 40: the submission); the pass recorders
// of the other files refer to the same numbers.
#include "render/ScreenFilter.h"
#include "render/shadow/ShadowSplits.h"
#include "render/shadow/SunShadow.h"
#include "render/translated/FrameBlock.h"
#include "render/translated/LightTextures.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/frame/VkDrawList.h"
#include "render/vk/frame/VkFrameDecisions.h"
#include "render/water/Water.h"
#include "render/water/WaterBlock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace qz::render::vk {
namespace {

using Clock = std::chrono::steady_clock;

int64_t nanosSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

/// True when the image's bytes cover width x height RGBA8 texels.
bool uiImageUsable(UiImage const& image) {
    return image.pixels != nullptr && image.width > 0 && image.height > 0 &&
           image.size >= size_t(image.width) * image.height * 4;
}

/// Writes binding 0 of `set` as (sampler, view) in shader-read-only layout.
void writeImageSet(VkDevice device, VkDescriptorSet set, VkImageView view, VkSampler sampler) {
    VkDescriptorImageInfo info{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &info;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

/// Records the clearing of a fresh colour image to transparent black,
/// leaving it in shader-read-only layout.
void recordClearToSampled(VkCommandBuffer cmd, VkImage image) {
    imageBarrier(cmd, imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_NONE, 0,
                                       VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
    const VkClearColorValue black{};
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &range);
    imageBarrier(cmd, imageBarrierInfo(image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                       VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                                       VK_ACCESS_2_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                       VK_ACCESS_2_SHADER_SAMPLED_READ_BIT));
}

/// Makes `pool` a timestamp pool of `count` queries unless it is one
/// already; `what` is the failure text.
void makeTimestampPool(VkDevice device, VkQueryPool& pool, uint32_t count, char const* what) {
    if (pool != VK_NULL_HANDLE) return;
    VkQueryPoolCreateInfo qi{};
    qi.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    qi.queryType = VK_QUERY_TYPE_TIMESTAMP;
    qi.queryCount = count;
    vkCheck(vkCreateQueryPool(device, &qi, nullptr, &pool), what);
}

/// Empties `pool` and sets it up as the pool of one image: every block
/// goes back to the driver, and the next request gets a block of exactly
/// its size. Whatever was bound to the pool must have been destroyed.
void resetImagePool(GpuAllocator& pool, VulkanDevice const& dev) {
    pool.releaseAll();
    pool.device = dev.device;
    pool.properties = dev.memoryProperties;
    pool.granularity = dev.granularity;
    pool.blockSize = 0;
    pool.deviceAddress = false;
}

}  // namespace

void VkRenderer::drawFrame(Camera const& camera, Viewport viewport, FrameOptions const& options) {
    frameSubmitted_ = false;
    if (viewport.width < 1 || viewport.height < 1) return;

    applySceneOverrides(options);          // steps 2, 3
    markSwapchainTriggers(viewport, options); // steps 4, 5
    resetTemporalHistory(options);         // step 6
    updateSceneVariant(options);           // step 7
    antiLagWanted_ = options.antiLag;      // step 8

    Frame& f = dev_.frames[frameIndex_];
    waitFrameFence(f);                     // step 9
    drainBurials(buried_, presentCount_);  // step 10
    std::vector<std::string> dropped;
    stageSources(kFrameSourceBudget, dropped); // step 11; its warnings are dropped
    followCamera(camera, options);         // step 12
    if (!acquireFrameImage(viewport, f)) return; // step 13

    FrameContext fc;
    fc.frame = &f;
    fc.slot = frameIndex_;
    fc.options = &options;
    fc.viewport = viewport;
    fc.cmd = f.cmd;
    fc.renderExtent = targets_.renderExtent;
    fc.displayExtent = swapchain_.extent;
    fc.swapImage = swapchain_.images[imageIndex_];
    fc.swapView = swapchain_.views[imageIndex_];
    beginFrameCommands(fc);                // steps 14, 15

    recordPending(fc.cmd);                 // step 16
    if (rtPipelines_ && tlas_ == VK_NULL_HANDLE && sceneUploaded_) buildRayTracing(fc.cmd);
    recordVertexUpdates(fc.cmd);
    writeTimestamp(fc, 1);

    setupFrameCamera(fc, camera);          // steps 17 to 19
    markWaterVolumes(fc);                  // step 20
    prepareWaterBlock(fc);                 // steps 21 to 25
    updateUiImages(options);               // step 26
    recordPasses(fc);                      // steps 27 to 39
    submitFrame(fc);                       // step 40
}

// ---------------------------------------------------------------------------
// Steps 2 to 8: what the options change before the frame slot is used.

void VkRenderer::applySceneOverrides(FrameOptions const& options) {
    scene::Environment& environment = sceneInfo_.environment;
    applyFrameLights(environment.lights, options.lights);
    if (options.lookOverride != nullptr) applyEnvironmentOverride(environment, *options.lookOverride);
}

void VkRenderer::markSwapchainTriggers(Viewport viewport, FrameOptions const& options) {
    Viewport const& last = swapchain_.lastViewport;
    if (viewport.width != last.width || viewport.height != last.height) swapchainDirty_ = true;
    if (swapchainOutOfDate_.exchange(false)) swapchainDirty_ = true;

    const bool wanted = options.upscaler == 1;
    const bool frameGen = wanted && options.frameGeneration;
    const int32_t quality = std::clamp(options.fsrQuality, 0, 4);
    if (wanted != fsrWanted_ || frameGen != fsrFrameGenWanted_ || quality != fsrQuality_) {
        fsrWanted_ = wanted;
        fsrFrameGenWanted_ = frameGen;
        fsrQuality_ = quality;
        fsrInactive_.clear();
        swapchainDirty_ = true;
    }
}

void VkRenderer::resetTemporalHistory(FrameOptions const& options) {
    const TemporalKey key = temporalKey(options);
    if (!temporalKeyChanged(rtFrameOptions_, key)) return;
    fsrHistoryValid_.store(false, std::memory_order_release);
    indirectHistoryFrame_ = 0;
    rtFrameOptions_ = key;
}

void VkRenderer::updateSceneVariant(FrameOptions const& options) {
    const bool fsrRuns = fsrWanted_ && dev_.fsrUnavailable.empty() && fsrInactive_.empty();
    const VkSampleCountFlagBits samples = frameSampleCount(options.msaa, dev_.sampleCounts, fsrRuns);
    const VkFormat format = frameSceneFormat(options.hdr);
    const bool rayQueries = options.rtMode != 0 && dev_.rtAvailable();
    if (samples == msaaSamples_ && format == sceneFormat_ && rayQueries == rtPipelines_ &&
        pipelines_.scenePipelines[0] != VK_NULL_HANDLE)
        return;

    waitDeviceIdle();
    msaaSamples_ = samples;
    sceneFormat_ = format;
    rtPipelines_ = rayQueries;
    rtActive_ = rayQueries;  // the targets' ray-tracing configuration
    destroyFormatPipelines(dev_.device, pipelines_);
    destroyTranslatedPipelines();  // also forgets the warmed variant set
    TargetSet targets;
    targets.swapchainFormat = dev_.swapchainFormat.format;
    targets.shadowFormat = dev_.shadowFormat;
    targets.msaaSamples = samples;
    targets.sceneFormat = format;
    targets.depthFormat = dev_.depthFormat;
    createFormatPipelines(pipelineContext(), layouts_, embeddedShaders(), targets,
                          colorBlendSupported(dev_.gpu, kSplashFormat), pipelines_);
    swapchainDirty_ = true;  // the targets follow the same three values
}

// ---------------------------------------------------------------------------
// Steps 9 to 15: the frame slot, the swapchain image and the command buffer.

void VkRenderer::waitFrameFence(Frame& f) {
    const Clock::time_point start = Clock::now();
    vkCheck(vkWaitForFences(dev_.device, 1, &f.fence, VK_TRUE, UINT64_MAX),
            "vkWaitForFences(device_, 1, &f.fence, VK_TRUE, UINT64_MAX)");
    fenceWaitNs_.fetch_add(nanosSince(start), std::memory_order_relaxed);
}

void VkRenderer::followCamera(Camera const& camera, FrameOptions const& options) {
    const glm::vec3 offset = options.followSky ? camera.position - options.followAnchor : glm::vec3(0.0f);
    for (GpuMesh& mesh : meshes_) {
        if (mesh.subMeshes.empty() || !skySubMesh(mesh.subMeshes.front())) continue;
        followOffset(mesh, offset);
    }
}

bool VkRenderer::acquireImage(VkSemaphore semaphore, uint32_t& index, VkResult& result) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(queueMutex_);
            result = vkAcquireNextImageKHR(dev_.device, swapchain_.swapchain, 0, semaphore, VK_NULL_HANDLE, &index);
        }
        if (result != VK_NOT_READY && result != VK_TIMEOUT) break;
        // Never sleep with the queue lock held; sleep_for resumes when interrupted.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const int64_t waited = nanosSince(start);
    acquireNs_.fetch_add(waited, std::memory_order_relaxed);
    acquireSincePresentNs_ += waited;
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

bool VkRenderer::acquireFrameImage(Viewport viewport, Frame& f) {
    if (swapchainDirty_) {
        recreateSwapchain(viewport);
        feedbackWritten_ = false;  // the chains were made anew
    }
    for (int attempt = 0;; ++attempt) {
        if (swapchain_.swapchain == VK_NULL_HANDLE) return false;
        uint32_t index = 0;
        VkResult result = VK_SUCCESS;
        if (acquireImage(f.acquired, index, result)) {
            if (result == VK_SUBOPTIMAL_KHR) swapchainDirty_ = true;
            imageIndex_ = index;
            break;
        }
        if (result != VK_ERROR_OUT_OF_DATE_KHR) vkCheck(result, "vkAcquireNextImageKHR");
        if (attempt > 0) return false;  // out of date twice in one frame: skip it
        swapchainDirty_ = true;
        recreateSwapchain(viewport);
        feedbackWritten_ = false;
    }
    // The second image, for the generated frame; its failure never fails
    // the frame (only the real image is then shown).
    generatedImage_ = -1;
    generatedAcquired_ = false;
    if (fsrFrameGen()) {
        uint32_t index = 0;
        VkResult result = VK_SUCCESS;
        bool const acquired = acquireGeneratedHook_ ? acquireGeneratedHook_(f.acquiredGenerated, index, result)
                                                    : acquireImage(f.acquiredGenerated, index, result);
        if (acquired) {
            if (result == VK_SUBOPTIMAL_KHR) swapchainDirty_ = true;
            generatedImage_ = static_cast<int32_t>(index);
            generatedAcquired_ = true;
        } else if (result == VK_ERROR_OUT_OF_DATE_KHR) {
            swapchainDirty_ = true;
        }
    }
    return true;
}

void VkRenderer::beginFrameCommands(FrameContext& fc) {
    Frame& f = *fc.frame;
    // The fence is reset just before the submission (submitFrame), so that a
    // frame that throws while recording leaves it signalled and the next
    // wait on this slot cannot block forever.
    vkCheck(vkResetCommandPool(dev_.device, f.pool, 0), "vkResetCommandPool(device_, f.pool, 0)");
    VkCommandBufferBeginInfo bi{};
    bi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VkCommandBuffer cmd = f.cmd;
    vkCheck(vkBeginCommandBuffer(cmd, &bi), "vkBeginCommandBuffer(cmd, &bi)");

    if (!presentStats_) return;
    if (f.gpuTimes != VK_NULL_HANDLE && f.gpuTimesWritten) {
        std::array<uint64_t, kGpuTimestamps> ticks{};
        if (vkGetQueryPoolResults(dev_.device, f.gpuTimes, 0, kGpuTimestamps, sizeof(ticks), ticks.data(),
                                  sizeof(uint64_t), VK_QUERY_RESULT_64_BIT) == VK_SUCCESS) {
            if (timestampPeriodNs_ == 0.0f) {
                VkPhysicalDeviceProperties props{};
                vkGetPhysicalDeviceProperties(dev_.gpu, &props);
                timestampPeriodNs_ = props.limits.timestampPeriod;
            }
            gpuFrameTimes_.push_back(gpuIntervals(ticks, timestampPeriodNs_));
            // The FSR steps lie between timestamps 10 and 11.
            std::array<uint64_t, 2 * kFsrTimestamps> results{};
            if (f.fsrTimes != VK_NULL_HANDLE && f.fsrTimesWritten &&
                vkGetQueryPoolResults(dev_.device, f.fsrTimes, 0, kFsrTimestamps, sizeof(results), results.data(),
                                      2 * sizeof(uint64_t),
                                      VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT) >= 0)
                fsrStepTimes_.push_back(
                    fsrStepIntervals(fsrStepStamps(ticks[10], results, ticks[11]), timestampPeriodNs_));
        }
    }
    f.fsrTimesWritten = false;
    makeTimestampPool(dev_.device, f.gpuTimes, kGpuTimestamps, "vkCreateQueryPool(device_, &qi, nullptr, &f.gpuTimes)");
    vkCmdResetQueryPool(cmd, f.gpuTimes, 0, kGpuTimestamps);
    f.gpuTimesWritten = true;
    fc.timers = true;
    writeTimestamp(fc, 0);
}

void VkRenderer::writeTimestamp(FrameContext& fc, uint32_t query) {
    if (!fc.timers || query >= kGpuTimestamps || fc.frame == nullptr) return;
    const uint32_t bit = 1u << query;
    if ((fc.timestampsWritten & bit) != 0) return;
    fc.timestampsWritten |= bit;
    vkCmdWriteTimestamp2(fc.cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, fc.frame->gpuTimes, query);
}

void VkRenderer::writeFsrTimestamp(FrameContext& fc, uint32_t query) {
    if (!fc.timers || query >= kFsrTimestamps || fc.frame == nullptr) return;
    Frame& f = *fc.frame;
    if (query == 0) {  // the end of the upscale: every frame's first FSR stamp
        makeTimestampPool(dev_.device, f.fsrTimes, kFsrTimestamps,
                          "vkCreateQueryPool(device_, &qi, nullptr, &f.fsrTimes)");
        vkCmdResetQueryPool(fc.cmd, f.fsrTimes, 0, kFsrTimestamps);
    }
    vkCmdWriteTimestamp2(fc.cmd, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, f.fsrTimes, query);
    // Only a frame that reached the last stamp is read back.
    f.fsrTimesWritten = query + 1 == kFsrTimestamps;
}

// ---------------------------------------------------------------------------
// Steps 17 to 26: camera, matrices, per-frame blocks and images.

void VkRenderer::setupFrameCamera(FrameContext& fc, Camera const& camera) {
    FrameOptions const& options = *fc.options;
    const Clock::time_point now = Clock::now();
    fc.frameTimeMs = frameTimeMs(lastDrawTime_, now);
    lastDrawTime_ = now;

    // The FSR jitter (render pixels, y up) shifts the projection by
    // 2 x jitter / render size in NDC; without the upscaler it is zero.
    fc.fsr = fsrUpscale();
    fc.jitterPixels = fc.fsr ? nextFsrJitter(fc.renderExtent, fc.displayExtent) : glm::vec2(0.0f);
    fc.jitter = fc.fsr ? 2.0f * fc.jitterPixels / glm::vec2(fc.renderExtent.width, fc.renderExtent.height)
                       : glm::vec2(0.0f);
    fc.camera = camera;
    fc.camera.jitter = fc.jitter;
    fc.unjittered = camera;
    fc.unjittered.jitter = glm::vec2(0.0f);
    fc.eye = camera.position;

    const VkExtent2D r = fc.renderExtent;
    fc.aspect = r.height > 0 ? float(r.width) / float(r.height) : 1.0f;
    fc.clip = clipCorrection();
    fc.view = fc.camera.view();
    fc.projection = fc.camera.projection(fc.aspect);
    fc.viewProj = fc.clip * fc.projection * fc.view;
    fc.viewProjUnjittered = fc.clip * fc.unjittered.projection(fc.aspect) * fc.unjittered.view();

    RtStatus& status = dev_.rtStatus;
    fc.rtActive = rtPipelines_ && tlas_ != VK_NULL_HANDLE && options.rtMode != 0;
    if (fc.rtActive) {
        fc.sunShadowNeeded = true;
        fc.rtReflections = options.rtReflections;
        status.active = true;
        status.reflections = options.rtReflections;
    } else {
        fc.sunShadowNeeded = options.sunShadows || options.rtMode != 0;
        fc.rtReflections = false;
        status.active = false;
        status.reflections = false;
    }
    fc.useOriginals = options.originalShaders && translatedReady_;
    fc.waterEnhanced = options.water == 1;
}

void VkRenderer::markWaterVolumes(FrameContext& fc) {
    fc.inWaterVolume.clear();
    if (!fc.waterEnhanced) return;
    fc.inWaterVolume.resize(meshes_.size(), 0);
    for (size_t i = 0; i < meshes_.size(); ++i)
        fc.inWaterVolume[i] = meshInWater(meshes_[i].sphere, meshes_[i].waterHeight, fc.options->waterVolumes) ? 1 : 0;
}

void VkRenderer::prepareWaterBlock(FrameContext& fc) {
    FrameOptions const& options = *fc.options;
    WaterBlock& water = fc.water;
    makeWaterBlock(water, fc.camera, int32_t(fc.renderExtent.width), int32_t(fc.renderExtent.height), fc.viewProj,
                   sceneInfo_.environment, options);
    water.waterPass[2].w = fc.useOriginals ? 2.0f : 1.0f;  // gain of traced reflection hits
    if (!fc.waterEnhanced) water.fogColor.w = 0.0f;

    updateRipples(fc);  // step 22

    if (water.ocean[0].x > 0.5f) {  // step 23
        if (statics_.oceanPipeline != VK_NULL_HANDLE) recordOceanCompute(fc);
        else water.ocean[0].x = 0.0f;
    }

    // Step 24: the screen filter and its feedback.
    ScreenFilter const* filter = options.screenFilter;
    fc.filterActive = filter != nullptr && filter->active();
    fc.keepFeedback = filterKeepsFeedback(filter) && targets_.postChain.image != VK_NULL_HANDLE;
    water.filters[7].w = fc.keepFeedback && feedbackWritten_ ? 1.0f : 0.0f;
    if (void* mapped = statics_.waterBlocks[fc.slot].mapped) std::memcpy(mapped, &water, sizeof(WaterBlock));

    // Step 25: which later passes read a copy of the scene.
    SceneCopyInputs in;
    in.waterEnhanced = fc.waterEnhanced;
    in.atmosphere = water.haze.w;
    in.weather = water.weather.x;
    in.underwater = water.waterPass[2].x;
    in.translated = fc.useOriginals;
    in.particles = options.particleBatches;
    in.filter = fc.filterActive ? filter : nullptr;
    fc.sceneCopyNeeded = sceneCopyNeeded(in);
}

void VkRenderer::updateRipples(FrameContext& fc) {
    RippleField const& field = fc.options->ripples;
    if (!fc.waterEnhanced || !field.usable() || field.heights == nullptr) return;
    const uint32_t n = uint32_t(field.size);
    // A field whose data does not cover n x n floats is not read past its end.
    if (field.count < size_t(n) * n) return;

    const bool fresh = ripples_.image == VK_NULL_HANDLE || rippleSize_ != n;
    if (fresh) {
        waitDeviceIdle();
        destroyImage(dev_.device, ripples_);
        resetImagePool(rippleMemory_, dev_);  // the old image's memory goes with it
        rippleSize_ = 0;
        rippleUploaded_ = false;
        createImage(ripples_, rippleMemory_, VK_FORMAT_R32_SFLOAT, n, n, 1,
                    VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                    VK_SAMPLE_COUNT_1_BIT, 1);
        rippleSize_ = n;
    }
    if (rippleUploaded_ && rippleVersion_ == field.version) return;

    UploadBatch batch;
    ImageUpload upload;
    upload.image = ripples_.image;
    upload.levels.push_back(ImageLevel{field.heights, size_t(n) * n * sizeof(float), n, n});
    batch.images.push_back(std::move(upload));
    flush(oneShot(), batch, {});
    rippleVersion_ = field.version;
    rippleUploaded_ = true;
    // Only a new image changes what the sets point at; rewriting them for a
    // new version alone would touch sets the other frame slot may still use.
    if (fresh) writeTargetDescriptors(dev_.device, statics_, frameTargets());
}

void VkRenderer::updateUiImages(FrameOptions const& options) {
    for (size_t i = 0; i < uiPages_.size(); ++i) {
        UiImage const& source = options.uiImages[i];
        if (source.size == 0 || !uiImageUsable(source)) continue;  // the page keeps what it holds
        UiPage& page = uiPages_[i];
        bool fresh = false;
        if (page.image.image == VK_NULL_HANDLE) {
            fresh = true;
        } else {
            // The image's size is not recorded in GpuImage; the page's
            // version record is tied to an image of the source's size.
            fresh = page.width != source.width || page.height != source.height;
        }
        if (fresh) {
            const VkDescriptorSet set = page.image.set;
            if (page.image.image != VK_NULL_HANDLE) {
                waitDeviceIdle();
                destroyImage(dev_.device, page.image);
            }
            resetImagePool(page.memory, dev_);  // the old image's memory goes with it
            createImage(page.image, page.memory, VK_FORMAT_R8G8B8A8_UNORM, source.width, source.height, 1,
                        VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                        VK_SAMPLE_COUNT_1_BIT, 1);
            page.width = source.width;
            page.height = source.height;
            page.uploaded = false;
            if (set != VK_NULL_HANDLE) {
                page.image.set = set;
                writeImageSet(dev_.device, set, page.image.view, statics_.postSampler);
            } else {
                page.image.set = makeTextureSet(dev_.device, layouts_.setLayout, statics_.staticPool,
                                                page.image.view, statics_.postSampler);
            }
        }
        // Version 0 never uploads pixels: a new image then shows transparent black.
        const bool upload = source.version != 0 && (!page.uploaded || page.version != source.version);
        if (upload) {
            UploadBatch batch;
            ImageUpload image;
            image.image = page.image.image;
            image.levels.push_back(
                ImageLevel{source.pixels, size_t(source.width) * source.height * 4, source.width, source.height});
            batch.images.push_back(std::move(image));
            flush(oneShot(), batch, {});
            page.version = source.version;
            page.uploaded = true;
        } else if (fresh) {
            const VkImage image = page.image.image;
            submitOnce(oneShot(), [image](VkCommandBuffer cmd) { recordClearToSampled(cmd, image); });
        }
    }
}

// ---------------------------------------------------------------------------
// Steps 27 to 39: the passes.

void VkRenderer::prepareShadows(FrameContext& fc) {
    FrameOptions const& options = *fc.options;
    scene::Environment const& environment = sceneInfo_.environment;
    const int32_t rtLevel = !fc.rtActive ? 0 : (options.rtReflections ? 2 : 1);
    const glm::vec3 sceneMin(sceneBounds_[0], sceneBounds_[1], sceneBounds_[2]);
    const glm::vec3 sceneMax(sceneBounds_[3], sceneBounds_[4], sceneBounds_[5]);
    const SunShadow sun = makeSunShadowBlock(fc.camera, int32_t(fc.renderExtent.width), int32_t(fc.renderExtent.height),
                                             sceneMin, sceneMax, true, fc.sunShadowNeeded, towardSun(environment),
                                             rtLevel, std::clamp(options.raysPerPixel, 1, 64));
    fc.shadow = sun.block;
    fc.sunCascades = sun.lightViewProj;

    const bool indirectReady = targets_.indirectExtent.width > 0 && layouts_.indLayout != VK_NULL_HANDLE;
    fc.indirectBits = 0;
    if (fc.rtActive && indirectReady) fc.indirectBits = (options.rtAo ? 1u : 0u) | (options.rtGi ? 2u : 0u);
    fc.shadow.screen.w = float(fc.indirectBits);
    fc.shadow.lights = glm::uvec4(0u);
    const bool tracedLights = fc.rtActive && options.rtLights;
    if (tracedLights) {
        const uint64_t mask = shadowLightMask(environment.lights);
        fc.shadow.lights = glm::uvec4(uint32_t(mask), uint32_t(mask >> 32), localShadowRays(options.raysPerPixel), 0u);
    }
    RtStatus& status = dev_.rtStatus;
    status.localLightShadows = tracedLights;
    status.ao = (fc.indirectBits & 1u) != 0;
    status.sunGi = (fc.indirectBits & 2u) != 0;
    if (void* mapped = statics_.shadowBlocks[fc.slot].mapped) std::memcpy(mapped, &fc.shadow, sizeof(SunShadowBlock));

    if (fc.sunShadowNeeded) recordSunShadows(fc);

    fc.splits = {};
    fc.originalSplits = false;
    if (options.originalShadows && fc.useOriginals) {
        fc.splits = original::sunShadowSplits(fc.camera, environment, fc.aspect);
        fc.originalSplits = fc.splits.sun != 0;
        if (fc.originalSplits) recordOriginalShadows(fc);
    }
}

void VkRenderer::refreshLightRamp(ShadeParams const* shade) {
    const RampRow row = rampRow(shade);
    if (row == rampSignature_ || statics_.lightRampImage.image == VK_NULL_HANDLE) return;
    const std::vector<uint8_t> pixels = rampImageWithRow(sceneInfo_.environment, row);
    UploadBatch batch;
    ImageUpload upload;
    upload.image = statics_.lightRampImage.image;
    upload.levels.push_back(ImageLevel{pixels.data(), pixels.size(), uint32_t(kRampImageWidth),
                                       uint32_t(kRampImageHeight)});
    batch.images.push_back(std::move(upload));
    stageBatch(batch);  // copies the bytes; the next recordPending uploads them
    rampSignature_ = row;
}

void VkRenderer::fillViewFrameBlock(FrameContext const& fc, Camera const& camera, VkExtent2D extent, QzFrame& out) {
    FrameOptions const& options = *fc.options;
    const Viewport size{int32_t(extent.width), int32_t(extent.height)};
    original::fillFrameBlock(out, camera, size, &sceneInfo_.environment, false, options.look, options.time,
                             cookieIds_, options.shade);
    if (fc.originalSplits) original::fillShadowRegisters(out, fc.splits, fc.camera);
    irradiance_.writeTo(out);
}

void VkRenderer::prepareTranslated(FrameContext& fc) {
    warmOriginalPipelines(fc.rtActive, fc.sunShadowNeeded, fc.rtReflections);
    refreshLightRamp(fc.options->shade);

    const size_t meshCount = meshes_.size();
    irradiance_.reset(meshCount);
    std::vector<int32_t>& slots = irradiance_.slots();
    slots.assign(meshCount, 0);
    for (size_t i = 0; i < meshCount; ++i) {
        GpuMesh const& mesh = meshes_[i];
        if (mesh.irradiance != 0) slots[i] = irradiance_.slotFor(sceneInfo_.environment, i, glm::vec3(mesh.sphere));
    }

    auto block = std::make_unique<QzFrame>();
    fillViewFrameBlock(fc, fc.camera, fc.renderExtent, *block);
    if (void* mapped = statics_.frameBlocks[fc.slot].mapped) std::memcpy(mapped, block.get(), sizeof(QzFrame));
}

void VkRenderer::recordPasses(FrameContext& fc) {
    buildDrawList(fc);                                   // step 27
    if (fc.rtActive) updateRtVisibility(fc);             // step 28
    else dev_.rtStatus.lodMaskedInstances = 0;           // nothing traced, nothing masked
    recordTlasBuild(fc);                                 // step 29 (when a build is pending)
    writeTimestamp(fc, 2);
    prepareShadows(fc);                                  // step 30
    writeTimestamp(fc, 3);
    if (fc.useOriginals) prepareTranslated(fc);          // step 31

    if (fc.useOriginals && !fc.drawList.empty()) recordReflectionPass(fc); // step 32
    writeTimestamp(fc, 4);
    recordScenePass(fc);                                 // step 33
    writeTimestamp(fc, 5);
    recordScreenCopies(fc);                              // step 34
    writeTimestamp(fc, 6);
    if (fc.waterEnhanced) recordWaterPasses(fc);         // step 35
    writeTimestamp(fc, 7);
    recordFxPasses(fc);                                  // step 36
    writeTimestamp(fc, 8);
    if (fc.fsr) recordFsrMasks(fc);                      // step 37
    writeTimestamp(fc, 9);
    recordPostPass(fc);                                  // step 38
    feedbackWritten_ = fc.keepFeedback;
    writeTimestamp(fc, 10);

    // Step 39: the FSR dispatch, or the swapchain image goes to the present
    // layout (unless the post pass already moved it there).
    if (fc.fsr) recordFsrOutput(fc);
    if (!fc.presentTransitionDone) {
        imageBarrier(fc.cmd, imageBarrierInfo(fc.swapImage, VK_IMAGE_ASPECT_COLOR_BIT,
                                              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                                              VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                                              VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_NONE, 0));
        fc.presentTransitionDone = true;
    }
    writeTimestamp(fc, 11);
}

void VkRenderer::submitFrame(FrameContext& fc) {
    Frame& f = *fc.frame;
    VkCommandBuffer cmd = fc.cmd;
    vkCheck(vkEndCommandBuffer(cmd), "vkEndCommandBuffer(cmd)");

    VkCommandBufferSubmitInfo cbi{};

    cbi.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    cbi.commandBuffer = cmd;
    // The real image's acquire, and the generated image's when one was
    // acquired (also after an FSR failure, so that its semaphore is
    // consumed); the generated image is signalled only when it was written.
    VkPipelineStageFlags2 const waitStage =
        VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT | (fc.fsr ? VK_PIPELINE_STAGE_2_BLIT_BIT : 0);
    std::array<VkSemaphoreSubmitInfo, 2> waits{};
    std::array<VkSemaphoreSubmitInfo, 2> signals{};
    uint32_t waitCount = 0;
    uint32_t signalCount = 0;
    auto add = [](std::array<VkSemaphoreSubmitInfo, 2>& list, uint32_t& n, VkSemaphore s, VkPipelineStageFlags2 st) {
        VkSemaphoreSubmitInfo& i = list[n++];
        i.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
        i.semaphore = s;
        i.stageMask = st;
    };
    add(waits, waitCount, f.acquired, waitStage);
    if (generatedAcquired_) add(waits, waitCount, f.acquiredGenerated, waitStage);
    add(signals, signalCount, swapchain_.presentSemaphores[imageIndex_], VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT);
    if (generatedImage_ != -1)
        add(signals, signalCount, swapchain_.presentSemaphores[uint32_t(generatedImage_)],
            VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT);
    VkSubmitInfo2 si{};
    si.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    si.waitSemaphoreInfoCount = waitCount;
    si.pWaitSemaphoreInfos = waits.data();
    si.commandBufferInfoCount = 1;
    si.pCommandBufferInfos = &cbi;
    si.signalSemaphoreInfoCount = signalCount;
    si.pSignalSemaphoreInfos = signals.data();

    vkCheck(vkResetFences(dev_.device, 1, &f.fence), "vkResetFences(device_, 1, &f.fence)");
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        vkCheck(vkQueueSubmit2(dev_.queue, 1, &si, f.fence), "vkQueueSubmit2(queue_, 1, &si, f.fence)");
    }
    frameSubmitted_ = true;
}

}  // namespace qz::render::vk
