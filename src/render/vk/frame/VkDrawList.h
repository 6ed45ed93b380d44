#pragma once
// The frame's draw list and the per-draw decisions of the scene passes that
// need no device: which submeshes are drawn and in which order, the level-of-
// detail band, the unit views that hide or clip meshes, the water-submesh
// test, and what one draw pushes (blend, flags, fade, alpha references,
// translated-shader variants).
//
// Submesh fields as these passes read them from the scene model (the same
// mapping as the OpenGL back end): blend mode = `blendClass` (0 opaque,
// 1 alpha, 2 additive, 3 averaging), alpha reference = `alphaTest` (/255),
// depth write when blended = `blendFlag`, double-sided = `twoSided`,
// never listed = `shadowOnly`. The scene model marks no sky or draw-first
// submesh; the predicate is a parameter so that the ordering rules can be
// exercised anyway.
#include "render/RenderCommon.h"
#include "render/vk/frame/VkFrameContext.h"
#include "render/vk/resources/VkSceneRecords.h"
#include "scene/model/Mesh.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qz::render::vk {

/// A per-submesh property test (the sky / draw-first mark by default).
using SubMeshTest = bool (*)(scene::SubMesh const&);

/// Blend mode 0 to 3 of a submesh (values above 3 blend as mode 1).
inline uint8_t blendMode(scene::SubMesh const& s) { return s.blendClass <= 3 ? s.blendClass : uint8_t(1); }
/// A blended submesh that still writes depth while fully opaque.
inline bool depthWriteWhenBlended(scene::SubMesh const& s) { return s.blendFlag != 0; }
/// Drawn without face culling.
inline bool doubleSided(scene::SubMesh const& s) { return s.twoSided != 0; }
/// Geometry that only casts shadows: never in the draw list.
inline bool shadowOnly(scene::SubMesh const& s) { return s.shadowOnly != 0; }
/// Sky / draw-first geometry: listed first and followed by the camera. The
/// scene model marks none.
inline bool skySubMesh(scene::SubMesh const&) { return false; }

/// True when the mesh has no level-of-detail band (min 0 and max FLT_MAX,
/// or a band that is not a number), or when the distance from `eye` to its
/// reference point (sphere centre + pivot offset) lies in [min, max]. A NaN
/// distance is outside every band.
bool inLodRange(GpuMesh const& mesh, glm::vec3 const& eye);

/// Opacity per mesh: 1 for every one of `meshCount` meshes, then each fade
/// record with a mesh index below `meshCount` sets its mesh's value clamped
/// to [0, 1] (NaN counts as 0); a later record for a mesh wins.
std::vector<float> meshOpacities(size_t meshCount, std::span<const MeshFade> fades);

/// Rebuilds `out`: the submeshes passing `isSky` first, then the others.
/// Each group holds its solid run (blend mode 0 of meshes at opacity 1, mesh
/// then submesh order), then its blended run (blend mode not 0, or any
/// submesh of a mesh with an opacity in (0, 1)) sorted stably far to near
/// by the squared distance from `eye` to the mesh's sphere centre (NaN
/// sorts farthest). Meshes outside their band, meshes at opacity 0 or less
/// and shadow-only submeshes are left out. `opacity` holds one value per
/// mesh; meshes beyond its end count as fully visible.
void buildDrawList(std::span<const GpuMesh> meshes, std::span<const float> opacity, glm::vec3 const& eye,
                   std::vector<DrawEntry>& out, SubMeshTest isSky = skySubMesh);

/// Per mesh of `meshCount`: the index of the first unit view whose range of
/// scene meshes holds the mesh's scene index (`meshSlots` maps scene mesh
/// indices to mesh indices, negative = not uploaded); -1 when none does.
std::vector<int32_t> meshUnitViews(size_t meshCount, std::span<const int64_t> meshSlots,
                                   std::span<const CellRect> views);

/// True for a unit-view rectangle that shows nothing (x0 >= x1 or y0 >= y1,
/// NaN included).
inline bool emptyUnitView(CellRect const& r) { return !(r.x0 < r.x1) || !(r.y0 < r.y1); }

/// Removes, keeping the order of the rest, every entry whose mesh belongs to
/// a unit view with an empty rectangle.
void removeHiddenUnits(std::vector<DrawEntry>& list, std::span<const int32_t> meshUnits,
                       std::span<const CellRect> views);

/// Number of leading entries whose submesh passes `isSky`.
size_t leadingSkyEntries(std::span<const GpuMesh> meshes, std::span<const DrawEntry> list,
                         SubMeshTest isSky = skySubMesh);

