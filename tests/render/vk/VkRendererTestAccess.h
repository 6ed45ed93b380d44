#pragma once
// Test access to the Vulkan renderer's internals: the back end's tests
// check and seed its state through these, and only they. Each accessor is
// named after the member it reaches: a data accessor returns the member by
// reference (const for a const renderer), a function accessor calls the
// member with the arguments that follow the renderer.
#include "render/vk/VkRenderer.h"

#include <utility>

namespace qz::render::vk {

struct TestAccess {
    // --- data members ---
    template <class R> static auto& acquireGeneratedHook_(R& r) { return r.acquireGeneratedHook_; }
    template <class R> static auto& acquireNs_(R& r) { return r.acquireNs_; }
    template <class R> static auto& acquireSincePresentNs_(R& r) { return r.acquireSincePresentNs_; }
    template <class R> static auto& antiLagFrame_(R& r) { return r.antiLagFrame_; }
    template <class R> static auto& antiLagWanted_(R& r) { return r.antiLagWanted_; }
    template <class R> static auto& blasScratch_(R& r) { return r.blasScratch_; }
    template <class R> static auto& buried_(R& r) { return r.buried_; }
    template <class R> static auto& captureDir_(R& r) { return r.captureDir_; }
    template <class R> static auto& dev_(R& r) { return r.dev_; }
    template <class R> static auto& feedbackWritten_(R& r) { return r.feedbackWritten_; }
    template <class R> static auto& fenceWaitNs_(R& r) { return r.fenceWaitNs_; }
    template <class R> static auto& frameIndex_(R& r) { return r.frameIndex_; }
    template <class R> static auto& frameSubmitted_(R& r) { return r.frameSubmitted_; }
    template <class R> static auto& fsrApi_(R& r) { return r.fsrApi_; }
    template <class R> static auto& fsrFrameGenWanted_(R& r) { return r.fsrFrameGenWanted_; }
    template <class R> static auto& fsrHistoryValid_(R& r) { return r.fsrHistoryValid_; }
    template <class R> static auto& fsrInactive_(R& r) { return r.fsrInactive_; }
    template <class R> static auto& fsrQuality_(R& r) { return r.fsrQuality_; }
    template <class R> static auto& fsrWanted_(R& r) { return r.fsrWanted_; }
    template <class R> static auto& generatedCount_(R& r) { return r.generatedCount_; }
    template <class R> static auto& generatedImage_(R& r) { return r.generatedImage_; }
    template <class R> static auto& generation_(R& r) { return r.generation_; }
    template <class R> static auto& geomBuffer_(R& r) { return r.geomBuffer_; }
    template <class R> static auto& gpuFrameTimes_(R& r) { return r.gpuFrameTimes_; }
    template <class R> static auto& imageIndex_(R& r) { return r.imageIndex_; }
    template <class R> static auto& indirectEye_(R& r) { return r.indirectEye_; }
    template <class R> static auto& indirectHistoryFrame_(R& r) { return r.indirectHistoryFrame_; }
    template <class R> static auto& indirectStamp_(R& r) { return r.indirectStamp_; }
    template <class R> static auto& instanceBuffer_(R& r) { return r.instanceBuffer_; }
    template <class R> static auto& instanceCapacity_(R& r) { return r.instanceCapacity_; }
    template <class R> static auto& instance_(R& r) { return r.instance_; }
    template <class R> static auto& lastPresent_(R& r) { return r.lastPresent_; }
    template <class R> static auto& layouts_(R& r) { return r.layouts_; }
    template <class R> static auto& leftStatic_(R& r) { return r.leftStatic_; }
    template <class R> static auto& materialBuffer_(R& r) { return r.materialBuffer_; }
    template <class R> static auto& materialSets_(R& r) { return r.materialSets_; }
    template <class R> static auto& memory_(R& r) { return r.memory_; }
    template <class R> static auto& meshCache_(R& r) { return r.meshCache_; }
    template <class R> static auto& meshSerial_(R& r) { return r.meshSerial_; }
    template <class R> static auto& meshSlots_(R& r) { return r.meshSlots_; }
    template <class R> static auto& meshes_(R& r) { return r.meshes_; }
    template <class R> static auto& mirrorTexture_(R& r) { return r.mirrorTexture_; }
    template <class R> static auto& mipBiasWithoutUpscaler_(R& r) { return r.mipBiasWithoutUpscaler_; }
    template <class R> static auto& mipBias_(R& r) { return r.mipBias_; }
    template <class R> static auto& msaaSamples_(R& r) { return r.msaaSamples_; }
    template <class R> static auto& oceanGrid_(R& r) { return r.oceanGrid_; }
    template <class R> static auto& oceanLastTime_(R& r) { return r.oceanLastTime_; }
    template <class R> static auto& origScenePool_(R& r) { return r.origScenePool_; }
    template <class R> static auto& overlayCount_(R& r) { return r.overlayCount_; }
    template <class R> static auto& particleBuffers_(R& r) { return r.particleBuffers_; }
    template <class R> static auto& pending_(R& r) { return r.pending_; }
    template <class R> static auto& perFramePools_(R& r) { return r.perFramePools_; }
    template <class R> static auto& pipelines_(R& r) { return r.pipelines_; }
    template <class R> static auto& prepareChoice_(R& r) { return r.prepareChoice_; }
    template <class R> static auto& presentBusy_(R& r) { return r.presentBusy_; }
    template <class R> static auto& presentCount_(R& r) { return r.presentCount_; }
    template <class R> static auto& presentCv_(R& r) { return r.presentCv_; }
    template <class R> static auto& presentIntervalMs_(R& r) { return r.presentIntervalMs_; }
    template <class R> static auto& presentMutex_(R& r) { return r.presentMutex_; }
    template <class R> static auto& presentQueue_(R& r) { return r.presentQueue_; }
    template <class R> static auto& presentStats_(R& r) { return r.presentStats_; }
    template <class R> static auto& presentThread_(R& r) { return r.presentThread_; }
    template <class R> static auto& presentTimes_(R& r) { return r.presentTimes_; }
    template <class R> static auto& queueMutex_(R& r) { return r.queueMutex_; }
    template <class R> static auto& queuePresentHook_(R& r) { return r.queuePresentHook_; }
    template <class R> static auto& rampSignature_(R& r) { return r.rampSignature_; }
    template <class R> static auto& reflectionRan_(R& r) { return r.reflectionRan_; }
    template <class R> static auto& retiredPrograms_(R& r) { return r.retiredPrograms_; }
    template <class R> static auto& rippleMemory_(R& r) { return r.rippleMemory_; }
    template <class R> static auto& rippleSize_(R& r) { return r.rippleSize_; }
    template <class R> static auto& rippleUploaded_(R& r) { return r.rippleUploaded_; }
    template <class R> static auto& rippleVersion_(R& r) { return r.rippleVersion_; }
    template <class R> static auto& ripples_(R& r) { return r.ripples_; }
    template <class R> static auto& rtActive_(R& r) { return r.rtActive_; }
    template <class R> static auto& rtFrameOptions_(R& r) { return r.rtFrameOptions_; }
    template <class R> static auto& rtGroups_(R& r) { return r.rtGroups_; }
    template <class R> static auto& rtPipelines_(R& r) { return r.rtPipelines_; }
    template <class R> static auto& rtSet_(R& r) { return r.rtSet_; }
    template <class R> static auto& sceneBounds_(R& r) { return r.sceneBounds_; }
    template <class R> static auto& sceneFormat_(R& r) { return r.sceneFormat_; }
    template <class R> static auto& sceneImages_(R& r) { return r.sceneImages_; }
    template <class R> static auto& sceneInfo_(R& r) { return r.sceneInfo_; }
    template <class R> static auto& scratchSize_(R& r) { return r.scratchSize_; }
    template <class R> static auto& screenList_(R& r) { return r.screenList_; }
    template <class R> static auto& screenStageSets_(R& r) { return r.screenStageSets_; }
    template <class R> static auto& sources_(R& r) { return r.sources_; }
    template <class R> static auto& splashBuffers_(R& r) { return r.splashBuffers_; }
    template <class R> static auto& statics_(R& r) { return r.statics_; }
    template <class R> static auto& swapchainDirty_(R& r) { return r.swapchainDirty_; }
    template <class R> static auto& swapchainMemory_(R& r) { return r.swapchainMemory_; }
    template <class R> static auto& swapchainOutOfDate_(R& r) { return r.swapchainOutOfDate_; }
    template <class R> static auto& swapchain_(R& r) { return r.swapchain_; }
    template <class R> static auto& targets_(R& r) { return r.targets_; }
    template <class R> static auto& textureById_(R& r) { return r.textureById_; }
    template <class R> static auto& textureCache_(R& r) { return r.textureCache_; }
    template <class R> static auto& tlasCapacity_(R& r) { return r.tlasCapacity_; }
    template <class R> static auto& tlasFullBuild_(R& r) { return r.tlasFullBuild_; }
    template <class R> static auto& tlasInstanceCount_(R& r) { return r.tlasInstanceCount_; }
    template <class R> static auto& tlasInstancesChanged_(R& r) { return r.tlasInstancesChanged_; }
    template <class R> static auto& tlasPending_(R& r) { return r.tlasPending_; }
    template <class R> static auto& tlas_(R& r) { return r.tlas_; }
    template <class R> static auto& translatedBindings_(R& r) { return r.translatedBindings_; }
    template <class R> static auto& translatedPrograms_(R& r) { return r.translatedPrograms_; }
    template <class R> static auto& translatedReady_(R& r) { return r.translatedReady_; }
    template <class R> static auto& uiPages_(R& r) { return r.uiPages_; }
    template <class R> static auto& unstaticKeys_(R& r) { return r.unstaticKeys_; }
    template <class R> static auto& uploadSerial_(R& r) { return r.uploadSerial_; }
    template <class R> static auto& vertexStaging_(R& r) { return r.vertexStaging_; }
    template <class R> static auto& vsync_(R& r) { return r.vsync_; }
    template <class R> static auto& warmedFlags_(R& r) { return r.warmedFlags_; }
    template <class R> static auto& waterStageSets_(R& r) { return r.waterStageSets_; }

