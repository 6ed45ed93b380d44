#include "scene/DrmScene.h"

#include "formats/anim/Chain.h"
#include "scene/Materials.h"
#include "scene/RenderResource.h"
#include "vrx/FormatError.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qz::scene {
namespace {

bool consumedBySceneLoader(uint8_t type) {
    return type == vrx::section::kTexture || type == vrx::section::kShaderLib || type == vrx::section::kMaterial ||
           type == vrx::section::kRenderResource;
}

/// Appends the meshes and chains of one loaded file, binding each skinned
/// mesh to the last chain of this file whose id is its render resource's.
void addFile(SceneData& scene, const DrmList::Entry& entry) {
    const size_t firstSkeleton = scene.skeletons.size();
    std::vector<Skeleton> chains = formats::loadChains(entry.drm(), scene.warnings);
    scene.skeletons.insert(scene.skeletons.end(), std::make_move_iterator(chains.begin()),
                           std::make_move_iterator(chains.end()));

    std::map<uint32_t, std::vector<Mesh>> resources = readRenderResources(entry.drm(), scene.warnings, entry.path, {});
    for (auto& [resourceId, meshes] : resources) {
        for (Mesh& mesh : meshes) {
            if (!mesh.skinWeights.empty())
                for (size_t s = firstSkeleton; s < scene.skeletons.size(); ++s)
                    if (scene.skeletons[s].id == resourceId) mesh.skeleton = int32_t(s);
            scene.meshes.push_back(std::move(mesh));
        }
    }
    reportIgnoredSections(scene, entry);
}

} // namespace

SceneData loadDrmScene(const vrx::BigfileSet& archives, std::string_view drmPath) {
    DrmList files;
    if (!files.load(archives, std::string(drmPath))) throw vrx::FormatError("not in bigfile: " + std::string(drmPath));
    return buildDrmScene(files);
}

SceneData buildDrmScene(const DrmList& files) {
    SceneData scene;
    for (const DrmList::Entry& entry : files) addFile(scene, entry);
    resolveMaterials(scene, files);
    resolveTextures(scene, files);
    return scene;
}

void reportIgnoredSections(SceneData& scene, const DrmList::Entry& entry) {
    std::map<uint8_t, unsigned> counts;
    for (const vrx::Drm::Section& section : entry.drm().sections)
        if (!consumedBySceneLoader(section.type)) ++counts[section.type];
    for (const auto& [type, count] : counts)
        scene.warnings.push_back(entry.path + ": " + std::to_string(count) + " " +
                                 std::string(vrx::sectionTypeName(type)) + " section(s) not used by the scene loader");
}

} // namespace qz::scene
