#include "render/vk/resources/Accel.h"

#include "render/vk/device/Barriers.h"
#include "render/vk/device/DeviceFunctions.h"
#include "render/vk/device/VkCheck.h"
#include "render/vk/device/VkDevice.h"

#include <algorithm>
#include <stdexcept>

namespace qz::render::vk {
namespace {

constexpr VkBuildAccelerationStructureFlagsKHR blasFlags(bool updatable) {
    return updatable ? (VK_BUILD_ACCELERATION_STRUCTURE_ALLOW_UPDATE_BIT_KHR |
                        VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR)
                     : VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
}

constexpr VkBuildAccelerationStructureFlagsKHR kTlasFlags =
    VK_BUILD_ACCELERATION_STRUCTURE_ALLOW_UPDATE_BIT_KHR | VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;

VkAccelerationStructureKHR createStructure(AccelDevice const& dev, VkAccelerationStructureTypeKHR type,
                                           VkDeviceSize size, VkBuffer buffer) {
    VkAccelerationStructureCreateInfoKHR ci{};
    ci.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR;
    ci.buffer = buffer;
    ci.offset = 0;
    ci.size = size;
    ci.type = type;
    VkAccelerationStructureKHR as = VK_NULL_HANDLE;
    vkCheck(dev.vkCreateAccelerationStructureKHR(dev.device, &ci, nullptr, &as),
            "vkCreateAccelerationStructureKHR_(device_, &ci, nullptr, &as)");
    return as;
}

}  // namespace

AccelDevice loadAccelDevice(VkDevice device, VkDeviceSize scratchAlignment) {
    AccelDevice d;
    d.device = device;
    loadDeviceFunction(device, d.vkCreateAccelerationStructureKHR, "vkCreateAccelerationStructureKHR");
    loadDeviceFunction(device, d.vkDestroyAccelerationStructureKHR, "vkDestroyAccelerationStructureKHR");
    loadDeviceFunction(device, d.vkGetAccelerationStructureBuildSizesKHR, "vkGetAccelerationStructureBuildSizesKHR");
    loadDeviceFunction(device, d.vkCmdBuildAccelerationStructuresKHR, "vkCmdBuildAccelerationStructuresKHR");
    loadDeviceFunction(device, d.vkGetAccelerationStructureDeviceAddressKHR,
                       "vkGetAccelerationStructureDeviceAddressKHR");
    d.asScratchAlignment = std::max<VkDeviceSize>(scratchAlignment, 1);
    return d;
}

AccelDevice accelDevice(VulkanDevice const& v) {
    AccelDevice d;
    d.device = v.device;
    d.vkCreateAccelerationStructureKHR = v.vkCreateAccelerationStructureKHR;
    d.vkDestroyAccelerationStructureKHR = v.vkDestroyAccelerationStructureKHR;
    d.vkGetAccelerationStructureBuildSizesKHR = v.vkGetAccelerationStructureBuildSizesKHR;
    d.vkCmdBuildAccelerationStructuresKHR = v.vkCmdBuildAccelerationStructuresKHR;
    d.vkGetAccelerationStructureDeviceAddressKHR = v.vkGetAccelerationStructureDeviceAddressKHR;
    d.asScratchAlignment = std::max<VkDeviceSize>(v.asScratchAlignment, 1);
    return d;
}

VkDeviceAddress bufferAddress(VkDevice device, VkBuffer buffer) {
    VkBufferDeviceAddressInfo ai{};
    ai.sType = VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO;
    ai.buffer = buffer;
    return vkGetBufferDeviceAddress(device, &ai);
}

VkAccelerationStructureKHR createAccelerationStructure(AccelDevice const& dev, VkAccelerationStructureTypeKHR type,
                                                       VkDeviceSize size, GpuBuffer& storage, GpuAllocator& pool) {
    // Same buffer path as every other device-local buffer of a pool: the
    // memory comes from an unmapped block with the pool's device-address flag.
    storage = GpuBuffer{};
    storage = createBuffer(pool, size,
                           VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
                           VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    try {
        return createStructure(dev, type, size, storage.buffer);
    } catch (...) {
        vkDestroyBuffer(dev.device, storage.buffer, nullptr);
        storage = GpuBuffer{};
        throw;
    }
}

void createBlas(AccelDevice const& dev, BlasRecord& record, bool updatable, uint32_t mask, GpuAllocator& pool) {
    record.mask = mask;
    record.updatable = updatable;

    VkAccelerationStructureBuildGeometryInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR;
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    info.flags = blasFlags(updatable);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.geometryCount = static_cast<uint32_t>(record.geometries.size());
    info.pGeometries = record.geometries.data();
    std::vector<uint32_t> maxPrimitives(record.ranges.size());
    for (size_t i = 0; i < record.ranges.size(); ++i) maxPrimitives[i] = record.ranges[i].primitiveCount;
    VkAccelerationStructureBuildSizesInfoKHR sizes{};
    sizes.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR;
    dev.vkGetAccelerationStructureBuildSizesKHR(dev.device, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &info,
                                                maxPrimitives.data(), &sizes);

    record.storage = createBuffer(
        pool, sizes.accelerationStructureSize,
        VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    try {
        record.as = createStructure(dev, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR,
                                    sizes.accelerationStructureSize, record.storage.buffer);
    } catch (...) {
        vkDestroyBuffer(dev.device, record.storage.buffer, nullptr);
        record.storage = GpuBuffer{};
        throw;
    }
    record.scratchSize =
        alignUp(std::max(sizes.buildScratchSize, sizes.updateScratchSize), dev.asScratchAlignment);

    VkAccelerationStructureDeviceAddressInfoKHR ai{};
    ai.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_DEVICE_ADDRESS_INFO_KHR;
    ai.accelerationStructure = record.as;
    record.instance.accelerationStructureReference = dev.vkGetAccelerationStructureDeviceAddressKHR(dev.device, &ai);
    record.instance.flags = VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR;
    record.instance.mask = mask & 0xFFu;
}

void destroyAccelerationStructure(AccelDevice const& dev, VkAccelerationStructureKHR& as, GpuBuffer& storage) {
    if (as != VK_NULL_HANDLE) dev.vkDestroyAccelerationStructureKHR(dev.device, as, nullptr);
    vkDestroyBuffer(dev.device, storage.buffer, nullptr);
    as = VK_NULL_HANDLE;
    storage = GpuBuffer{};
}

VkTransformMatrixKHR instanceTransform(glm::mat4 const& model) {
    VkTransformMatrixKHR t{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) t.matrix[row][col] = model[col][row];
    return t;
}

void placeInstance(GeometryTable& table, BlasRecord& record, glm::mat4 const& model, TextureSlotOf const& slotOf) {
    if (table.records.size() > kMaxCustomIndex) throw std::runtime_error("RT: more than 2^24 geometries");
    record.instance.transform = instanceTransform(model);
    record.instance.instanceCustomIndex = static_cast<uint32_t>(table.records.size()) & kMaxCustomIndex;
    for (size_t k = 0; k < record.records.size(); ++k) {
        GeometryRecord g = record.records[k];
        g.texture = k < record.textureIds.size() && slotOf ? slotOf(record.textureIds[k]) : 0;
        table.records.push_back(g);
    }
    table.maxScratch = std::max(table.maxScratch, record.scratchSize);
}

void flushBuilds(AccelDevice const& dev, VkCommandBuffer cmd, BuildQueue& queue) {
    if (!queue.infos.empty()) {
        dev.vkCmdBuildAccelerationStructuresKHR(cmd, static_cast<uint32_t>(queue.infos.size()), queue.infos.data(),
                                                queue.ranges.data());
        recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                                             VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR,
                                             VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                                             VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR |
                                                 VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR));
    }
    queue.infos.clear();
    queue.ranges.clear();
    queue.scratchOffset = 0;
}

bool queueBlasBuild(AccelDevice const& dev, VkCommandBuffer cmd, BuildQueue& queue, BlasRecord& record,
                    VkDeviceAddress scratchBase, VkDeviceSize budget, bool refit) {
    if (!queue.infos.empty() && queue.scratchOffset + record.scratchSize > budget) flushBuilds(dev, cmd, queue);
    const bool update = refit && record.updatable && record.built;
    VkAccelerationStructureBuildGeometryInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR;
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    info.flags = blasFlags(record.updatable);
    info.mode = update ? VK_BUILD_ACCELERATION_STRUCTURE_MODE_UPDATE_KHR : VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.srcAccelerationStructure = update ? record.as : VK_NULL_HANDLE;
    info.dstAccelerationStructure = record.as;
    info.geometryCount = static_cast<uint32_t>(record.geometries.size());
    info.pGeometries = record.geometries.data();
    info.scratchData.deviceAddress = scratchBase + queue.scratchOffset;
    queue.infos.push_back(info);
    queue.ranges.push_back(record.ranges.data());
    queue.scratchOffset += record.scratchSize;
    record.built = true;
    return update;
}

VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment) {
    const VkDeviceSize a = std::max<VkDeviceSize>(alignment, 1);
    return (value + a - 1) / a * a;
}

