#pragma once
// The Vulkan back end's records of an uploaded scene: textures, meshes,
// retained streamed sources, per-frame vertex staging and the uploads queued
// for the next frame's command buffer.
//
// Plain records. GPU objects named here are never destroyed by a destructor:
// the renderer buries them (Burials.h) and the burial's action destroys them
// once no frame in flight can use them. Each record that owns GPU objects
// holds a reference to the Generation whose memory they live in.
#include "render/vk/device/Generation.h"
#include "render/vk/device/GpuMemory.h"
#include "render/vk/resources/Accel.h"
#include "render/vk/resources/Upload.h"
#include "scene/model/Mesh.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vulkan/vulkan.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace qz::render::vk {

/// One uploaded scene texture.
struct SceneImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    /// Its descriptor set (setLayout, binding 0); the white set for a cube.
    VkDescriptorSet set = VK_NULL_HANDLE;
    uint32_t spare = 0;    ///< scene textures leave it 0
    bool cube = false;     ///< six faces, cube view
    std::shared_ptr<Generation> generation;  ///< memory and descriptor pool of the image
    uint64_t sourceKey = 0; ///< retained source it is tied to; 0 = none
    uint64_t lastUsed = 0;  ///< upload serial of the last upload that used it
};

/// What a frame needs to bind a scene texture.
struct TextureRef {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    uint32_t rtIndex = 0;  ///< slot in the ray-traced texture array; 0 = none (rays see white)
    bool cube = false;
};

/// World-space box: minimum x, y, z, then maximum x, y, z.
using Bounds6 = std::array<float, 6>;
/// The empty box: minimum +1e30, maximum -1e30.
inline constexpr Bounds6 kEmptyBounds{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};

/// One uploaded mesh. A fresh record is all zero except `bounds` (empty),
/// `drawDistance` (0, FLT_MAX), `lightGroupMask` (all bits) and
/// `waterHeight` (NaN).
struct GpuMesh {
    std::shared_ptr<Generation> generation; ///< memory of the mesh's buffers
    uint64_t cacheKey = 0;        ///< the scene mesh's content key when the record may be reused; else 0
    uint64_t sourceKey = 0;       ///< retained source the mesh is tied to; 0 = none
    bool verticesUpdated = false; ///< updateVertices rewrote it: never reused
    Bounds6 bounds = kEmptyBounds;
    GpuBuffer vertices;           ///< device-local, vertexCount x 72 bytes
    GpuBuffer indices;            ///< device-local uint32 indices
    std::vector<scene::SubMesh> subMeshes; ///< the drawable ranges
    uint64_t vertexCount = 0;
    uint64_t indexCount = 0;
    glm::mat4 model{1.0f};
    glm::vec3 skyAnchor{0.0f};    ///< camera offset a sky mesh was last moved to
    glm::vec4 sphere{0.0f};       ///< bounding sphere: centre, radius
    std::array<float, 2> drawDistance{0.0f, std::numeric_limits<float>::max()};
    glm::vec3 pivotOffset{0.0f};  ///< model x pivot - sphere centre
    uint32_t lightGroupMask = 0xFFFFFFFFu;
    std::vector<std::vector<scene::Box>> pointLists; ///< copy of the scene mesh's light boxes (its point lists)
    float waterHeight = std::numeric_limits<float>::quiet_NaN(); ///< NaN = none
    std::vector<uint8_t> waterFlags; ///< per submesh
    bool skinned = false;
    bool waterSurface = false;    ///< the name contains "watersurface"
    uint8_t irradiance = 0;       ///< irradiance flags of the mesh's translated programs
    std::vector<BlasRecord> blas; ///< the mesh's own bottom-level structures
    bool inStaticGroup = false;   ///< merged into a static ray-tracing group
    bool hiddenByDistance = false; ///< outside its draw distance this frame
    std::vector<std::pair<uint32_t, uint32_t>> groupSlots; ///< (group, geometry slot) holding the mesh
    uint64_t serial = 0;          ///< unique, given when the buffers are made
    std::vector<uint8_t> rtMasks; ///< per-submesh ray-tracing class
    GpuBuffer previousVertices;   ///< vertices before the last update (motion vectors)
    uint64_t updatedStamp = 0;
    uint64_t stagedStamp = 0;
    uint64_t stagingOffset = 0;
    // --- further ray-tracing bookkeeping (ray-tracing build) ---
    /// Version of the mesh's bottom-level set: a new value from the
    /// renderer's rtVersionCounter_ each time the set is rebuilt; 0 = never.
    uint64_t rtVersion = 0;
};

/// A streamed scene part held for progressive upload.
struct SourceEntry {
    std::shared_ptr<const void> owner;      ///< a scene::SceneData; null once its upload finished
    std::shared_ptr<Generation> generation; ///< the part's own generation; null once finished
    uint64_t nextTexture = 0;
    uint64_t nextMesh = 0;
};

/// One frame slot's vertex-update staging.
struct VertexStaging {
    GpuAllocator memory;          ///< block size 0, no device addresses
    GpuBuffer buffer;             ///< host-visible, coherent, transfer source; null until needed
    uint64_t capacity = 0;        ///< bytes of `buffer`
    uint64_t used = 0;            ///< bytes staged this frame (blocks rounded up to 16)
    std::vector<uint64_t> slots;  ///< meshes_ indices staged this frame, first-staging order
    bool fenceWaited = false;     ///< the slot's fence was waited for this frame
};

/// One batch staged for the next frame's command buffer.
struct PendingUpload {
    GpuBuffer staging;            ///< host-visible, coherent, transfer source
    std::shared_ptr<Generation> generation; ///< owns the staging memory
    std::vector<BufferCopy> buffers;
    std::vector<ImageCopy> images;
};

}  // namespace qz::render::vk
