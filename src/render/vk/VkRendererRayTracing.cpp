// The ray-tracing build of a scene state (bottom-level structures per mesh
// and per merged static group, the top level, the geometry records and the
// ray-tracing descriptor set), the per-frame level-of-detail masking of the
// traced instances, and the pending top-level build or update.
#include "render/vk/VkRenderer.h"
#include "render/vk/device/Barriers.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/resources/AccelGeometry.h"
#include "render/vk/resources/RtMerge.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace qz::render::vk {
namespace {

constexpr VkMemoryPropertyFlags kDeviceLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkDeviceSize kTransformBytes = sizeof(MemberTransform);
/// Stages whose ray queries read the top-level structure.
constexpr VkPipelineStageFlags2 kTlasReaders =
    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
static_assert(kTransformBytes == 48);

/// Meshes posed every frame get structures built for in-place updates.
bool dynamicBlas(GpuMesh const& m) { return m.skinned; }

/// Where a mesh's draw-distance band is measured from.
glm::vec3 bandCentre(GpuMesh const& m) { return glm::vec3(m.sphere) + m.pivotOffset; }

MeshGeometry geometryOf(GpuMesh const& m) {
    return {m.vertices.buffer, m.indices.buffer, static_cast<uint32_t>(m.vertexCount), m.subMeshes, m.rtMasks};
}

MemberTransform memberTransform(glm::mat4 const& model) {
    const VkTransformMatrixKHR t = instanceTransform(model);
    MemberTransform out{};
    std::memcpy(out.data(), &t, sizeof out);
    return out;
}

uint32_t countClass(GpuMesh const& m, uint32_t cls) {
    return static_cast<uint32_t>(std::count(m.rtMasks.begin(), m.rtMasks.end(), static_cast<uint8_t>(cls)));
}

bool hasClass(GpuMesh const& m, uint32_t cls) {
    return std::any_of(m.blas.begin(), m.blas.end(), [cls](BlasRecord const& b) { return b.mask == cls; });
}

/// What one build collects on its way.
struct BuildState {
    GeometryTable table;
    std::vector<BlasRecord*> buildList;  ///< records to build, in list order
    uint32_t blasRecords = 0;            ///< bottom-level records of every mesh
    uint32_t waterMeshes = 0;            ///< water meshes with structures
    UploadBatch batch;                   ///< the build's own uploads
};

}  // namespace

/// The one ray-tracing build of buildRayTracing; a friend of the renderer,
/// whose scene and acceleration-structure state it reads and replaces.
class RayTracingBuild {
public:
    RayTracingBuild(VkRenderer& r, VkCommandBuffer cmd) : r_(r), cmd_(cmd), dev_(r.accel()) {
        slotOf_ = [this](uint32_t id) {
            auto it = r_.textureById_.find(id);
            return it == r_.textureById_.end() ? 0u : it->second.rtIndex;
        };
    }

    void run() {
        for (GpuMesh& m : r_.meshes_) refreshMesh(m);
        for (GpuMesh& m : r_.meshes_) placeMesh(m);
        buildGroups();
        const std::vector<VkAccelerationStructureInstanceKHR> instances = collectInstances(r_.rtGroups_, r_.meshes_);
        const uint32_t capacity = static_cast<uint32_t>(r_.rtGroups_.size()) + s_.blasRecords;
        countStatus(static_cast<uint32_t>(instances.size()));
        createBuffers(instances, capacity);
        createTopLevel(capacity);
        recordBuilds();
        writeSet();
    }

private:
    // Step 1 and 2: the mesh's classes, its structures when they changed,
    // and whether it is merged into a static group.
    void refreshMesh(GpuMesh& m) {
        std::vector<uint8_t> classes = rtClasses(m.subMeshes, m.waterSurface, m.waterFlags);
        m.groupSlots.clear();
        if (classes != m.rtMasks) {
            if (!m.blas.empty()) r_.buryRt(m);
            m.blas.clear();
            m.inStaticGroup = false;
            m.rtVersion = ++r_.rtVersionCounter_;
            m.rtMasks = std::move(classes);
            for (uint32_t mask : blasMasks(m.rtMasks)) {
                BlasRecord rec;
                addMeshGeometries(dev_.device, geometryOf(m), mask, rec, 0);
                if (rec.geometries.empty()) continue;
                createBlas(dev_, rec, dynamicBlas(m), mask, m.generation->memory);
                m.blas.push_back(std::move(rec));
            }
        }
        const bool evicted = m.verticesUpdated || (m.cacheKey != 0 && r_.unstaticKeys_.count(m.cacheKey) != 0);
        m.inStaticGroup = !m.blas.empty() && !dynamicBlas(m) && !evicted;
    }