    // --- member functions ---
    template <class R, class... A> static decltype(auto) accel(R& r, A&&... a) {
        return r.accel(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) applyMipBias(R& r, A&&... a) {
        return r.applyMipBias(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) beginSceneRendering(R& r, A&&... a) {
        return r.beginSceneRendering(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) buildDrawList(R& r, A&&... a) {
        return r.buildDrawList(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) buildRayTracing(R& r, A&&... a) {
        return r.buildRayTracing(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) buryGroup(R& r, A&&... a) {
        return r.buryGroup(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) buryMesh(R& r, A&&... a) {
        return r.buryMesh(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) buryRt(R& r, A&&... a) {
        return r.buryRt(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) buryTexture(R& r, A&&... a) {
        return r.buryTexture(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) createSceneImage(R& r, A&&... a) {
        return r.createSceneImage(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) destroyTranslatedPipelines(R& r, A&&... a) {
        return r.destroyTranslatedPipelines(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) drawSunShadows(R& r, A&&... a) {
        return r.drawSunShadows(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) frameTargets(R& r, A&&... a) {
        return r.frameTargets(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) fsrFrameGen(R& r, A&&... a) {
        return r.fsrFrameGen(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) fsrUpscale(R& r, A&&... a) {
        return r.fsrUpscale(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) growFrameBuffer(R& r, A&&... a) {
        return r.growFrameBuffer(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) growVertexStaging(R& r, A&&... a) {
        return r.growVertexStaging(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) makeGeneration(R& r, A&&... a) {
        return r.makeGeneration(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) oneShot(R& r, A&&... a) {
        return r.oneShot(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) pipelineContext(R& r, A&&... a) {
        return r.pipelineContext(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) pipelineFor(R& r, A&&... a) {
        return r.pipelineFor(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) presentLoop(R& r, A&&... a) {
        return r.presentLoop(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) presentRequest(R& r, A&&... a) {
        return r.presentRequest(std::forward<A>(a)...);
    }
    template <class... A> static decltype(auto) rayTracedIndex(A&&... a) {
        return VkRenderer::rayTracedIndex(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) readSwapImage(R& r, A&&... a) {
        return r.readSwapImage(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordFxPasses(R& r, A&&... a) {
        return r.recordFxPasses(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordIndirectLighting(R& r, A&&... a) {
        return r.recordIndirectLighting(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordOceanCompute(R& r, A&&... a) {
        return r.recordOceanCompute(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordOriginalShadows(R& r, A&&... a) {
        return r.recordOriginalShadows(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordPending(R& r, A&&... a) {
        return r.recordPending(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordReflectionPass(R& r, A&&... a) {
        return r.recordReflectionPass(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordScenePass(R& r, A&&... a) {
        return r.recordScenePass(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordScreenCopies(R& r, A&&... a) {
        return r.recordScreenCopies(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordTlasBuild(R& r, A&&... a) {
        return r.recordTlasBuild(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordVertexUpdates(R& r, A&&... a) {
        return r.recordVertexUpdates(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recordWaterPasses(R& r, A&&... a) {
        return r.recordWaterPasses(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) recreateSwapchain(R& r, A&&... a) {
        return r.recreateSwapchain(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) refreshLightRamp(R& r, A&&... a) {
        return r.refreshLightRamp(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) retireScene(R& r, A&&... a) {
        return r.retireScene(std::forward<A>(a)...);
    }
    template <class... A> static decltype(auto) sceneTextureFormat(A&&... a) {
        return VkRenderer::sceneTextureFormat(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) stageBatch(R& r, A&&... a) {
        return r.stageBatch(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) stageSources(R& r, A&&... a) {
        return r.stageSources(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) stopPresentThread(R& r, A&&... a) {
        return r.stopPresentThread(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) updateRtVisibility(R& r, A&&... a) {
        return r.updateRtVisibility(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) updateSceneVariant(R& r, A&&... a) {
        return r.updateSceneVariant(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) waitDeviceIdle(R& r, A&&... a) {
        return r.waitDeviceIdle(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) waitPresentIdle(R& r, A&&... a) {
        return r.waitPresentIdle(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) warmOriginalPipelines(R& r, A&&... a) {
        return r.warmOriginalPipelines(std::forward<A>(a)...);
    }
    template <class R, class... A> static decltype(auto) writeInstances(R& r, A&&... a) {
        return r.writeInstances(std::forward<A>(a)...);
    }
};

}  // namespace qz::render::vk