VkDeviceSize blasScratchBudget(VkDeviceSize largest, VkDeviceSize sum) {
    return std::max(largest, std::min(sum, kBlasScratchCap));
}

ScratchLayout scratchLayout(VkDeviceSize budget, VkDeviceSize tlasScratch, VkDeviceSize alignment,
                            VkDeviceAddress address) {
    ScratchLayout l;
    l.bufferSize = budget + alignUp(tlasScratch, alignment) + std::max<VkDeviceSize>(alignment, 1);
    l.blasOffset = alignUp(address, alignment) - address;
    l.tlasOffset = l.blasOffset + budget;
    return l;
}

VkAccelerationStructureGeometryKHR tlasGeometry(VkDeviceAddress instances) {
    VkAccelerationStructureGeometryKHR g{};
    g.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR;
    g.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    g.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    g.geometry.instances.arrayOfPointers = VK_FALSE;
    g.geometry.instances.data.deviceAddress = instances;
    return g;
}

TlasSizes tlasSizes(AccelDevice const& dev, VkDeviceAddress instances, uint32_t maxInstances) {
    const VkAccelerationStructureGeometryKHR geometry = tlasGeometry(instances);
    VkAccelerationStructureBuildGeometryInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR;
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.flags = kTlasFlags;
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    VkAccelerationStructureBuildSizesInfoKHR sizes{};
    sizes.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR;
    dev.vkGetAccelerationStructureBuildSizesKHR(dev.device, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &info,
                                                &maxInstances, &sizes);
    return {sizes.accelerationStructureSize,
            alignUp(std::max(sizes.buildScratchSize, sizes.updateScratchSize), dev.asScratchAlignment)};
}