    // Step 3: every record of every mesh gets its place in the geometry
    // table (a merged mesh's own records too, so that it can leave its group
    // later); only free meshes build theirs now.
    void placeMesh(GpuMesh& m) {
        for (BlasRecord& rec : m.blas) {
            placeInstance(s_.table, rec, m.model, slotOf_);
            ++s_.blasRecords;
            if (!rec.built && !m.inStaticGroup) s_.buildList.push_back(&rec);
        }
        if (m.waterSurface && !m.blas.empty()) ++s_.waterMeshes;
    }

    // Steps 4 to 6: the merged groups, reused when their identity is
    // unchanged, else made anew; the unused old ones are buried.
    void buildGroups() {
        std::vector<MergeCandidate> candidates;
        for (uint32_t i = 0; i < r_.meshes_.size(); ++i) {
            GpuMesh const& m = r_.meshes_[i];
            if (!m.inStaticGroup) continue;
            candidates.push_back({i, m.cacheKey != 0 ? m.sourceKey : kNoIdentitySource, m.drawDistance,
                                  bandCentre(m), m.rtVersion});
        }
        std::vector<RtGroup> old = std::move(r_.rtGroups_);
        std::vector<bool> reused(old.size(), false);
        r_.rtGroups_.clear();
        for (MergePlan const& plan : planMerges(candidates))
            for (uint8_t cls : kRtClassOrder) addGroup(plan, cls, old, reused);
        for (size_t i = 0; i < old.size(); ++i)
            if (!reused[i]) r_.buryGroup(old[i]);
        // The group records are final now: build-list pointers stay valid.
        for (RtGroup& g : r_.rtGroups_) {
            placeInstance(s_.table, g.blas, glm::mat4(1.0f), slotOf_);
            if (!g.blas.built) s_.buildList.push_back(&g.blas);
        }
    }

    void addGroup(MergePlan const& plan, uint32_t cls, std::vector<RtGroup>& old, std::vector<bool>& reused) {
        GroupIdentity id{plan.key.source, plan.key.band, plan.key.centre, cls, {}, {}};
        std::vector<uint32_t> members;
        for (uint32_t mi : plan.members) {
            GpuMesh const& m = r_.meshes_[mi];
            if (!hasClass(m, cls)) continue;
            members.push_back(mi);
            id.memberVersions.push_back(m.rtVersion);
            id.memberTransforms.push_back(memberTransform(m.model));
        }
        if (members.empty()) return;

        const uint32_t index = static_cast<uint32_t>(r_.rtGroups_.size());
        std::optional<size_t> match;
        for (size_t i = 0; i < old.size() && !match; ++i)
            if (!reused[i] && groupMatches(old[i], id)) match = i;
        if (match) {
            reused[*match] = true;
            r_.rtGroups_.push_back(std::move(old[*match]));
        } else {
            r_.rtGroups_.push_back(makeGroup(id, members));
        }
        // Each member's geometries in the group, in member order (the
        // vertex-update path drops a member by zeroing these ranges).
        uint32_t slot = 0;
        for (uint32_t mi : members) {
            GpuMesh& m = r_.meshes_[mi];
            for (uint32_t n = countClass(m, cls); n > 0; --n) m.groupSlots.emplace_back(index, slot++);
        }
    }

    RtGroup makeGroup(GroupIdentity& id, std::vector<uint32_t> const& members) {
        RtGroup g;
        g.sourceKey = id.sourceKey;
        g.memberVersions = std::move(id.memberVersions);
        g.memberTransforms = std::move(id.memberTransforms);
        g.range = id.range;
        g.centre = id.centre;
        g.generation = r_.makeGeneration(0, true, std::nullopt);
        const VkDeviceSize bytes = kTransformBytes * g.memberTransforms.size();
        g.data = createBuffer(g.generation->memory, bytes,
                              VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR |
                                  VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                                  VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                              kDeviceLocal);
        const VkDeviceAddress base = bufferAddress(dev_.device, g.data.buffer);
        for (size_t k = 0; k < members.size(); ++k)
            addMeshGeometries(dev_.device, geometryOf(r_.meshes_[members[k]]), id.mask, g.blas,
                              base + kTransformBytes * k);
        createBlas(dev_, g.blas, false, id.mask, g.generation->memory);
        // The transform rows live in the group record itself, which stays
        // in place until the batch is staged.
        s_.batch.buffers.push_back({g.data.buffer, g.memberTransforms.data(), bytes, 0});
        return g;
    }

    void countStatus(uint32_t instances) {
        RtStatus& st = r_.dev_.rtStatus;
        st.blasCount = static_cast<uint32_t>(r_.rtGroups_.size()) + s_.blasRecords;
        st.geometryCount = static_cast<uint32_t>(s_.table.records.size());
        st.instanceCount = instances;
        st.waterInstances = s_.waterMeshes;
        r_.tlasInstanceCount_ = instances;
    }

