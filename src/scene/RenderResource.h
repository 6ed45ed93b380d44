#pragma once

#include "scene/model/Light.h"
#include "scene/model/Mesh.h"
#include "vrx/Drm.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::scene {

/// Resource types of a render-resource section (bits 1-7 of its packed word).
namespace render_resource {
inline constexpr uint32_t kTerrain = 24; ///< read by buildTerrainMeshes
inline constexpr uint32_t kModel = 26;   ///< a "Mesh" render model
} // namespace render_resource

/// The most indices one mesh may hold: its sub-meshes address them with
/// 32-bit offsets. Ranges may name the same stored indices and vertices
/// any number of times; each is bounded by the section, and the records
/// naming them are counted by the format's own fields.
inline constexpr uint64_t kMaxMeshIndices = UINT32_MAX;

/// A texture reference of a section: a kind-5 id reference of its
/// relocation block and the stage fields at its slot.
struct TextureReference {
    uint32_t texture = 0; ///< texture section id (u32 at the slot)
    uint32_t param = 0;   ///< u32 at slot + 8
    uint8_t sampler = 0;  ///< u8 at slot + 13
};

/// The sub-mesh flags a material section's data gives (see SubMesh).
struct MaterialDrawFlags {
    uint8_t blendClass = 0;
    uint8_t alphaTest = 0;
    uint8_t twoSided = 0;
    uint8_t castsShadow = 0;
    uint8_t blendFlag = 0;
};

/// What one material section gives the sub-meshes that draw with it.
struct MaterialLook {
    uint32_t material = 0;    ///< the section's id; 0 without a material
    uint32_t texture = 0;     ///< its base texture (baseTexture of its references)
    MaterialDrawFlags flags{}; ///< materialDrawFlags of its data; only castsShadow 1 without a material
    bool textured = false;    ///< it has texture references
};

/// The look of `material`, which may be null. Throws as textureReferences.
MaterialLook materialLook(const vrx::Drm::Section* material);

/// What the readers of one section file's render resources share.
struct RenderResourceContext {
    /// The file's material sections by id (the later of equal ids); the
    /// pointers look into the Drm being read.
    std::unordered_map<uint32_t, const vrx::Drm::Section*> materials;
    std::vector<std::string>& warnings; ///< the caller's list; vertex warnings go here
    std::string name;                   ///< the caller's label for the file
    std::span<const Light> lights;      ///< the scene's lights; may be empty

    /// The material section named by entry `slot` of the id table `table`;
    /// null when the slot is outside the table or the file has no such section.
    const vrx::Drm::Section* material(const std::vector<uint32_t>& table, uint64_t slot) const;

    /// materialLook(`material`), worked out once per material section: many
    /// groups draw with one material, whose reference lists can be long.
    const MaterialLook& look(const vrx::Drm::Section* material) const;

    /// The looks found so far, by material section (null: no material).
    mutable std::unordered_map<const vrx::Drm::Section*, MaterialLook> looks{};
};

/// The count-prefixed u32 table that the same-section pointer at `slot`
/// points to; empty when the section has no relocations or no pointer
/// there. Throws vrx::FormatError "range past section end" when the ids do
/// not fit, "read past section end at <offset>" when the count does not.
std::vector<uint32_t> readIdTable(const vrx::Drm::Section& section, uint32_t slot);

/// The texture references of `section`, in the order of its third then its
/// fifth id-reference list; none when its relocation block is under 20
/// bytes. Throws vrx::FormatError "read past section end at <offset>" for a
/// list record outside the block (offset within the block) or a field
/// outside the data.
std::vector<TextureReference> textureReferences(const vrx::Drm::Section& section);

/// The base texture of a material with `references`: among those with param
/// 1 the one with the lowest sampler (the first of equals); else the first
/// with param and sampler 0; else 0.
uint32_t baseTexture(const std::vector<TextureReference>& references);

/// The draw flags of material data of `size` bytes (under 80 bytes: only
/// castsShadow 1). `data` must hold `size` bytes.
MaterialDrawFlags materialDrawFlags(const uint8_t* data, size_t size);

/// Sets the material, texture and draw flags of `sub` from a material's
/// look (id, base texture, materialDrawFlags); with no material all are 0
/// but castsShadow, which is 1.
void applyLook(SubMesh& sub, const MaterialLook& look);

/// Adds the range `next` to `mesh`: extends the last sub-mesh when it ends
/// where `next` starts and has the same texture, blend class, alpha test,
/// two-sided flag, material, further textures, group byte, shadow flags and
/// light set; else appends `next`.
void appendSubMesh(Mesh& mesh, const SubMesh& next);

/// Reads every render-resource section of `drm` into meshes by section id.
/// Render models are read batch by batch, terrain (resource type 24) by
/// buildTerrainMeshes with `lights`. A section whose data is malformed
/// loses all meshes of its id and adds `name` + "#section <id>: <error>" to
/// `warnings`; other types add "...: unsupported render resource type <n>".
std::map<uint32_t, std::vector<Mesh>> readRenderResources(const vrx::Drm& drm, std::vector<std::string>& warnings,
                                                          std::string_view name, std::span<const Light> lights);

} // namespace qz::scene
