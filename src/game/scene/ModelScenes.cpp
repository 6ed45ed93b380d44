#include "game/scene/ModelScenes.h"

#include "game/scene/Uids.h"
#include "formats/ObjectBase.h"
#include "scene/DrmScene.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <exception>
#include <optional>
#include <utility>

namespace qz::app {

namespace {

std::string objectPath(const std::string& name) { return "pc-w\\" + name + ".drm"; }

/// The object's model ids, read from its file once more; empty when the
/// entry cannot be read.
std::vector<uint32_t> modelIds(const vrx::BigfileSet& archives, const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = archives.read(path);
    if (!bytes) return {};
    vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    return formats::objectModelIds(drm);
}

template <typename Keep>
void keepMeshes(scene::SceneData& scene, Keep keep) {
    std::vector<scene::Mesh> kept;
    for (scene::Mesh& mesh : scene.meshes)
        if (keep(mesh)) kept.push_back(std::move(mesh));
    scene.meshes = std::move(kept);
}

} // namespace

void makeRigid(scene::Mesh& mesh) {
    mesh.skeleton = -1;
    mesh.skinWeights.clear();
    mesh.transform = glm::mat4(1.0f);
}

bool meshOfModel(const scene::SceneData& scene, const scene::Mesh& mesh, uint32_t resource) {
    if (mesh.skeleton >= 0)
        return size_t(mesh.skeleton) < scene.skeletons.size() && scene.skeletons[size_t(mesh.skeleton)].id == resource;
    return mesh.name.find("#section " + std::to_string(resource) + " ") != std::string::npos;
}

scene::SceneData loadObjectScene(const vrx::BigfileSet& archives, const std::string& name,
                                 std::vector<std::string>& warnings) {
    const std::string path = objectPath(name);
    scene::SceneData scene = scene::loadDrmScene(archives, path);
    if (scene.meshes.empty()) {
        warnings.push_back(path + ": no mesh decoded");
        return scene;
    }
    scene.meshes.resize(1);
    makeRigid(scene.meshes.front());
    return scene;
}

const scene::SceneData& loadSkinnedModel(std::map<std::string, scene::SceneData>& models,
                                         const vrx::BigfileSet& archives, const std::string& name,
                                         std::vector<std::string>& warnings) {
    if (auto it = models.find(name); it != models.end()) return it->second;
    const std::string path = objectPath(name);
    scene::SceneData scene;
    try {
        scene = scene::loadDrmScene(archives, path);
        uint32_t resource = 0;
        for (uint32_t id : modelIds(archives, path))
            if (id != 0) {
                resource = id;
                break;
            }
        keepMeshes(scene, [&](const scene::Mesh& mesh) {
            return mesh.skeleton >= 0 && size_t(mesh.skeleton) < scene.skeletons.size() &&
                   scene.skeletons[size_t(mesh.skeleton)].id == resource;
        });
        if (scene.meshes.empty()) warnings.push_back(path + ": no skinned model-0 mesh");
    } catch (const std::exception& error) {
        warnings.push_back(name + ": " + error.what());
    }
    assignUids(scene);
    return models.emplace(name, std::move(scene)).first->second;
}

const scene::SceneData& loadSectionModel(std::map<std::string, scene::SceneData>& models,
                                         const vrx::BigfileSet& archives, const std::string& name, int model,
                                         std::vector<std::string>& warnings) {
    const std::string key = "chunk:" + name + ":" + std::to_string(model);
    if (auto it = models.find(key); it != models.end()) return it->second;
    const std::string path = objectPath(name);
    scene::SceneData scene;
    try {
        scene = scene::loadDrmScene(archives, path);
        const std::vector<uint32_t> ids = modelIds(archives, path);
        const uint32_t resource = model >= 0 && size_t(model) < ids.size() ? ids[size_t(model)] : 0;
        keepMeshes(scene, [&](const scene::Mesh& mesh) { return meshOfModel(scene, mesh, resource); });
        if (scene.meshes.empty())
            warnings.push_back(path + ": no mesh for model " + std::to_string(model));
        else
            for (scene::Mesh& mesh : scene.meshes) makeRigid(mesh);
    } catch (const std::exception& error) {
        warnings.push_back(name + ": " + error.what());
    }
    assignUids(scene);
    return models.emplace(key, std::move(scene)).first->second;
}

} // namespace qz::app
