#include "scene/Materials.h"

#include "scene/Pcd9.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace qz::scene {
namespace {

/// The distinct non-zero texture ids the scene refers to, ascending.
std::vector<uint32_t> referencedTextureIds(const SceneData& scene) {
    std::vector<uint32_t> ids;
    for (const Mesh& mesh : scene.meshes)
        for (const SubMesh& sub : mesh.subMeshes) {
            ids.push_back(sub.texture);
            ids.insert(ids.end(), sub.extraTextures.begin(), sub.extraTextures.end());
        }
    for (const Material& material : scene.materials)
        for (const TextureStage& stage : material.stages) ids.push_back(stage.texture);
    ids.push_back(scene.environment.sunTextureId);
    for (const Light& light : scene.environment.lights) ids.push_back(light.cookie);

    std::erase(ids, 0u);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}


} // namespace

void resolveTextures(SceneData& scene, const DrmList& files) {
    std::unordered_set<uint32_t> held;
    for (const Texture& t : scene.textures) held.insert(t.id);
    std::vector<uint32_t> ids = referencedTextureIds(scene);
    std::erase_if(ids, [&](uint32_t id) { return held.count(id) != 0; });
    for (uint32_t id : ids) {
        const DrmList::Found found = files.find(vrx::section::kTexture, id);
        if (!found.section) {
            scene.warnings.push_back("texture " + std::to_string(id) + " not found in loaded DRMs");
            continue;
        }
        const std::string name = found.entry->path + "#texture " + std::to_string(id);
        std::string error;
        std::optional<Texture> texture = parsePcd9(*found.section, &error);
        if (!texture) {
            scene.warnings.push_back(name + ": " + error);
            continue;
        }
        texture->name = name;
        scene.textures.push_back(std::move(*texture));
    }
}

} // namespace qz::scene
