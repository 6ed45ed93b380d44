#include "render/gl/GlDrawList.h"

#include "render/water/Water.h"

#include <epoxy/gl.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qz::render {
namespace {

/// Squared distance from `eye` to the sphere centre; NaN (a degenerate
/// sphere) sorts as farthest so that the order stays a strict weak one.
float sortKey(const GlMesh& mesh, const glm::vec3& eye) {
    const glm::vec3 d = glm::vec3(mesh.sphere) - eye;
    const float key = d.x * d.x + d.y * d.y + d.z * d.z;
    return std::isnan(key) ? std::numeric_limits<float>::infinity() : key;
}

/// Appends one group (sky or world) of the draw list.
void appendGroup(std::span<const GlMesh> meshes, std::span<const float> fades,
                 const glm::vec3& eye, bool sky, SubmeshTest isSky, std::vector<DrawItem>& out) {
    const auto eligible = [&](const scene::SubMesh& s) {
        return isSky(s) == sky && !hiddenSubmesh(s);
    };
    // Opaque run.
    for (size_t i = 0; i < meshes.size(); ++i) {
        const GlMesh& mesh = meshes[i];
        const bool covered = i < fades.size();
        if (covered && !(fades[i] >= 1.0f)) continue;
        if (!mesh.inDrawRange(eye)) continue;
        for (size_t j = 0; j < mesh.submeshes.size(); ++j) {
            const scene::SubMesh& s = mesh.submeshes[j];
            if (eligible(s) && blendMode(s) == 0)
                out.push_back({uint32_t(i), uint32_t(j)});
        }
    }
    // Blended run.
    const size_t first = out.size();
    for (size_t i = 0; i < meshes.size(); ++i) {
        const GlMesh& mesh = meshes[i];
        const bool covered = i < fades.size();
        if (covered && !(fades[i] > 0.0f)) continue;
        if (!mesh.inDrawRange(eye)) continue;
        const bool partial = covered && fades[i] < 1.0f;
        for (size_t j = 0; j < mesh.submeshes.size(); ++j) {
            const scene::SubMesh& s = mesh.submeshes[j];
            if (eligible(s) && (partial || blendMode(s) != 0))
                out.push_back({uint32_t(i), uint32_t(j)});
        }
    }
    std::stable_sort(out.begin() + std::ptrdiff_t(first), out.end(),
                     [&](const DrawItem& a, const DrawItem& b) {
                         return sortKey(meshes[a.mesh], eye) > sortKey(meshes[b.mesh], eye);
                     });
}

} // namespace

void fillMeshFades(size_t meshCount, std::span<const MeshFade> records, std::vector<float>& out) {
    out.clear();
    if (records.empty()) return;
    out.assign(meshCount, 1.0f);
    for (const MeshFade& r : records) {
        if (r.mesh >= meshCount) continue;
        const float o = r.opacity;
        out[r.mesh] = o > 0.0f ? std::min(o, 1.0f) : 0.0f;
    }
}

void fillInWater(std::span<const GlMesh> meshes, std::span<const WaterVolume> volumes,
                 bool enhancedWater, std::vector<uint8_t>& out) {
    out.clear();
    if (!enhancedWater) return;
    out.resize(meshes.size(), 0);
    for (size_t i = 0; i < meshes.size(); ++i) out[i] = meshInWater(meshes[i].sphere, meshes[i].reflectionHeight, volumes) ? 1 : 0;
}

void followSky(std::span<GlMesh> meshes, const glm::vec3& offset, SubmeshTest isSky) {
    for (GlMesh& mesh : meshes) {
        if (mesh.submeshes.empty() || !isSky(mesh.submeshes.front())) continue;
        if (mesh.skyOffset == offset) continue;
        const glm::vec3 delta = offset - mesh.skyOffset;
        mesh.model[3] += glm::vec4(delta, 0.0f);
        mesh.sphere += glm::vec4(delta, 0.0f);
        mesh.skyOffset = offset;
    }
}