    // Step 8: the instance and geometry-record buffers, filled through the
    // pending uploads. The instance buffer holds every instance the table
    // can come to list, so that rewriting it after a mesh left its group
    // stays inside the buffer.
    void createBuffers(std::vector<VkAccelerationStructureInstanceKHR> const& instances, uint32_t capacity) {
        GpuAllocator& pool = r_.generation_->memory;
        const VkDeviceSize instanceBytes = instanceBufferBytes(std::max<size_t>(capacity, instances.size()));
        r_.instanceBuffer_ =
            createBuffer(pool, instanceBytes,
                         VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR |
                             VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                         kDeviceLocal);
        r_.instanceCapacity_ = instanceBytes;
        r_.geomBuffer_ = createBuffer(pool, geometryBufferBytes(s_.table.records.size()),
                                      VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT |
                                          VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                      kDeviceLocal);
        instances_ = instances;
        if (!instances_.empty())
            s_.batch.buffers.push_back({r_.instanceBuffer_.buffer, instances_.data(),
                                        instances_.size() * sizeof(VkAccelerationStructureInstanceKHR), 0});
        if (!s_.table.records.empty())
            s_.batch.buffers.push_back({r_.geomBuffer_.buffer, s_.table.records.data(),
                                        s_.table.records.size() * sizeof(GeometryRecord), 0});
        if (!s_.batch.buffers.empty()) r_.stageBatch(s_.batch);
        r_.recordPending(cmd_);
    }

    // Steps 9 and 10: the top level and the shared scratch buffer.
    void createTopLevel(uint32_t capacity) {
        GpuAllocator& pool = r_.generation_->memory;
        const VkDeviceAddress instances = bufferAddress(dev_.device, r_.instanceBuffer_.buffer);
        const TlasSizes sizes = tlasSizes(dev_, instances, capacity);
        r_.tlas_ = createAccelerationStructure(dev_, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR, sizes.structure,
                                               r_.tlasBuffer_, pool);
        r_.tlasCapacity_ = capacity;

        VkDeviceSize sum = 0;
        for (BlasRecord const* rec : s_.buildList) sum += rec->scratchSize;
        budget_ = blasScratchBudget(s_.table.maxScratch, sum);
        const VkDeviceSize align = dev_.asScratchAlignment;
        const VkDeviceSize bytes = scratchLayout(budget_, sizes.scratch, align, 0).bufferSize;
        r_.scratchBuffer_ = createBuffer(pool, bytes,
                                         VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                                         kDeviceLocal);
        const VkDeviceAddress address = bufferAddress(dev_.device, r_.scratchBuffer_.buffer);
        const ScratchLayout layout = scratchLayout(budget_, sizes.scratch, align, address);
        r_.blasScratch_ = address + layout.blasOffset;
        r_.tlasScratch_ = address + layout.tlasOffset;
        r_.scratchSize_ = budget_;
    }

    // Steps 11 to 13.
    void recordBuilds() {
        recordBarrier(cmd_, memoryBarrierInfo(
                                VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                                VK_ACCESS_2_TRANSFER_WRITE_BIT | VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR,
                                VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR |
                                    VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                                VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR |
                                    VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR));
        BuildQueue queue;
        for (BlasRecord* rec : s_.buildList) queueBlasBuild(dev_, cmd_, queue, *rec, r_.blasScratch_, budget_, false);
        flushBuilds(dev_, cmd_, queue);
        RtStatus& st = r_.dev_.rtStatus;
        st.blasBuilds += static_cast<uint32_t>(s_.buildList.size());

        vk::recordTlasBuild(dev_, cmd_, r_.tlas_, bufferAddress(dev_.device, r_.instanceBuffer_.buffer),
                            r_.tlasInstanceCount_, r_.tlasScratch_, false);
        ++st.tlasBuilds;
        r_.tlasBuiltCount_ = r_.tlasInstanceCount_;
        r_.tlasPending_ = false;
        r_.tlasFullBuild_ = false;
        r_.tlasInstancesChanged_ = false;
    }

