#include "render/vk/frame/VkDrawList.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace qz::render::vk {
namespace {

/// Squared distance from `eye` to the sphere centre; NaN (a degenerate
/// sphere or eye) sorts as farthest so that the order stays a strict weak one.
float sortKey(GpuMesh const& mesh, glm::vec3 const& eye) {
    glm::vec3 const d = glm::vec3(mesh.sphere) - eye;
    float const key = d.x * d.x + d.y * d.y + d.z * d.z;
    return std::isnan(key) ? std::numeric_limits<float>::infinity() : key;
}

float opacityOf(std::span<const float> opacity, size_t mesh) {
    return mesh < opacity.size() ? opacity[mesh] : 1.0f;
}

/// Appends one group (sky or the rest) of the draw list.
void appendGroup(std::span<const GpuMesh> meshes, std::span<const float> opacity, glm::vec3 const& eye,
                 bool sky, SubMeshTest isSky, std::vector<DrawEntry>& out) {
    auto const eligible = [&](scene::SubMesh const& s) { return isSky(s) == sky && !shadowOnly(s); };
    auto const entry = [&](size_t i, size_t j, float o) {
        glm::vec3 const d = glm::vec3(meshes[i].sphere) - eye;
        return DrawEntry{uint32_t(i), uint32_t(j), o, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)};
    };
    // Solid run: opaque submeshes of fully visible meshes, in order.
    for (size_t i = 0; i < meshes.size(); ++i) {
        float const o = opacityOf(opacity, i);
        if (!(o >= 1.0f) || !inLodRange(meshes[i], eye)) continue;
        for (size_t j = 0; j < meshes[i].subMeshes.size(); ++j) {
            scene::SubMesh const& s = meshes[i].subMeshes[j];
            if (eligible(s) && blendMode(s) == 0) out.push_back(entry(i, j, o));
        }
    }
    // Blended run: blended submeshes, and every submesh of a fading mesh.
    size_t const first = out.size();
    for (size_t i = 0; i < meshes.size(); ++i) {
        float const o = opacityOf(opacity, i);
        if (!(o > 0.0f) || !inLodRange(meshes[i], eye)) continue;
        bool const fading = o < 1.0f;
        for (size_t j = 0; j < meshes[i].subMeshes.size(); ++j) {
            scene::SubMesh const& s = meshes[i].subMeshes[j];
            if (eligible(s) && (fading || blendMode(s) != 0)) out.push_back(entry(i, j, o));
        }
    }
    std::stable_sort(out.begin() + std::ptrdiff_t(first), out.end(), [&](DrawEntry const& a, DrawEntry const& b) {
        return sortKey(meshes[a.mesh], eye) > sortKey(meshes[b.mesh], eye);
    });
}

}  // namespace

bool inLodRange(GpuMesh const& mesh, glm::vec3 const& eye) {
    float const lo = mesh.drawDistance[0];
    float const hi = mesh.drawDistance[1];
    if (!(lo > 0.0f) && !(hi < FLT_MAX)) return true;
    glm::vec3 const d = glm::vec3(mesh.sphere) + mesh.pivotOffset - eye;
    float const distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return distance >= lo && distance <= hi;
}

std::vector<float> meshOpacities(size_t meshCount, std::span<const MeshFade> fades) {
    std::vector<float> out(meshCount, 1.0f);
    for (MeshFade const& f : fades) {
        if (f.mesh >= meshCount) continue;
        out[f.mesh] = f.opacity > 0.0f ? std::min(f.opacity, 1.0f) : 0.0f;
    }
    return out;
}

void buildDrawList(std::span<const GpuMesh> meshes, std::span<const float> opacity, glm::vec3 const& eye,
                   std::vector<DrawEntry>& out, SubMeshTest isSky) {
    out.clear();
    appendGroup(meshes, opacity, eye, true, isSky, out);
    appendGroup(meshes, opacity, eye, false, isSky, out);
}

std::vector<int32_t> meshUnitViews(size_t meshCount, std::span<const int64_t> meshSlots,
                                   std::span<const CellRect> views) {
    std::vector<int32_t> out(meshCount, -1);
    for (size_t v = 0; v < views.size(); ++v) {
        uint64_t const first = views[v].firstMesh;
        uint64_t const end = std::min<uint64_t>(first + views[v].meshCount, meshSlots.size());
        for (uint64_t s = first; s < end; ++s) {
            int64_t const slot = meshSlots[s];
            if (slot >= 0 && uint64_t(slot) < meshCount && out[size_t(slot)] < 0) out[size_t(slot)] = int32_t(v);
        }
    }
    return out;
}

void removeHiddenUnits(std::vector<DrawEntry>& list, std::span<const int32_t> meshUnits,
                       std::span<const CellRect> views) {
    std::erase_if(list, [&](DrawEntry const& e) {
        if (e.mesh >= meshUnits.size()) return false;
        int32_t const v = meshUnits[e.mesh];
        return v >= 0 && size_t(v) < views.size() && emptyUnitView(views[size_t(v)]);
    });
}

size_t leadingSkyEntries(std::span<const GpuMesh> meshes, std::span<const DrawEntry> list, SubMeshTest isSky) {
    size_t n = 0;
    while (n < list.size() && list[n].mesh < meshes.size() && list[n].subMesh < meshes[list[n].mesh].subMeshes.size() &&
           isSky(meshes[list[n].mesh].subMeshes[list[n].subMesh]))
        ++n;
    return n;
}

bool isWaterSubmesh(GpuMesh const& mesh, size_t meshIndex, size_t subMesh, std::span<const uint8_t> inWaterVolume) {
    if (mesh.waterSurface) return true;
    return meshIndex < inWaterVolume.size() && inWaterVolume[meshIndex] != 0 && subMesh < mesh.waterFlags.size() &&
           mesh.waterFlags[subMesh] != 0;
}

int32_t sceneFlags(bool rtActive, bool sky, uint8_t blend, bool waterMesh, bool rtReflections) {
    if (!rtActive || sky) return 0;
    return (blend == 0 ? 1 : 0) | (waterMesh && rtReflections ? 2 : 0);
}

std::optional<float> shadowAlphaReference(scene::SubMesh const& s) {
    uint8_t const mode = s.blendClass;
    if (mode > 1 || s.castsShadow == 0) return std::nullopt;
    uint8_t reference = s.alphaTest;
    if (mode == 1) reference = std::max<uint8_t>(reference, 128);
    return float(reference) / 255.0f;
}

VariantBlend screenVariant(uint8_t blend, float opacity, bool rtActive, bool sunShadows) {
    unsigned const sun = sunShadows ? kVariantSunShadows : kVariantPlain;
    if (opacity < 1.0f) return {sun, std::max<unsigned>(blend, 1)};
    if (rtActive) return {blend != 0 ? sun : kVariantRayQuery, blend};
    return {sun, blend};
}

float sphereDistance(GpuMesh const& mesh, glm::vec3 const& eye) {
    glm::vec3 const d = glm::vec3(mesh.sphere) - eye;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) - mesh.sphere.w;
}

}  // namespace qz::render::vk
