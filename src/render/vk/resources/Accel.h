#pragma once
// Acceleration structures for ray queries: the bottom-level record of one
// mesh (or merged group) and instance mask, its creation and builds, the
// global table of shader geometry records, and the top-level structure over
// all instances.
//
// Everything here is plain records and functions that take the device, the
// pool and the command buffer explicitly. GPU objects made here are never
// destroyed by a destructor: the owner buries them (see Burials.h) and
// calls destroyAccelerationStructure when the frames that used them are done.
#include "render/vk/device/GpuMemory.h"

#include <glm/mat4x4.hpp>
#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qz::render::vk {

struct VulkanDevice;

/// The device and the acceleration-structure entry points the helpers call.
/// The five pointers are the device's extension functions (loaded with
/// loadDeviceFunction); every one must be set before any helper runs.
struct AccelDevice {
    VkDevice device = VK_NULL_HANDLE;
    PFN_vkCreateAccelerationStructureKHR vkCreateAccelerationStructureKHR = nullptr;
    PFN_vkDestroyAccelerationStructureKHR vkDestroyAccelerationStructureKHR = nullptr;
    PFN_vkGetAccelerationStructureBuildSizesKHR vkGetAccelerationStructureBuildSizesKHR = nullptr;
    PFN_vkCmdBuildAccelerationStructuresKHR vkCmdBuildAccelerationStructuresKHR = nullptr;
    PFN_vkGetAccelerationStructureDeviceAddressKHR vkGetAccelerationStructureDeviceAddressKHR = nullptr;
    /// Scratch offset alignment of builds (bytes, >= 1); every scratch size
    /// and scratch address handed out here is a multiple of it.
    VkDeviceSize asScratchAlignment = 256;
};

/// Loads the five entry points from `device` (throws "missing " + name when
/// one is absent) and records `scratchAlignment` (0 is taken as 1).
AccelDevice loadAccelDevice(VkDevice device, VkDeviceSize scratchAlignment);

/// The device record's entry points and scratch alignment (no loading).
AccelDevice accelDevice(VulkanDevice const& d);

/// One shader geometry record: the std430 layout the ray-query shaders read
/// (set 2, binding 1), indexed by instance custom index + geometry index.
struct GeometryRecord {
    uint64_t vertices = 0;  ///< device address of the mesh's vertex buffer (72-byte vertices)
    uint64_t indices = 0;   ///< device address of its 32-bit index buffer
    uint32_t firstIndex = 0; ///< the submesh's first index
    uint32_t texture = 0;   ///< slot in the ray-traced texture array; 0 = the white default
    float alphaRef = 0.0f;  ///< alpha-test reference, 0..1
    uint32_t pad = 0;       ///< always 0
    uint64_t transform = 0; ///< device address of the geometry's own 3 x 4 rows in a merged group, else 0
};
static_assert(sizeof(GeometryRecord) == 40, "the shaders' geometry record is 40 bytes");
static_assert(offsetof(GeometryRecord, firstIndex) == 16 && offsetof(GeometryRecord, alphaRef) == 24 &&
              offsetof(GeometryRecord, transform) == 32);
static_assert(sizeof(VkAccelerationStructureInstanceKHR) == 64);

/// One bottom-level structure with its build inputs. A mesh holds one per
/// instance mask it has, a merged group one. The geometry descriptions
/// refer to the owner's buffers by device address: those buffers must
/// outlive the structure. Destroying the record frees its vectors only.
struct BlasRecord {
    VkAccelerationStructureKHR as = VK_NULL_HANDLE;  ///< null until createBlas
    GpuBuffer storage;                               ///< the structure's storage (memory stays with the pool)
    std::vector<VkAccelerationStructureGeometryKHR> geometries;  ///< one per included submesh
    std::vector<VkAccelerationStructureBuildRangeInfoKHR> ranges; ///< one per geometry
    std::vector<GeometryRecord> records;             ///< shader records, one per geometry (texture filled by placeInstance)
    std::vector<uint32_t> textureIds;                ///< the submeshes' texture ids, one per geometry
    uint64_t scratchSize = 0;  ///< bytes a build or an update needs, a multiple of the scratch alignment
    VkAccelerationStructureInstanceKHR instance{};  ///< its entry of the top-level instance table
    uint32_t mask = 0;         ///< the instance mask the record was made for
    bool updatable = false;    ///< built with ALLOW_UPDATE: refits may update it in place
    bool built = false;        ///< a build has been recorded; the next one may be an update
};