/// The mesh's water flag (`waterSurface`) when set; otherwise true only when
/// mesh `meshIndex` is marked in `inWaterVolume` and its water flag for
/// `subMesh` is set. Indices outside the vectors give false.
bool isWaterSubmesh(GpuMesh const& mesh, size_t meshIndex, size_t subMesh, std::span<const uint8_t> inWaterVolume);

// ---------------------------------------------------------------------------
// What one draw uses

/// The blend mode a submesh draws with at `opacity`: its own, except that an
/// opaque submesh of a mesh below full opacity blends as mode 1.
inline uint8_t effectiveBlend(scene::SubMesh const& s, float opacity) {
    uint8_t const mode = blendMode(s);
    return mode == 0 && opacity < 1.0f ? uint8_t(1) : mode;
}

/// Depth writes of a blended draw: the submesh asks for them and the mesh is
/// fully opaque (a fading mesh never writes depth).
inline bool blendedDepthWrite(scene::SubMesh const& s, float opacity) {
    return depthWriteWhenBlended(s) && opacity >= 1.0f;
}

/// The 144-byte push block of the scene, prepass and shadow shaders.
struct ScenePush {
    glm::mat4 viewProj{1.0f};  ///< clip correction x projection x view
    glm::mat4 model{1.0f};
    int32_t lighting = 1;      ///< 0 = unlit
    float alphaRef = 0.0f;     ///< texels below it are cut out, 0..1
    int32_t flags = 0;         ///< bit 0 opaque non-sky surface, bit 1 traced reflection
    float fade = 1.0f;         ///< |fade| = opacity; > 0 blended, < 0 opaque
};
static_assert(sizeof(ScenePush) == 144);

/// Flags of the generic scene shaders: 0 without ray tracing and for sky;
/// else bit 0 = opaque (blend 0), bit 1 = a water mesh with traced
/// reflections on.
int32_t sceneFlags(bool rtActive, bool sky, uint8_t blend, bool waterMesh, bool rtReflections);

/// The fade value of the push block: the opacity, negated when the draw is
/// opaque (blend 0).
inline float pushFade(float opacity, uint8_t blend) { return blend != 0 ? opacity : -opacity; }

/// Alpha reference of a shadow caster, or nothing when the submesh casts
/// none (blend mode above 1, or castsShadow clear): alphaTest / 255, with at
/// least 128 for an alpha-tested (blend 1) submesh.
std::optional<float> shadowAlphaReference(scene::SubMesh const& s);

/// Translated-shader variants.
inline constexpr unsigned kVariantPlain = 0;
inline constexpr unsigned kVariantSunShadows = 1;
inline constexpr unsigned kVariantRayQuery = 2;
inline constexpr unsigned kVariantPrepass = 3;

/// Variant of a translated draw in the scene pass: ray queries when the
/// generic flags are not 0, else the sun-shadow variant when sun shadows
/// are drawn, else plain.
inline unsigned shadingVariant(int32_t flags, bool sunShadows) {
    return flags != 0 ? kVariantRayQuery : sunShadows ? kVariantSunShadows : kVariantPlain;
}

/// Variant and blend of an entry drawn after the screen copies.
struct VariantBlend {
    unsigned variant = kVariantPlain;
    unsigned blend = 0;
    bool operator==(VariantBlend const&) const = default;
};
/// A fading mesh (opacity < 1): the sun-shadow variant (1 with sun shadows,
/// else 0) and blend at least 1; otherwise with ray tracing the sun-shadow
/// variant for blended entries and ray queries for opaque ones; without ray
/// tracing the sun-shadow variant.
VariantBlend screenVariant(uint8_t blend, float opacity, bool rtActive, bool sunShadows);

/// The nearest reflective surface of the frame: among the entries for which
/// `reflective(entry)` holds, the one whose mesh has the smallest distance
/// from `eye` to its bounding sphere (centre distance - radius; the first
/// wins ties). Returns the mesh index.
template <class Reflective>
std::optional<uint32_t> nearestReflective(std::span<const GpuMesh> meshes, std::span<const DrawEntry> list,
                                          glm::vec3 const& eye, Reflective const& reflective);

/// The distance from `eye` to the surface of the mesh's bounding sphere.
float sphereDistance(GpuMesh const& mesh, glm::vec3 const& eye);

template <class Reflective>
std::optional<uint32_t> nearestReflective(std::span<const GpuMesh> meshes, std::span<const DrawEntry> list,
                                          glm::vec3 const& eye, Reflective const& reflective) {
    std::optional<uint32_t> best;
    float bestDistance = 0.0f;
    for (DrawEntry const& e : list) {
        if (e.mesh >= meshes.size() || !reflective(e)) continue;
        float const d = sphereDistance(meshes[e.mesh], eye);
        if (!best || d < bestDistance) {
            best = e.mesh;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace qz::render::vk
