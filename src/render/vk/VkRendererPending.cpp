// Uploads staged outside a frame and the frame's vertex updates, recorded
// at the start of the next frame's command buffer; the bottom-level refits
// of updated meshes and the top-level instance table.
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/frame/FrameCopies.h"

#include <algorithm>
#include <set>

namespace qz::render::vk {
namespace {

constexpr VkDeviceSize kVertexBytes = sizeof(scene::Vertex);

/// Records `b` as one pipeline barrier (the memory barrier and every image
/// barrier together).
void recordCopyBarrier(VkCommandBuffer cmd, CopyBarrier const& b) {
    VkDependencyInfo dep{};
    dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dep.memoryBarrierCount = 1;
    dep.pMemoryBarriers = &b.memory;
    dep.imageMemoryBarrierCount = uint32_t(b.images.size());
    dep.pImageMemoryBarriers = b.images.empty() ? nullptr : b.images.data();
    vkCmdPipelineBarrier2(cmd, &dep);
}

/// Copies into the vertex buffers and earlier structure reads are done
/// before the structures are written by a build.
void barrierBeforeBuilds(VkCommandBuffer cmd) {
    recordBarrier(cmd, memoryBarrierInfo(
                           VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR |
                               VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                           VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR | VK_ACCESS_2_TRANSFER_WRITE_BIT,
                           VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                           VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR |
                               VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR | VK_ACCESS_2_SHADER_READ_BIT));
}

}  // namespace

void VkRenderer::stageBatch(UploadBatch const& batch) {
    StagingLayout layout = layoutStaging(batch);
    if (layout.size == 0) return;
    std::shared_ptr<Generation> generation = makeGeneration(0, false, std::nullopt);
    GpuBuffer staging = createBuffer(generation->memory, layout.size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    try {
        writeStaging(batch, layout, staging.mapped);
        pending_.push_back({staging, generation, std::move(layout.buffers), std::move(layout.images)});
    } catch (...) {
        vkDestroyBuffer(dev_.device, staging.buffer, nullptr);
        throw;
    }
}

void VkRenderer::recordPending(VkCommandBuffer cmd) {
    if (pending_.empty()) return;
    std::vector<VkImage> const images = pendingImages(pending_);
    recordCopyBarrier(cmd, barrierBeforeCopies(images));
    for (PendingUpload const& p : pending_) {
        for (BufferCopy const& c : p.buffers) vkCmdCopyBuffer(cmd, p.staging.buffer, c.dst, 1, &c.region);
        for (ImageCopy const& c : p.images) {
            // An upload whose levels were all empty has no region; it still
            // gets its layout transitions above and below.
            if (c.regions.empty()) continue;
            vkCmdCopyBufferToImage(cmd, p.staging.buffer, c.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   uint32_t(c.regions.size()), c.regions.data());
        }
    }
    recordCopyBarrier(cmd, barrierAfterCopies(images, dev_.rtStatus.supported));

    VkDevice const device = dev_.device;
    for (PendingUpload& p : pending_) {
        bury(buried_, presentCount_,
             [device, buffer = p.staging.buffer, generation = std::move(p.generation)] {
                 vkDestroyBuffer(device, buffer, nullptr);
             });
    }
    pending_.clear();
}

void VkRenderer::recordVertexUpdates(VkCommandBuffer cmd) {
    VertexStaging& s = vertexStaging_[frameIndex_];
    if (s.slots.empty()) {
        // An upload may have dropped this frame's updates after the wait.
        s.fenceWaited = false;
        return;
    }

    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_NONE,
                                         VK_PIPELINE_STAGE_2_COPY_BIT,
                                         VK_ACCESS_2_TRANSFER_READ_BIT | VK_ACCESS_2_TRANSFER_WRITE_BIT));
    // Motion history for FSR's mask pass: the vertices before this update,
    // copied aside before the new ones land.
    if (fsrUpscale()) {
        for (uint64_t slot : s.slots) {
            if (slot >= meshes_.size()) continue;
            GpuMesh& m = meshes_[slot];
            VkDeviceSize const bytes = m.vertexCount * kVertexBytes;
            if (m.previousVertices.buffer == VK_NULL_HANDLE && m.generation)
                m.previousVertices = createBuffer(m.generation->memory, bytes,
                                                  VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                                                  VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
            if (m.previousVertices.buffer == VK_NULL_HANDLE) continue;
            VkBufferCopy const region{0, 0, bytes};
            vkCmdCopyBuffer(cmd, m.vertices.buffer, m.previousVertices.buffer, 1, &region);
        }
        recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT,
                                             VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
    }
    for (uint64_t slot : s.slots) {
        if (slot >= meshes_.size()) continue;
        GpuMesh& m = meshes_[slot];
        VkBufferCopy const region{m.stagingOffset, 0, m.vertexCount * kVertexBytes};
        vkCmdCopyBuffer(cmd, s.buffer.buffer, m.vertices.buffer, 1, &region);
        m.stagedStamp = 0;
    }
    // Fragment shaders read vertices through buffer device addresses for
    // ray queries.
    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                         VK_PIPELINE_STAGE_2_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                         VK_ACCESS_2_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT));

    if (tlas_ != VK_NULL_HANDLE) {
        refitUpdatedMeshes(cmd, s.slots);
        if (!leftStatic_.empty()) {
            rebuildLeftGroups(cmd);
            writeInstances(cmd);
        }
    } else {
        // Built, not updated, when ray tracing resumes.
        for (uint64_t slot : s.slots)
            if (slot < meshes_.size())
                for (BlasRecord& b : meshes_[slot].blas) b.built = false;
    }

    s.slots.clear();
    s.used = 0;
    s.fenceWaited = false;
}