/// Creates a `size`-byte storage buffer (usage acceleration-structure
/// storage + shader device address, device-local, from `pool`, which must
/// allocate with device addresses) into `storage`, then a structure of
/// `type` over the whole buffer, and returns it. On failure throws ("no
/// Vulkan memory type for request" or the vkCheck texts) and leaves no
/// buffer or structure behind (`storage` cleared).
VkAccelerationStructureKHR createAccelerationStructure(AccelDevice const& dev, VkAccelerationStructureTypeKHR type,
                                                       VkDeviceSize size, GpuBuffer& storage, GpuAllocator& pool);

/// Sizes and creates the bottom-level structure of `record` (whose
/// geometries and ranges are filled, at least one) from `pool`: build
/// flags ALLOW_UPDATE | PREFER_FAST_BUILD when `updatable`, else
/// PREFER_FAST_TRACE; sets mask, updatable, scratchSize (max of build and
/// update scratch, rounded up to the alignment) and the instance's
/// reference, mask byte and flags (triangle facing cull disabled).
void createBlas(AccelDevice const& dev, BlasRecord& record, bool updatable, uint32_t mask, GpuAllocator& pool);

/// Destroys `as` and the buffer of `storage` (null handles are ignored)
/// and clears both. For burial closures; the memory stays with its pool.
void destroyAccelerationStructure(AccelDevice const& dev, VkAccelerationStructureKHR& as, GpuBuffer& storage);

/// The largest custom index an instance can carry (24 bits).
inline constexpr uint32_t kMaxCustomIndex = 0xFFFFFFu;

/// The global geometry-record table of one ray-tracing build, and the
/// largest scratch size of the records placed in it (bytes).
struct GeometryTable {
    std::vector<GeometryRecord> records;
    uint64_t maxScratch = 0;
};

/// Slot in the ray-traced texture array of a scene texture id (its
/// rtIndex), 0 when the id is not in the scene.
using TextureSlotOf = std::function<uint32_t(uint32_t textureId)>;

/// Gives `record`'s instance the top three rows of `model` and, as custom
/// index, the table's current size (mask byte kept); appends its geometry
/// records with texture = slotOf(texture id); raises table.maxScratch.
/// Throws std::runtime_error "RT: more than 2^24 geometries" (and changes
/// nothing) when the table already holds more than kMaxCustomIndex records.
void placeInstance(GeometryTable& table, BlasRecord& record, glm::mat4 const& model, TextureSlotOf const& slotOf);

/// The instance transform of `model`: rows 0-2, each across the columns.
VkTransformMatrixKHR instanceTransform(glm::mat4 const& model);

/// Bottom-level builds queued for one vkCmdBuildAccelerationStructuresKHR.
/// The infos point into the records' geometry and range vectors: those
/// records must stay in place, unchanged, until the queue is flushed.
struct BuildQueue {
    std::vector<VkAccelerationStructureBuildGeometryInfoKHR> infos;
    std::vector<VkAccelerationStructureBuildRangeInfoKHR const*> ranges; ///< one per info
    VkDeviceSize scratchOffset = 0;  ///< bytes of the scratch budget taken by the queued builds
};

