// Streamed scene parts uploaded a little every frame, and vertex updates
// staged for the next frame's command buffer.
#include "render/camera/Bounds.h"
#include "render/vk/VkRenderer.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/frame/FrameCopies.h"
#include "render/vk/resources/SourceWalk.h"

#include <cstring>
#include <limits>
#include <unordered_map>

namespace qz::render::vk {
namespace {

constexpr uint64_t kVertexBytes = sizeof(scene::Vertex);
static_assert(kVertexBytes == 72);

/// Block size of a retained part's own generation (16 MiB).
constexpr VkDeviceSize kSourceBlockSize = 16ull * 1024 * 1024;

/// Bytes of a mesh record's vertex and index buffers.
uint64_t meshUploadBytes(GpuMesh const& m) { return m.vertexCount * kVertexBytes + m.indexCount * sizeof(uint32_t); }

}  // namespace

void VkRenderer::retainSource(uint64_t key, std::shared_ptr<const void> owner) {
    SourceEntry& entry = sources_[key];
    entry.owner = std::move(owner);
    entry.generation.reset();
    entry.nextTexture = 0;
    entry.nextMesh = 0;
}

void VkRenderer::releaseSource(uint64_t key) {
    if (sources_.erase(key) == 0) return;
    for (auto it = textureCache_.begin(); it != textureCache_.end();) {
        SceneImage& image = it->second;
        if (image.sourceKey != key) {
            ++it;
            continue;
        }
        image.sourceKey = 0;
        // Serial 0 names no upload: before the first scene nothing uses it.
        if (uploadSerial_ != 0 && image.lastUsed == uploadSerial_) {
            ++it;
            continue;
        }
        buryTexture(image);
        it = textureCache_.erase(it);
    }
    for (auto it = meshCache_.begin(); it != meshCache_.end();) {
        if (it->second.sourceKey != key) {
            ++it;
            continue;
        }
        buryMesh(it->second);
        it = meshCache_.erase(it);
    }
    for (GpuMesh& m : meshes_)
        if (m.sourceKey == key) m.sourceKey = 0;
}

size_t VkRenderer::residentCount() const {
    size_t keyed = 0;
    for (GpuMesh const& m : meshes_)
        if (m.cacheKey != 0) ++keyed;
    return meshCache_.size() + textureCache_.size() + keyed;
}

void VkRenderer::stageSources(uint64_t budget, std::vector<std::string>& warnings) {
    UploadBatch batch;
    std::vector<SourceEntry*> finished;
    try {
        walkSources(budget, batch, finished, warnings);
    } catch (...) {
        // What the walk made before the failure is in the caches already and
        // is never uploaded again: its bytes must still reach the GPU.
        try {
            stageBatch(batch);
        } catch (...) {
        }
        throw;
    }

    // The batch points into the parts' scene data: stage it before any
    // finished part lets go of its owner.
    stageBatch(batch);
    for (SourceEntry* entry : finished) {
        entry->owner.reset();
        entry->generation.reset();
    }
}

void VkRenderer::walkSources(uint64_t budget, UploadBatch& batch, std::vector<SourceEntry*>& finished,
                             std::vector<std::string>& warnings) {
    uint64_t spent = 0;
    // meshes_ indices by cache key, built when a mesh first needs it.
    std::unordered_map<uint64_t, size_t> sceneKeys;
    bool sceneKeysBuilt = false;

    for (auto& [key, entry] : sources_) {
        if (!entry.owner) continue;
        auto const& part = *static_cast<scene::SceneData const*>(entry.owner.get());
        if (!entry.generation) {
            auto const textures = uint32_t(std::min<size_t>(part.textures.size(), UINT32_MAX));
            entry.generation = makeGeneration(kSourceBlockSize, dev_.rtStatus.supported, textures);
        }
        std::shared_ptr<Generation> const& generation = entry.generation;
        uint64_t const sourceKey = key;

        SourceSteps steps;
        steps.texture = [&](scene::Texture const& t) -> uint64_t {
            if (auto found = textureCache_.find(t.uid); found != textureCache_.end()) {
                found->second.sourceKey = sourceKey;
                return 0;
            }
            std::optional<SceneImage> image = createSceneImage(t, generation, batch, warnings);
            if (!image) return 0;
            image->sourceKey = sourceKey;
            textureCache_.emplace(t.uid, std::move(*image));
            return textureUploadBytes(t);
        };
        steps.mesh = [&](scene::Mesh const& m) -> uint64_t {
            if (auto found = meshCache_.find(m.uid); found != meshCache_.end()) {
                found->second.sourceKey = sourceKey;
                return 0;
            }
            if (!sceneKeysBuilt) {
                for (size_t i = 0; i < meshes_.size(); ++i)
                    if (meshes_[i].cacheKey != 0) sceneKeys.try_emplace(meshes_[i].cacheKey, i);
                sceneKeysBuilt = true;
            }
            if (auto found = sceneKeys.find(m.uid); found != sceneKeys.end()) {
                meshes_[found->second].sourceKey = sourceKey;
                return 0;
            }
            GpuMesh record;
            if (!uploadMesh(m, generation, record, batch, warnings)) return 0;
            record.cacheKey = m.uid;
            record.sourceKey = sourceKey;
            uint64_t const bytes = meshUploadBytes(record);
            meshCache_.emplace(m.uid, std::move(record));
            return bytes;
        };

        SourceCursor cursor{entry.nextTexture, entry.nextMesh};
        SourceWalkEnd const end = walkSource(part, cursor, spent, budget, steps);
        entry.nextTexture = cursor.nextTexture;
        entry.nextMesh = cursor.nextMesh;
        if (end == SourceWalkEnd::Finished) finished.push_back(&entry);
        if (spent >= budget) break;
    }
}

bool VkRenderer::updateVertices(size_t meshIndex, scene::Vertex const* vertices, size_t count) {
    if (meshIndex >= meshSlots_.size() || meshSlots_[meshIndex] < 0) return false;
    auto const slot = uint64_t(meshSlots_[meshIndex]);
    if (slot >= meshes_.size()) return false;
    GpuMesh& m = meshes_[slot];
    if (count != m.vertexCount || count == 0 || vertices == nullptr) return false;

    m.verticesUpdated = true;
    m.sphere = boundingSphere(vertices, count, m.model);

    VertexStaging& s = vertexStaging_[frameIndex_];
    if (!s.fenceWaited) {
        vkCheck(vkWaitForFences(dev_.device, 1, &dev_.frames[frameIndex_].fence, VK_TRUE, UINT64_MAX),
                "vkWaitForFences(device_, 1, &frames_[frameIndex_].fence, VK_TRUE, UINT64_MAX)");
        s.fenceWaited = true;
    }

    uint64_t const bytes = uint64_t(count) * kVertexBytes;
    uint64_t const stamp = presentCount_ + 1;
    if (m.stagedStamp != stamp) {
        if (s.capacity < s.used + bytes) growVertexStaging(s, s.used + bytes);
        m.stagingOffset = s.used;
        m.stagedStamp = stamp;
        s.used = stagingChunkSize(s.used + bytes);
        s.slots.push_back(slot);
    }
    std::memcpy(static_cast<unsigned char*>(s.buffer.mapped) + m.stagingOffset, vertices, bytes);

    // The frame's recording keeps the previous vertices for FSR's motion
    // vectors (recordVertexUpdates).
    m.updatedStamp = stamp;
    if (m.inStaticGroup) {
        m.inStaticGroup = false;
        leftStatic_.push_back(slot);
        if (m.cacheKey != 0) unstaticKeys_.insert(m.cacheKey);
    }
    return true;
}

void VkRenderer::growVertexStaging(VertexStaging& s, uint64_t needed) {
    uint64_t const capacity = vertexStagingCapacity(needed);
    GpuAllocator pool;
    pool.device = dev_.device;
    pool.properties = dev_.memoryProperties;
    pool.granularity = dev_.granularity;
    pool.blockSize = 0;
    pool.deviceAddress = false;
    GpuBuffer buffer;
    try {
        buffer = createBuffer(pool, capacity, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                              VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    } catch (...) {
        pool.releaseAll();
        throw;
    }
    // The slot's fence has been waited for and this frame's copies are
    // recorded later, so the old buffer can go at once.
    if (s.used > 0) std::memcpy(buffer.mapped, s.buffer.mapped, s.used);
    if (s.buffer.buffer != VK_NULL_HANDLE) vkDestroyBuffer(dev_.device, s.buffer.buffer, nullptr);
    s.memory.releaseAll();
    s.memory = std::move(pool);
    s.buffer = buffer;
    s.capacity = capacity;
}

}  // namespace qz::render::vk