void VkRenderer::refitUpdatedMeshes(VkCommandBuffer cmd, std::span<uint64_t const> slots) {
    AccelDevice const dev = accelDevice(dev_);
    // The bottom-level builds take the BLAS part of the scratch buffer, in
    // front of the top-level scratch, so that they never overlap it.
    VkDeviceSize const budget = tlasScratch_ > blasScratch_ ? tlasScratch_ - blasScratch_ : scratchSize_;
    BuildQueue queue;
    bool any = false;
    for (uint64_t slot : slots) {
        if (slot >= meshes_.size()) continue;
        for (BlasRecord& b : meshes_[slot].blas) {
            if (b.as == VK_NULL_HANDLE) continue;
            if (!any) barrierBeforeBuilds(cmd);
            any = true;
            if (queueBlasBuild(dev, cmd, queue, b, blasScratch_, budget, true))
                ++dev_.rtStatus.blasRefits;
            else
                ++dev_.rtStatus.blasRebuilds;
            tlasPending_ = true;
        }
    }
    flushBuilds(dev, cmd, queue);
    if (any)
        recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                                             VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR,
                                             VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR |
                                                 VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                             VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR));
}

void VkRenderer::rebuildLeftGroups(VkCommandBuffer cmd) {
    // Only the meshes that left since the last rebuild: one that left
    // earlier has its geometry at zero primitives already.
    std::set<uint32_t> marked;
    for (uint64_t slot : leftStatic_) {
        if (slot >= meshes_.size()) continue;
        for (auto const& [group, geometry] : meshes_[slot].groupSlots) {
            if (group >= rtGroups_.size()) continue;
            std::vector<VkAccelerationStructureBuildRangeInfoKHR>& ranges = rtGroups_[group].blas.ranges;
            if (geometry >= ranges.size()) continue;
            ranges[geometry].primitiveCount = 0;
            marked.insert(group);
        }
    }
    leftStatic_.clear();

    AccelDevice const dev = accelDevice(dev_);
    for (uint32_t group : marked) {
        RtGroup& g = rtGroups_[group];
        g.changed = true;
        if (g.blas.as == VK_NULL_HANDLE) continue;
        recordBarrier(cmd, memoryBarrierInfo(
                               VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR |
                                   VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                               VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR,
                               VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                               VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR |
                                   VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR));
        BuildQueue queue;
        queueBlasBuild(dev, cmd, queue, g.blas, blasScratch_, 0, false);
        flushBuilds(dev, cmd, queue);
        ++dev_.rtStatus.blasRebuilds;
    }
}

void VkRenderer::writeInstances(VkCommandBuffer cmd) {
    if (instanceBuffer_.buffer == VK_NULL_HANDLE) return;
    std::vector<VkAccelerationStructureInstanceKHR> const instances = collectInstances(rtGroups_, meshes_);
    VkDeviceSize const bytes = VkDeviceSize(instances.size()) * sizeof(VkAccelerationStructureInstanceKHR);
    if (bytes > instanceCapacity_) {
        // The table lives in the scene's memory; without a scene there is
        // no table to write.
        if (!generation_) return;
        growInstanceBuffer(bytes);
    }

    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR, VK_ACCESS_2_NONE,
                                         VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT));
    auto const* data = reinterpret_cast<unsigned char const*>(instances.data());
    for (UpdatePiece const& piece : updatePieces(bytes))
        vkCmdUpdateBuffer(cmd, instanceBuffer_.buffer, piece.offset, piece.size, data + piece.offset);
    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                                         VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                                         VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR |
                                             VK_ACCESS_2_SHADER_READ_BIT));

    tlasInstanceCount_ = uint32_t(instances.size());
    dev_.rtStatus.instanceCount = tlasInstanceCount_;
    tlasPending_ = true;
    tlasInstancesChanged_ = true;
}

void VkRenderer::growInstanceBuffer(VkDeviceSize bytes) {
    VkDevice const device = dev_.device;
    GpuBuffer const grown =
        createBuffer(generation_->memory, bytes,
                     VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR |
                         VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                     VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Frames in flight may still read the old table.
    bury(buried_, presentCount_, [device, old = instanceBuffer_.buffer, generation = generation_] {
        vkDestroyBuffer(device, old, nullptr);
    });
    instanceBuffer_ = grown;
    instanceCapacity_ = bytes;
    // The top-level structure reads its instances from the new address.
    tlasFullBuild_ = true;
}

}  // namespace qz::render::vk
