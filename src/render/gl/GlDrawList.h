#pragma once

// The per-frame choices of the OpenGL scene passes that need no GL: the
// mesh fades, the in-water mask, the sky follow, the draw list with its
// "farthest first" order, the portal-cell filter, and what each scene-pass
// draw binds (blend state, per-draw slot, texture substitutions, the mesh
// that carries the planar reflection).

#include "render/RenderCommon.h"
#include "render/gl/GlMesh.h"
#include "render/gl/GlResources.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz::render {

/// A per-submesh property (the sky flag by default); tests pass their own.
using SubmeshTest = bool (*)(const scene::SubMesh&);

/// Bytes of one per-draw slot of the translated shaders.
inline constexpr uint64_t kObjectSlotBytes = 256;
/// Bytes of one material-constant block the translated shaders read.
inline constexpr uint64_t kMaterialBlockBytes = 1296;

/// Opacity of mesh `mesh`: its entry of `fades`, 1 when `fades` does not
/// cover it.
inline float meshFade(std::span<const float> fades, size_t mesh) {
    return mesh < fades.size() ? fades[mesh] : 1.0f;
}

/// `out` = one opacity per mesh (1 unless a record names it), each record
/// clamped to [0, 1] (NaN counts as 0), a later record for a mesh winning
/// and records for meshes at or beyond `meshCount` ignored. Empty when
/// `records` is empty.
void fillMeshFades(size_t meshCount, std::span<const MeshFade> records, std::vector<float>& out);

/// `out` = one in-water flag per mesh with enhanced water (meshInWater of
/// its sphere and reflection height), else empty.
void fillInWater(std::span<const GlMesh> meshes, std::span<const WaterVolume> volumes,
                 bool enhancedWater, std::vector<uint8_t>& out);

/// Moves every sky mesh (one whose first submesh passes `isSky`) so that its
/// applied offset becomes `offset`: the difference to the offset already
/// applied is added to the model translation and the sphere centre.
void followSky(std::span<GlMesh> meshes, const glm::vec3& offset, SubmeshTest isSky = skySubmesh);

/// Rebuilds `out` (keeping its capacity): the sky submeshes, then the
/// others; each group its opaque run in mesh-then-submesh order followed by
/// its blended run sorted stably farthest first (squared distance from `eye`
/// to the bounding-sphere centre). Hidden submeshes, meshes out of their
/// draw range and meshes of fade 0 are left out; an opaque submesh of fade
/// below 1 joins the blended run.
void buildDrawList(std::span<const GlMesh> meshes, std::span<const float> fades,
                   const glm::vec3& eye, std::vector<DrawItem>& out,
                   SubmeshTest isSky = skySubmesh);

/// True for a rectangle that shows nothing (x1 <= x0 or y1 <= y0).
inline bool emptyCellRect(const CellRect& r) { return !(r.x1 > r.x0) || !(r.y1 > r.y0); }

/// `out` = per mesh the index of the first rectangle whose mesh range holds
/// the mesh's scene index, -1 when none does.
void assignMeshCells(std::span<const GlMesh> meshes, std::span<const CellRect> cells,
                     std::vector<int32_t>& out);

/// Removes, keeping the order of the rest, every item whose mesh lies in a
/// cell with an empty rectangle.
void removeHiddenCells(std::vector<DrawItem>& list, std::span<const int32_t> meshCells,
                       std::span<const CellRect> cells);

/// Number of leading items whose submesh passes `isSky`.
size_t leadingSkyItems(std::span<const GlMesh> meshes, std::span<const DrawItem> list,
                       SubmeshTest isSky = skySubmesh);

/// The blend mode a submesh draws with at `fade`: its own, except that an
/// opaque submesh below full opacity blends as mode 1.
inline uint8_t effectiveBlendMode(const scene::SubMesh& s, float fade) {
    const uint8_t mode = blendMode(s);
    return mode == 0 && fade < 1.0f ? uint8_t(1) : mode;
}

/// The GL state of one blend mode.
struct BlendState {
    bool depthWrite = true;
    bool lessEqual = false; ///< depth function less-or-equal, else less
    bool blend = false;
    uint32_t sourceFactor = 0;      ///< GL blend factors when `blend`
    uint32_t destinationFactor = 0;
    bool operator==(const BlendState&) const = default;
};

/// Mode 0 opaque, 1 alpha, 2 additive, 3 constant-colour average (any other
/// value blends as mode 1). Mode 1 writes depth only when `depthWriteAllowed`.
BlendState blendStateFor(uint8_t mode, bool depthWriteAllowed);

/// Mode 1 writes depth when the submesh asks for it and is fully opaque.
inline bool alphaDepthWrite(const scene::SubMesh& s, float fade) {
    return depthWriteWhenBlended(s) && fade >= 1.0f;
}

/// Translated-shader binding of submesh `j` of a mesh; neutral values when
/// the mesh holds none for it.
inline int32_t programIndex(const GlMesh& m, size_t j) {
    return j < m.programs.size() ? m.programs[j] : -1;
}
inline uint32_t reflectionMask(const GlMesh& m, size_t j) {
    return j < m.reflectionMasks.size() ? m.reflectionMasks[j] : 0u;
}
inline uint32_t sceneCopyMask(const GlMesh& m, size_t j) {
    return j < m.sceneCopyMasks.size() ? m.sceneCopyMasks[j] : 0u;
}
inline bool hasReflectionStage(const GlMesh& m, size_t j) {
    return j < m.hasReflectionStage.size() && m.hasReflectionStage[j] != 0;
}

/// Byte stride of the per-draw slots: 256 rounded up to `alignment`.
uint64_t objectSlotStride(int32_t alignment);

/// The per-draw slot of submesh `j` of mesh `i`: the mirrored slot
/// meshCount + i when `mirrored` (a valid reflection and a submesh that
/// samples it), else its box group's slot when the mesh has that group and
/// the slot exists, else slot i.
uint64_t drawSlot(const GlMesh& mesh, size_t i, size_t j, size_t meshCount, uint64_t slotCount,
                  bool mirrored);

/// The sixteen textures of a translated draw: each unit whose bit is set in
/// `reflectionMask` takes `reflection` (when it is not 0), then each unit b
/// takes `colorCopy` for bit b and `depthCopy` for bit 16 + b of
/// `sceneCopyMask` (the depth copy winning).
StageTextures substituteStageTextures(const StageTextures& names, uint32_t reflectionMask,
                                      uint32_t reflection, uint32_t sceneCopyMask,
                                      uint32_t colorCopy, uint32_t depthCopy);

/// The mesh whose planar reflection the frame draws: among the listed
/// submeshes with a translated program and a reflection mask, the mesh
/// nearest to `eye` (distance to the sphere centre minus the radius; the
/// first wins ties). None when no item qualifies.
std::optional<uint32_t> reflectionMesh(std::span<const GlMesh> meshes,
                                       std::span<const DrawItem> list, const glm::vec3& eye);

/// Half of a target size, 1 when the size is below 4.
inline int32_t halfSize(int32_t size) { return size < 4 ? 1 : size / 2; }

/// True when the uploaded scene has translated programs to draw with (some
/// submesh has one, so its material and object buffers exist).
inline bool translatedProgramsReady(const GlResources& gl) {
    return !gl.originalPrograms.empty() && gl.materialBuffer.get() != 0 &&
           gl.objectBuffer.get() != 0;
}

} // namespace qz::render
