#pragma once

#include "support/archive/Drm.h"
#include "support/scene/VertexFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// Section and resource types of render resources.
namespace render_resource {
inline constexpr uint8_t kSectionType = 12;    ///< renderresource section
inline constexpr uint8_t kMaterialSection = 10;
inline constexpr uint8_t kTerrain = 24;        ///< resource type (packed bits 1-7)
inline constexpr uint8_t kModel = 26;
inline constexpr uint8_t kTextureRef = 5;      ///< id-reference kind of a texture reference
inline constexpr uint32_t kMeshMagic = 0x6873654D; ///< "Mesh"
inline constexpr uint32_t kPaletteFlag = 0x1;      ///< model flag: bone palettes
inline constexpr uint32_t kShadowOnlyFlag = 0x40;  ///< model flag: all groups shadow-only
} // namespace render_resource

/// A u32 count, then the ids.
std::vector<uint8_t> idTable(const std::vector<uint32_t>& ids);

/// What the render-resource readers take from a material section: the
/// draw-flag words and the texture references.
struct DrawMaterial {
    uint32_t alphaMode = 0;  ///< u32 at 56
    uint32_t flags = 0;      ///< u32 at 64 (0x80, 0x800: two-sided)
    uint32_t shadowWord = 0; ///< u32 at 68 (0x40000000: casts shadow)
    uint8_t alphaRef = 0;    ///< u8 at 76
    size_t size = 116;       ///< data bytes (grown to hold the references)
    /// A texture reference: a kind-5 id reference of the third list (or of
    /// the fifth) naming a 16-byte record in the data.
    struct Reference {
        uint32_t texture = 0; ///< u32 at the slot
        uint32_t param = 0;   ///< u32 at slot + 8
        uint8_t sampler = 0;  ///< u8 at slot + 13
        bool fifthList = false;
    };
    std::vector<Reference> references{};
    uint32_t referencesAt = 128; ///< data offset of the first reference record
};

/// A material section (type 10) with `material`'s words; unread bytes 0xEE.
DrmSection drawMaterialSection(uint32_t id, const DrawMaterial& material);

/// One batch of a render model.
struct ModelBatch {
    float lodNear = 0.0f;
    float lodFar = 0.0f;
    uint32_t groupCount = 0;           ///< primitive groups of this batch
    std::vector<uint32_t> palette{};   ///< bone numbers
    std::optional<uint32_t> paletteCount{}; ///< stored count; palette.size() when unset
    StoredLayout layout{};
    std::vector<uint8_t> vertices{};   ///< stored vertex bytes
    uint32_t vertexCount = 0;
};

/// One 64-byte primitive group record.
struct ModelGroup {
    uint32_t firstIndex = 0;   ///< u32 at 16
    uint32_t triangles = 0;    ///< u32 at 20
    uint8_t flags = 0;         ///< u8 at 28, bit 0 shadow-only
    uint32_t value = 0;        ///< u32 at 32 (low byte: the group byte)
    uint32_t materialSlot = 0; ///< u32 at 40
    std::array<int32_t, 4> textureSlots{-1, -1, -1, -1}; ///< i32 at 44 to 56
};

/// A render model section: the pointers at 0 (header), 4 (texture table)
/// and 8 (material table), the 128-byte "Mesh" header, group and batch
/// tables, the 16-bit index buffer, each batch's layout, vertices and palette.
struct RenderModel {
    uint32_t magic = render_resource::kMeshMagic;
    bool headerPointer = true;
    uint32_t flags = 0;
    std::vector<uint16_t> indices{};
    std::optional<uint32_t> indexCount{}; ///< indices.size() when unset
    std::array<float, 3> centre{};
    std::vector<ModelBatch> batches{};
    std::vector<ModelGroup> groups{};
    std::optional<uint16_t> groupTotal{}; ///< groups.size() when unset
    std::optional<uint16_t> batchCount{}; ///< batches.size() when unset
    std::optional<std::vector<uint32_t>> textures{};  ///< no pointer when unset
    std::optional<std::vector<uint32_t>> materials{}; ///< no pointer when unset
};

/// A written model and where its parts lie in the section's data, for
/// tests that patch it.
struct ModelImage {
    DrmSection section;
    uint32_t header = 0;       ///< H
    uint32_t groupTable = 0;   ///< data offset of group record 0
    uint32_t batchTable = 0;   ///< data offset of batch record 0
    uint32_t indexBuffer = 0;  ///< data offset of index 0
    std::vector<uint32_t> layouts{};  ///< per batch
    std::vector<uint32_t> vertices{}; ///< per batch
    std::vector<uint32_t> palettes{}; ///< per batch
};

/// The model as a render-resource section of resource type 26.
ModelImage writeRenderModel(uint32_t id, const RenderModel& model);

} // namespace qz::testkit