    // Step 14: the ray-tracing set over the top level, the records and the
    // scene textures (element 0 the white default).
    void writeSet() {
        VkDevice device = dev_.device;
        std::array<VkDescriptorPoolSize, 3> sizes{{{VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, 1},
                                                   {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1},
                                                   {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kRtTextureArraySize}}};
        VkDescriptorPoolCreateInfo pci{};
        pci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
        pci.maxSets = 1;
        pci.poolSizeCount = static_cast<uint32_t>(sizes.size());
        pci.pPoolSizes = sizes.data();
        vkCheck(vkCreateDescriptorPool(device, &pci, nullptr, &r_.rtPool_),
                "vkCreateDescriptorPool(device_, &pci, nullptr, &rtPool_)");
        VkDescriptorSetAllocateInfo ai{};
        ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        ai.descriptorPool = r_.rtPool_;
        ai.descriptorSetCount = 1;
        ai.pSetLayouts = &r_.layouts_.rtSetLayout;
        vkCheck(vkAllocateDescriptorSets(device, &ai, &r_.rtSet_), "vkAllocateDescriptorSets(device_, &ai, &rtSet_)");

        VkWriteDescriptorSetAccelerationStructureKHR asInfo{};

        asInfo.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR;
        asInfo.accelerationStructureCount = 1;
        asInfo.pAccelerationStructures = &r_.tlas_;
        const VkDescriptorBufferInfo records{r_.geomBuffer_.buffer, 0, VK_WHOLE_SIZE};

        struct Element {
            uint32_t index;
            VkDescriptorImageInfo info;
        };
        const VkSampler sampler = r_.statics_.sceneSampler;
        const VkImageLayout layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        std::vector<Element> images{{0, {sampler, r_.statics_.whiteImage.view, layout}}};
        for (auto const& [id, ref] : r_.textureById_)
            if (ref.rtIndex != 0 && ref.rtIndex < kRtTextureArraySize && ref.view != VK_NULL_HANDLE)
                images.push_back({ref.rtIndex, {sampler, ref.view, layout}});

        std::vector<VkWriteDescriptorSet> writes;
        writes.reserve(images.size() + 2);
        VkWriteDescriptorSet w{};
        w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        w.dstSet = r_.rtSet_;
        w.descriptorCount = 1;
        w.dstBinding = 0;
        w.descriptorType = VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
        w.pNext = &asInfo;
        writes.push_back(w);
        w.pNext = nullptr;
        w.dstBinding = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        w.pBufferInfo = &records;
        writes.push_back(w);
        w.pBufferInfo = nullptr;
        w.dstBinding = 2;
        w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        for (Element const& e : images) {
            w.dstArrayElement = e.index;
            w.pImageInfo = &e.info;
            writes.push_back(w);
        }
        vkUpdateDescriptorSets(device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);
    }

    VkRenderer& r_;
    VkCommandBuffer cmd_;
    AccelDevice dev_;
    TextureSlotOf slotOf_;
    BuildState s_;
    std::vector<VkAccelerationStructureInstanceKHR> instances_;
    VkDeviceSize budget_ = 0;
};

void VkRenderer::buildRayTracing(VkCommandBuffer cmd) {
    // One build per scene state: the structures of the current one exist
    // until whoever clears the top level buries them.
    if (tlas_ != VK_NULL_HANDLE || !generation_) return;
    RayTracingBuild(*this, cmd).run();
}

void VkRenderer::updateRtVisibility(FrameContext& fc) {
    if (!fc.rtActive) return;
    bool changed = false;
    uint32_t masked = 0;
    for (RtGroup& g : rtGroups_) {
        const bool out = !bandInRange(g.range, glm::vec3(g.centre[0], g.centre[1], g.centre[2]), fc.eye);
        changed |= out != g.maskedByDistance;
        g.maskedByDistance = out;
        masked += out ? 1u : 0u;
    }
    for (GpuMesh& m : meshes_) {
        const bool out = !bandInRange(m.drawDistance, bandCentre(m), fc.eye);
        changed |= out != m.hiddenByDistance;
        m.hiddenByDistance = out;
        // A merged mesh is traced through its group, whose mask is counted above.
        if (out && !m.inStaticGroup) masked += static_cast<uint32_t>(m.blas.size());
    }
    dev_.rtStatus.lodMaskedInstances = masked;
    if (changed && tlas_ != VK_NULL_HANDLE) writeInstances(fc.cmd);
}

void VkRenderer::recordTlasBuild(FrameContext& fc) {
    if (tlas_ == VK_NULL_HANDLE || !(tlasPending_ || tlasFullBuild_)) return;
    // An update keeps the instance count of the build it starts from.
    const bool full = tlasFullBuild_ || tlasInstanceCount_ != tlasBuiltCount_;
    // The structure is rewritten in place: the ray queries of the frame
    // still in flight (fragment and compute shaders) must be done with it.
    recordBarrier(fc.cmd, memoryBarrierInfo(kTlasReaders, VK_ACCESS_2_NONE,
                                            VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                                            VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR));
    vk::recordTlasBuild(accel(), fc.cmd, tlas_, bufferAddress(dev_.device, instanceBuffer_.buffer),
                        tlasInstanceCount_, tlasScratch_, !full);
    if (full) {
        ++dev_.rtStatus.tlasBuilds;
        tlasBuiltCount_ = tlasInstanceCount_;
    } else {
        ++dev_.rtStatus.tlasUpdates;
    }
    tlasPending_ = false;
    tlasFullBuild_ = false;
    tlasInstancesChanged_ = false;
}

}  // namespace qz::render::vk
