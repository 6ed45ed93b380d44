#include "render/vk/resources/AccelGeometry.h"

#include <algorithm>

namespace qz::render::vk {

uint8_t rtClass(scene::SubMesh const& s, bool water, bool drawFirst) {
    if (s.blendClass > 1 || s.indexCount < 3 || drawFirst) return 0;
    uint8_t c = s.castsShadow ? kRtMaskShadow : 0;
    if (!s.shadowOnly) c |= water ? kRtMaskWater : kRtMaskSolid;
    return c;
}

std::vector<uint8_t> rtClasses(std::span<scene::SubMesh const> subMeshes, bool waterMesh,
                               std::span<uint8_t const> waterFlags, std::span<uint8_t const> drawFirst) {
    std::vector<uint8_t> out(subMeshes.size());
    for (size_t i = 0; i < subMeshes.size(); ++i) {
        const bool water = waterMesh || (i < waterFlags.size() && waterFlags[i] != 0);
        const bool first = i < drawFirst.size() && drawFirst[i] != 0;
        out[i] = rtClass(subMeshes[i], water, first);
    }
    return out;
}

std::vector<uint32_t> blasMasks(std::span<uint8_t const> classes) {
    std::vector<uint32_t> out;
    for (uint8_t c : kRtClassOrder)
        if (std::find(classes.begin(), classes.end(), c) != classes.end()) out.push_back(c);
    return out;
}

bool geometryOpaque(uint8_t blend, uint8_t alpha) { return blend != 1 && alpha == 0; }

float geometryAlphaRef(uint8_t blend, uint8_t alpha) {
    return (blend != 1 || alpha >= 128) ? float(alpha) / 255.0f : 128.0f / 255.0f;
}

void gatherGeometries(VkDeviceAddress vertices, VkDeviceAddress indices, uint32_t vertexCount,
                      std::span<scene::SubMesh const> subMeshes, std::span<uint8_t const> rtMasks, uint32_t mask,
                      BlasRecord& out, VkDeviceAddress transform) {
    for (size_t i = 0; i < subMeshes.size(); ++i) {
        const uint32_t m = i < rtMasks.size() ? rtMasks[i] : 0;
        if (m != mask) continue;
        const scene::SubMesh& s = subMeshes[i];
        const uint8_t blend = s.blendClass;
        const uint8_t alpha = s.alphaTest;

        VkAccelerationStructureGeometryKHR g{};
        g.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR;
        g.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
        auto& t = g.geometry.triangles;
        t.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR;
        t.vertexFormat = VK_FORMAT_R32G32B32_SFLOAT;
        t.vertexData.deviceAddress = vertices;
        t.vertexStride = kRtVertexStride;
        t.maxVertex = vertexCount > 0 ? vertexCount - 1 : 0;
        t.indexType = VK_INDEX_TYPE_UINT32;
        t.indexData.deviceAddress = indices;
        t.transformData.deviceAddress = transform;
        g.flags = geometryOpaque(blend, alpha) ? VK_GEOMETRY_OPAQUE_BIT_KHR : 0;
        out.geometries.push_back(g);

        VkAccelerationStructureBuildRangeInfoKHR r{};
        r.primitiveCount = s.indexCount / 3;
        r.primitiveOffset = s.firstIndex * 4;
        r.firstVertex = 0;
        r.transformOffset = 0;
        out.ranges.push_back(r);

        GeometryRecord rec;
        rec.vertices = vertices;
        rec.indices = indices;
        rec.firstIndex = s.firstIndex;
        rec.texture = 0;
        rec.alphaRef = geometryAlphaRef(blend, alpha);
        rec.pad = 0;
        rec.transform = transform;
        out.records.push_back(rec);
        out.textureIds.push_back(s.texture);
    }
}

void addMeshGeometries(VkDevice device, MeshGeometry const& mesh, uint32_t mask, BlasRecord& out,
                       VkDeviceAddress transform) {
    const VkDeviceAddress vertices = bufferAddress(device, mesh.vertexBuffer);
    const VkDeviceAddress indices = bufferAddress(device, mesh.indexBuffer);
    gatherGeometries(vertices, indices, mesh.vertexCount, mesh.subMeshes, mesh.rtMasks, mask, out, transform);
}

}  // namespace qz::render::vk