void recordTlasBuild(AccelDevice const& dev, VkCommandBuffer cmd, VkAccelerationStructureKHR tlas,
                     VkDeviceAddress instances, uint32_t count, VkDeviceAddress scratch, bool update,
                     VkPipelineStageFlags2 readers) {
    recordBarrier(cmd, memoryBarrierInfo(
                           VK_PIPELINE_STAGE_2_COPY_BIT | VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                           VK_ACCESS_2_TRANSFER_WRITE_BIT | VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR,
                           VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                           VK_ACCESS_2_SHADER_READ_BIT | VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR |
                               VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR));
    const VkAccelerationStructureGeometryKHR geometry = tlasGeometry(instances);
    VkAccelerationStructureBuildGeometryInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR;
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.flags = kTlasFlags;
    info.mode = update ? VK_BUILD_ACCELERATION_STRUCTURE_MODE_UPDATE_KHR : VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.srcAccelerationStructure = update ? tlas : VK_NULL_HANDLE;
    info.dstAccelerationStructure = tlas;
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    info.scratchData.deviceAddress = scratch;
    VkAccelerationStructureBuildRangeInfoKHR range{};
    range.primitiveCount = count;
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = &range;
    dev.vkCmdBuildAccelerationStructuresKHR(cmd, 1, &info, &ranges);
    recordBarrier(cmd, memoryBarrierInfo(VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                                         VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR, readers,
                                         VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR));
}

}  // namespace qz::render::vk
