#include "render/SceneCheck.h"

#include "scene/model/Mesh.h"
#include "scene/model/Texture.h"

#include <algorithm>
#include <cstdint>

namespace qz::render {

void meshWarning(std::vector<std::string>& warnings, const scene::Mesh& mesh, std::string_view text) {
    std::string w = "mesh (";
    w += mesh.name;
    w += "): ";
    w += text;
    warnings.push_back(std::move(w));
}

void textureWarning(std::vector<std::string>& warnings, const scene::Texture& texture, std::string_view text) {
    std::string w = "texture " + std::to_string(texture.id) + " (";
    w += texture.name;
    w += "): ";
    w += text;
    warnings.push_back(std::move(w));
}

bool meshDrawRanges(const scene::Mesh& mesh, std::vector<scene::SubMesh>& out, std::vector<std::string>& warnings) {
    out.clear();
    if (mesh.vertices.empty() || mesh.indices.empty()) {
        meshWarning(warnings, mesh, "empty");
        return false;
    }
    const size_t vertexCount = mesh.vertices.size();
    if (std::any_of(mesh.indices.begin(), mesh.indices.end(), [&](uint32_t i) { return i >= vertexCount; })) {
        meshWarning(warnings, mesh, "index out of range, skipped");
        return false;
    }
    const uint64_t indexCount = mesh.indices.size();
    for (const scene::SubMesh& s : mesh.subMeshes) {
        if (uint64_t(s.firstIndex) + uint64_t(s.indexCount) > indexCount) {
            meshWarning(warnings, mesh, "submesh range out of bounds, skipped");
            continue;
        }
        out.push_back(s);
    }
    if (mesh.subMeshes.empty()) {
        scene::SubMesh whole{};
        whole.indexCount = uint32_t(std::min<uint64_t>(indexCount, UINT32_MAX));
        whole.castsShadow = 1;
        whole.lightSet = -1; // box-group index 0xFFFF: the mesh's own slot
        out.push_back(whole);
    }
    return true;
}

} // namespace qz::render
