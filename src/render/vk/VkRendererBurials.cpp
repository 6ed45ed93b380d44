// Deferred destruction of scene objects: the four burials and the
// retirement of the previous scene's own resources at the start of an
// upload. Every closure takes over the handles (and generation references)
// it destroys, so the renderer's records are left cleared; the queue is
// drained by the frame recording two presents later (Burials.h).
#include "render/vk/VkRenderer.h"

#include <utility>

namespace qz::render::vk {
namespace {

/// Destroys a buffer whose memory belongs to a pool (null is ignored).
void destroyBuffer(VkDevice device, GpuBuffer& buffer) {
    vkDestroyBuffer(device, buffer.buffer, nullptr);
    buffer = {};
}

/// The bottom-level part of a mesh burial: each record's structure (when
/// made) with its storage buffer, or the storage buffer alone.
void destroyBlasList(AccelDevice const& accel, std::vector<BlasRecord>& list) {
    for (BlasRecord& record : list) {
        if (record.as != VK_NULL_HANDLE) {
            destroyAccelerationStructure(accel, record.as, record.storage);
        } else {
            destroyBuffer(accel.device, record.storage);
        }
    }
}

}  // namespace

void VkRenderer::buryTexture(SceneImage& image) {
    bury(buried_, presentCount_,
         [device = dev_.device, img = image.image, view = image.view, gen = std::move(image.generation)]() {
             vkDestroyImageView(device, view, nullptr);
             vkDestroyImage(device, img, nullptr);
             // The descriptor set goes with the generation's pool.
         });
    image.image = VK_NULL_HANDLE;
    image.view = VK_NULL_HANDLE;
    image.set = VK_NULL_HANDLE;
}

void VkRenderer::buryMesh(GpuMesh& mesh) {
    bury(buried_, presentCount_,
         [device = dev_.device, accel = accelDevice(dev_), vertices = std::exchange(mesh.vertices, {}),
          indices = std::exchange(mesh.indices, {}), previous = std::exchange(mesh.previousVertices, {}),
          blas = std::exchange(mesh.blas, {}), gen = std::move(mesh.generation)]() mutable {
             destroyBuffer(device, vertices);
             destroyBuffer(device, indices);
             destroyBuffer(device, previous);
             destroyBlasList(accel, blas);
         });
}

void VkRenderer::buryRt(GpuMesh& mesh) {
    bury(buried_, presentCount_,
         [accel = accelDevice(dev_), blas = std::exchange(mesh.blas, {})]() mutable { destroyBlasList(accel, blas); });
}

void VkRenderer::buryGroup(RtGroup& group) {
    bury(buried_, presentCount_, [accel = accelDevice(dev_), g = std::exchange(group, {})]() mutable {
        // destroyAccelerationStructure skips a null structure and still
        // destroys its storage buffer.
        destroyAccelerationStructure(accel, g.blas.as, g.blas.storage);
        destroyBuffer(accel.device, g.data);
    });
}

void VkRenderer::retireScene() {
    VkDevice const device = dev_.device;

    // 1. Pipelines of the programs retired by the upload before: normally
    // already buried by uploadOriginals, which reuses what it can.
    if (!retiredPrograms_.empty()) {
        bury(buried_, presentCount_, [device, programs = std::exchange(retiredPrograms_, {})]() {
            for (TranslatedProgram const& program : programs)
                for (auto const& row : program.pipelines)
                    for (VkPipeline pipeline : row) vkDestroyPipeline(device, pipeline, nullptr);
        });
    }
    retiredPrograms_ = std::exchange(translatedPrograms_, {});

    // 2. Per-scene bindings of the translated shaders.
    translatedBindings_.clear();
    warmedFlags_ = -1;
    materialSets_.clear();
    screenStageSets_.clear();
    waterStageSets_.clear();

    // 3. The scene's own objects, in one closure. Moving generation_ in
    // keeps the scene's memory until every object here is destroyed.
    bury(buried_, presentCount_,
         [device, accel = accelDevice(dev_), material = std::exchange(materialBuffer_, {}),
          origPool = std::exchange(origScenePool_, VK_NULL_HANDLE), tlas = std::exchange(tlas_, VK_NULL_HANDLE),
          tlasBuffer = std::exchange(tlasBuffer_, {}), instances = std::exchange(instanceBuffer_, {}),
          geometry = std::exchange(geomBuffer_, {}), scratch = std::exchange(scratchBuffer_, {}),
          rtPool = std::exchange(rtPool_, VK_NULL_HANDLE), images = std::exchange(sceneImages_, {}),
          gen = std::move(generation_)]() mutable {
             destroyBuffer(device, material);
             vkDestroyDescriptorPool(device, origPool, nullptr);
             if (tlas != VK_NULL_HANDLE && accel.vkDestroyAccelerationStructureKHR)
                 accel.vkDestroyAccelerationStructureKHR(device, tlas, nullptr);
             destroyBuffer(device, tlasBuffer);
             destroyBuffer(device, instances);
             destroyBuffer(device, geometry);
             destroyBuffer(device, scratch);
             vkDestroyDescriptorPool(device, rtPool, nullptr);
             for (SceneImage const& image : images) {
                 vkDestroyImageView(device, image.view, nullptr);
                 vkDestroyImage(device, image.image, nullptr);
             }
         });
    // The scratch buffer is gone: its size and addresses describe nothing.
    scratchSize_ = 0;
    blasScratch_ = 0;
    tlasScratch_ = 0;

    // 4. Scene indexes and the top level's bookkeeping.
    textureById_.clear();
    rtSet_ = VK_NULL_HANDLE;
    leftStatic_.clear();
    tlasPending_ = false;
    tlasInstancesChanged_ = false;
    dev_.rtStatus.blasCount = 0;
    dev_.rtStatus.instanceCount = 0;
    dev_.rtStatus.geometryCount = 0;
    dev_.rtStatus.waterInstances = 0;
}

}  // namespace qz::render::vk
