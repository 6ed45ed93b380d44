#pragma once
// Which submeshes ray queries see and how a mesh's submeshes become the
// build geometries and shader records of a bottom-level structure.
//
// A submesh's ray-tracing class is also the instance mask of the
// structure it goes into: bit 1 solid (reflection rays), bit 2 water
// (water never reflects itself), bit 4 sun-shadow casters (shadow rays).
// A mesh gets one bottom-level record per distinct non-zero class.
#include "render/vk/resources/Accel.h"
#include "scene/model/Mesh.h"

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qz::render::vk {

inline constexpr uint32_t kRtMaskSolid = 1;
inline constexpr uint32_t kRtMaskWater = 2;
inline constexpr uint32_t kRtMaskShadow = 4;

/// The classes that can occur, in the order their structures are made
/// (3 and 7 cannot: a submesh is either water or solid).
inline constexpr std::array<uint8_t, 5> kRtClassOrder{1, 2, 4, 5, 6};

/// Bytes of one scene vertex; the position is its first three floats.
inline constexpr VkDeviceSize kRtVertexStride = 72;

/// The class of one submesh: 0 (not traced) when its blend class is above 1,
/// it has fewer than 3 indices or `drawFirst` is set; else 4 when it casts
/// shadows, plus (unless it is shadow-only) 2 when `water`, 1 otherwise.
uint8_t rtClass(scene::SubMesh const& s, bool water, bool drawFirst);

/// rtClass of every submesh: water when `waterMesh` or its entry of
/// `waterFlags` is non-zero, draw-first when its entry of `drawFirst` is
/// non-zero (missing entries count as 0).
std::vector<uint8_t> rtClasses(std::span<scene::SubMesh const> subMeshes, bool waterMesh,
                               std::span<uint8_t const> waterFlags, std::span<uint8_t const> drawFirst = {});

/// The distinct non-zero classes of `classes`, in kRtClassOrder: the masks
/// of the mesh's bottom-level records.
std::vector<uint32_t> blasMasks(std::span<uint8_t const> classes);

/// A geometry is opaque (no any-hit alpha test) when `blend` is not 1 and
/// `alpha` is 0.
bool geometryOpaque(uint8_t blend, uint8_t alpha);

/// The alpha-test reference: alpha / 255, except that an alpha-tested
/// submesh (blend 1) with alpha below 128 uses 128 / 255.
float geometryAlphaRef(uint8_t blend, uint8_t alpha);

/// What geometry gathering reads of an uploaded mesh.
struct MeshGeometry {
    VkBuffer vertexBuffer = VK_NULL_HANDLE;  ///< 72-byte vertices, shader-device-address usage
    VkBuffer indexBuffer = VK_NULL_HANDLE;   ///< 32-bit indices, shader-device-address usage
    uint32_t vertexCount = 0;
    std::span<scene::SubMesh const> subMeshes;
    std::span<uint8_t const> rtMasks;        ///< class per submesh (rtClasses); missing entries are 0
};

/// Appends to `out`, for each submesh whose mask equals `mask`, in order:
/// its triangle geometry (RGB32F positions at stride 72, max vertex =
/// vertexCount - 1, 32-bit indices at `indices`, transform data
/// `transform`, opaque as geometryOpaque), its range (index count / 3
/// primitives at byte offset first index * 4), its shader record (texture
/// 0, alphaRef from geometryAlphaRef) and its texture id.
void gatherGeometries(VkDeviceAddress vertices, VkDeviceAddress indices, uint32_t vertexCount,
                      std::span<scene::SubMesh const> subMeshes, std::span<uint8_t const> rtMasks, uint32_t mask,
                      BlasRecord& out, VkDeviceAddress transform);

/// gatherGeometries over the device addresses of the mesh's two buffers.
void addMeshGeometries(VkDevice device, MeshGeometry const& mesh, uint32_t mask, BlasRecord& out,
                       VkDeviceAddress transform);

}  // namespace qz::render::vk
