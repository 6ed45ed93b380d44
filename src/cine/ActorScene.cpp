#include "cine/ActorScene.h"

#include "formats/ObjectBase.h"
#include "scene/DrmScene.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <algorithm>

namespace qz::app {
namespace {

constexpr uint32_t kNotDrawn = 0x40000000u;

/// The skeleton mesh `mesh` is bound to, or null.
const scene::Skeleton* skeletonOf(const scene::SceneData& scene, const scene::Mesh& mesh) {
    if (mesh.skeleton < 0 || size_t(mesh.skeleton) >= scene.skeletons.size()) return nullptr;
    return &scene.skeletons[size_t(mesh.skeleton)];
}

bool someMeshUsesModel(const scene::SceneData& scene, uint32_t modelId) {
    return std::any_of(scene.meshes.begin(), scene.meshes.end(), [&](const scene::Mesh& m) {
        const scene::Skeleton* s = skeletonOf(scene, m);
        return s && s->id == modelId;
    });
}

uint32_t chooseModel(const scene::SceneData& scene, uint32_t modelId, unsigned boneCount) {
    const auto first = std::find_if(scene.meshes.begin(), scene.meshes.end(), [&](const scene::Mesh& m) {
        const scene::Skeleton* s = skeletonOf(scene, m);
        return s && s->id == modelId;
    });
    if (first == scene.meshes.end() || skeletonOf(scene, *first)->bones.size() >= boneCount) return modelId;
    for (const scene::Skeleton& s : scene.skeletons)
        if (s.bones.size() == boneCount && someMeshUsesModel(scene, s.id)) return s.id;
    return modelId;
}

} // namespace

void keepActorModel(scene::SceneData& scene, uint32_t modelId, unsigned boneCount) {
    const uint32_t chosen = chooseModel(scene, modelId, boneCount);
    const bool withModel = someMeshUsesModel(scene, chosen);
    std::erase_if(scene.meshes, [&](const scene::Mesh& m) {
        const scene::Skeleton* s = skeletonOf(scene, m);
        return withModel ? !(s && s->id == chosen) : s != nullptr;
    });
}

scene::SceneData loadCinematicActorScene(const vrx::BigfileSet& archives, const std::string& objectName,
                                         unsigned boneCount) {
    const std::string path = "pc-w\\" + objectName + ".drm";
    scene::SceneData scene = scene::loadDrmScene(archives, path);
    uint32_t modelId = 0;
    if (std::optional<std::vector<uint8_t>> bytes = archives.read(path)) {
        const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
        if (formats::objectBaseFlags(drm) & kNotDrawn) {
            scene.meshes.clear();
            return scene;
        }
        for (uint32_t id : formats::objectModelIds(drm))
            if (id != 0) {
                modelId = id;
                break;
            }
    }
    keepActorModel(scene, modelId, boneCount);
    return scene;
}

} // namespace qz::app