/// When builds are queued: records them in one vkCmdBuildAccelerationStructuresKHR,
/// then a memory barrier AS build / AS write -> AS build / AS read + write.
/// Always empties the queue and restarts the scratch offset at 0.
void flushBuilds(AccelDevice const& dev, VkCommandBuffer cmd, BuildQueue& queue);

/// Queues a build of `record` with scratch at scratchBase + the queue's
/// offset: first flushes when builds are queued and this one would pass
/// `budget` bytes. Mode UPDATE (from itself) when `refit` is asked and the
/// record is updatable and built before, else BUILD; flags as createBlas.
/// Marks the record built and advances the offset by its scratch size.
/// Returns true when an update was queued.
bool queueBlasBuild(AccelDevice const& dev, VkCommandBuffer cmd, BuildQueue& queue, BlasRecord& record,
                    VkDeviceAddress scratchBase, VkDeviceSize budget, bool refit);

/// Scratch sharing of one ray-tracing build: bottom-level builds are
/// bounded by this many bytes unless a single build needs more.
inline constexpr VkDeviceSize kBlasScratchCap = 64ull * 1024 * 1024;

/// `value` rounded up to a multiple of `alignment` (>= 1).
VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment);

/// max(largest single scratch size, min(sum over the build list, 64 MiB)).
VkDeviceSize blasScratchBudget(VkDeviceSize largest, VkDeviceSize sum);

/// Where the bottom- and top-level builds take their scratch in one buffer.
struct ScratchLayout {
    VkDeviceSize bufferSize = 0;  ///< budget + TLAS scratch (rounded up) + one alignment
    VkDeviceSize blasOffset = 0;  ///< from the buffer address to the aligned BLAS scratch start
    VkDeviceSize tlasOffset = 0;  ///< blasOffset + budget
};

/// The layout for `budget` BLAS bytes and `tlasScratch` TLAS bytes in a
/// buffer at `address` (the offsets need the address; bufferSize does not).
ScratchLayout scratchLayout(VkDeviceSize budget, VkDeviceSize tlasScratch, VkDeviceSize alignment,
                            VkDeviceAddress address);

/// Bytes of the instance buffer (64 per instance, at least 64) and of the
/// geometry-record buffer (40 per record, at least 40).
inline VkDeviceSize instanceBufferBytes(size_t instances) { return instances ? 64 * VkDeviceSize(instances) : 64; }
inline VkDeviceSize geometryBufferBytes(size_t records) { return records ? 40 * VkDeviceSize(records) : 40; }

/// The single instances geometry of the top-level structure.
VkAccelerationStructureGeometryKHR tlasGeometry(VkDeviceAddress instances);

/// Sizes of a top-level structure: storage bytes, and scratch bytes of a
/// build or an update (the larger, rounded up to the scratch alignment).
struct TlasSizes {
    VkDeviceSize structure = 0;
    VkDeviceSize scratch = 0;
};

/// The size query of a top-level structure over up to `maxInstances`
/// instances at `instances` (flags ALLOW_UPDATE | PREFER_FAST_TRACE).
TlasSizes tlasSizes(AccelDevice const& dev, VkDeviceAddress instances, uint32_t maxInstances);

/// Records: a barrier making copies and structure writes visible to the
/// build; the top-level build of `count` instances at `instances` into
/// `tlas` (flags ALLOW_UPDATE | PREFER_FAST_TRACE; mode UPDATE from itself
/// when `update`, else BUILD) with scratch at `scratch`; a barrier AS build
/// write -> `readers` AS read.
void recordTlasBuild(AccelDevice const& dev, VkCommandBuffer cmd, VkAccelerationStructureKHR tlas,
                     VkDeviceAddress instances, uint32_t count, VkDeviceAddress scratch, bool update,
                     VkPipelineStageFlags2 readers = VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT);

/// vkGetBufferDeviceAddress of `buffer`.
VkDeviceAddress bufferAddress(VkDevice device, VkBuffer buffer);

}  // namespace qz::render::vk
