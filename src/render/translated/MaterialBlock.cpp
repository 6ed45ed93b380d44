#include "render/translated/MaterialBlock.h"

#include "scene/model/Material.h"
#include "scene/model/Mesh.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace qz::render::original {
namespace {

constexpr uint8_t kSupplied = 1; ///< stage group of renderer-supplied textures
constexpr uint8_t kSlot = 2;     ///< stage group of sub-mesh texture slots
constexpr uint8_t kReflection = 5;
constexpr uint8_t kSceneColour = 9;
constexpr uint8_t kSceneDepth = 10;

void copyRegisters(std::array<glm::vec4, 40>& out, const std::vector<uint32_t>& words) {
    const size_t count = std::min(words.size(), out.size() * 4);
    if (count > 0) std::memcpy(out.data(), words.data(), count * sizeof(uint32_t));
}

const scene::Material* findMaterial(std::span<const scene::Material> materials, uint32_t id) {
    for (const scene::Material& m : materials)
        if (m.id == id) return &m;
    return nullptr;
}

bool samplesReflection(const scene::Material& m) {
    return std::any_of(m.stages.begin(), m.stages.end(), [](const scene::TextureStage& s) {
        return s.sampler <= 15 && s.group == kSupplied && s.kind == kReflection;
    });
}

} // namespace

void materialConstants(QzMaterial& out, const scene::Material& material,
                       const scene::SubMesh& subMesh) {
    out = QzMaterial{};
    copyRegisters(out.vs, material.vertexConstants);
    copyRegisters(out.ps, material.pixelConstants);
    float alphaRef = 0.0f;
    if (material.alphaMode == 1) alphaRef = float(material.alphaRef) / 255.0f;
    else if (material.alphaMode >= 2 && material.alphaMode <= 6) alphaRef = 1.0f;
    const float subRef = subMesh.alphaTest == 0 ? -1.0f : float(subMesh.alphaTest) / 255.0f;
    int flags = subMesh.blendClass == 0 ? 8 : 0;
    if (material.flags & 0x4u) flags += 1;
    if (material.alphaMode == 5 || material.alphaMode == 6) flags += 2;
    out.fixedParams = glm::vec4(alphaRef, 1.0f, subRef, float(flags));
}

uint32_t samplerStageMask(const scene::Material& material, std::span<const uint32_t, 4> slots,
                          uint8_t flag) {
    uint32_t mask = 0;
    for (const scene::TextureStage& s : material.stages) {
        if (s.sampler > 15) continue;
        const uint32_t colourBit = 1u << s.sampler, depthBit = 1u << (16 + s.sampler);
        if (s.group == kSupplied && s.kind == kSceneColour) mask |= colourBit;
        else if (s.group == kSupplied && s.kind == kSceneDepth) mask |= depthBit;
        else if (flag != 0 && s.group == kSlot && s.kind >= 1 && s.kind <= 4 &&
                 slots[s.kind - 1] == 0) {
            if (s.kind == 2) mask |= colourBit;
            else if (s.kind == 3) mask |= depthBit;
        }
    }
    return mask;
}

float stageHeight(const scene::Mesh& mesh, const glm::mat4& model,
                  std::span<const scene::Material> materials) {
    double sum = 0.0;
    size_t count = 0;
    for (const scene::SubMesh& sub : mesh.subMeshes) {
        const scene::Material* material = findMaterial(materials, sub.material);
        if (!material || !samplesReflection(*material)) continue;
        const size_t first = std::min<size_t>(sub.firstIndex, mesh.indices.size());
        const size_t last = std::min<size_t>(first + sub.indexCount, mesh.indices.size());
        for (size_t i = first; i < last; ++i) {
            const uint32_t v = mesh.indices[i];
            if (v >= mesh.vertices.size()) continue;
            sum += double((model * glm::vec4(mesh.vertices[v].position, 1.0f)).z);
            ++count;
        }
    }
    return count == 0 ? std::numeric_limits<float>::quiet_NaN() : float(sum / double(count));
}

} // namespace qz::render::original
