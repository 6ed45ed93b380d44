#include "tools/asset/ModelScene.h"

#include "scene/DrmList.h"
#include "scene/DrmScene.h"
#include "scene/UnitScene.h"
#include "vrx/FormatError.h"

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include <iterator>

namespace qz::tools::asset {
namespace {

/// The named DRM and its dependency DRMs, loaded in list order; the
/// warnings of dependencies that did not load go to `warnings`.
scene::DrmList loadWithDependencies(const vrx::BigfileSet& archives, const std::string& path,
                                    std::vector<std::string>& warnings) {
    scene::DrmList files;
    const vrx::Drm* drm = files.load(archives, path);
    if (!drm) throw vrx::FormatError("not in bigfile: " + path);
    for (const std::string& name : drm->dependencies) {
        const std::string dependency = "pc-w\\" + name + ".drm";
        try {
            if (!files.load(archives, dependency)) warnings.push_back("dependency not in bigfile: " + dependency);
        } catch (const vrx::FormatError& e) {
            warnings.push_back(dependency + ": " + e.what());
        }
    }
    return files;
}

} // namespace

scene::SceneData loadModelScene(bool level, const vrx::BigfileSet& archives,
                                const std::vector<std::string>& positional, bool deps) {
    const std::string& path = positional.at(2);
    scene::SceneData scene;
    if (level) {
        scene = scene::buildUnitScene(archives, path);
    } else if (deps) {
        std::vector<std::string> warnings;
        const scene::DrmList files = loadWithDependencies(archives, path, warnings);
        scene = scene::buildDrmScene(files);
        scene.warnings.insert(scene.warnings.begin(), std::make_move_iterator(warnings.begin()),
                              std::make_move_iterator(warnings.end()));
    } else {
        scene = scene::loadDrmScene(archives, path);
    }
    bakeTransforms(scene);
    return scene;
}

void bakeTransforms(scene::SceneData& scene) {
    for (scene::Mesh& mesh : scene.meshes) {
        const glm::mat4& m = mesh.transform;
        const glm::mat3 linear(m);
        for (scene::Vertex& vertex : mesh.vertices) {
            vertex.position = glm::vec3(m * glm::vec4(vertex.position, 1.0f));
            const glm::vec3 normal = linear * vertex.normal;
            const float length = glm::length(normal);
            vertex.normal = length > 0.0f ? normal / length : normal;
        }
    }
}

} // namespace qz::tools::asset