void buildDrawList(std::span<const GlMesh> meshes, std::span<const float> fades,
                   const glm::vec3& eye, std::vector<DrawItem>& out, SubmeshTest isSky) {
    out.clear();
    appendGroup(meshes, fades, eye, true, isSky, out);
    appendGroup(meshes, fades, eye, false, isSky, out);
}

void assignMeshCells(std::span<const GlMesh> meshes, std::span<const CellRect> cells,
                     std::vector<int32_t>& out) {
    out.assign(meshes.size(), -1);
    for (size_t i = 0; i < meshes.size(); ++i) {
        const uint64_t index = meshes[i].meshIndex;
        for (size_t c = 0; c < cells.size(); ++c) {
            if (index >= cells[c].firstMesh && index - cells[c].firstMesh < cells[c].meshCount) {
                out[i] = int32_t(c);
                break;
            }
        }
    }
}

void removeHiddenCells(std::vector<DrawItem>& list, std::span<const int32_t> meshCells,
                       std::span<const CellRect> cells) {
    std::erase_if(list, [&](const DrawItem& item) {
        if (item.mesh >= meshCells.size()) return false;
        const int32_t c = meshCells[item.mesh];
        return c >= 0 && size_t(c) < cells.size() && emptyCellRect(cells[size_t(c)]);
    });
}

size_t leadingSkyItems(std::span<const GlMesh> meshes, std::span<const DrawItem> list,
                       SubmeshTest isSky) {
    size_t n = 0;
    while (n < list.size() && isSky(meshes[list[n].mesh].submeshes[list[n].submesh])) ++n;
    return n;
}

BlendState blendStateFor(uint8_t mode, bool depthWriteAllowed) {
    switch (mode) {
    case 0: return {true, false, false, 0, 0};
    case 2: return {false, true, true, GL_SRC_ALPHA, GL_ONE};
    case 3: return {false, true, true, GL_CONSTANT_COLOR, GL_CONSTANT_COLOR};
    default: return {depthWriteAllowed, true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    }
}

uint64_t objectSlotStride(int32_t alignment) {
    const uint64_t a = alignment > 0 ? uint64_t(alignment) : 1;
    return (kObjectSlotBytes + a - 1) / a * a;
}

uint64_t drawSlot(const GlMesh& mesh, size_t i, size_t j, size_t meshCount, uint64_t slotCount,
                  bool mirrored) {
    if (mirrored) return meshCount + i;
    if (j < mesh.submeshes.size()) {
        const uint16_t g = boxGroupIndex(mesh.submeshes[j]);
        if (g < mesh.boxGroups.size() && uint64_t(mesh.firstGroupSlot) + g < slotCount)
            return uint64_t(mesh.firstGroupSlot) + g;
    }
    return i;
}

StageTextures substituteStageTextures(const StageTextures& names, uint32_t reflectionMask,
                                      uint32_t reflection, uint32_t sceneCopyMask,
                                      uint32_t colorCopy, uint32_t depthCopy) {
    StageTextures out = names;
    for (uint32_t b = 0; b < 16; ++b) {
        if (reflection != 0 && (reflectionMask >> b & 1u) != 0) out[b] = reflection;
        if ((sceneCopyMask >> b & 1u) != 0) out[b] = colorCopy;
        if ((sceneCopyMask >> (16 + b) & 1u) != 0) out[b] = depthCopy;
    }
    return out;
}

std::optional<uint32_t> reflectionMesh(std::span<const GlMesh> meshes,
                                       std::span<const DrawItem> list, const glm::vec3& eye) {
    std::optional<uint32_t> best;
    float bestDistance = 0.0f;
    for (const DrawItem& item : list) {
        const GlMesh& mesh = meshes[item.mesh];
        if (programIndex(mesh, item.submesh) < 0 || reflectionMask(mesh, item.submesh) == 0)
            continue;
        const float d = glm::length(glm::vec3(mesh.sphere) - eye) - mesh.sphere.w;
        if (!best || d < bestDistance) {
            best = item.mesh;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace qz::render
