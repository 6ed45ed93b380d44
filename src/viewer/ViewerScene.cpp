#include "viewer/ViewerScene.h"

#include "scene/DrmScene.h"
#include "scene/UnitScene.h"
#include "viewer/PlaceholderScene.h"
#include "vrx/BigfileSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace qz::viewer {
namespace {

/// The placeholder scene in place of `drm`, with the reason as its warning.
scene::SceneData failedScene(const std::string& drm, const std::string& reason, std::string& description) {
    scene::SceneData scene = buildPlaceholderScene();
    scene.warnings.push_back("loading " + drm + " failed: " + reason);
    description = std::string(kPlaceholderPrefix) + " (loading " + drm + " failed)";
    return scene;
}

/// The DRM's scene with the dormant and alternative-model meshes dropped.
scene::SceneData buildScene(const ViewerOptions& options) {
    const vrx::BigfileSet archives(options.gameDir, 1);
    scene::SceneData scene = options.level ? scene::buildUnitScene(archives, options.drm)
                                           : scene::loadDrmScene(archives, options.drm);
    std::erase_if(scene.meshes, isDormantOrModelPart);
    return scene;
}

/// The quad's width and height for a texture: 256 on the longer side.
void gallerySize(const scene::Texture& texture, float& w, float& h) {
    w = h = 256.0f;
    if (texture.levels.empty() || texture.levels[0].width == 0 || texture.levels[0].height == 0) return;
    const float q = float(texture.levels[0].width) / float(texture.levels[0].height);
    if (q >= 1.0f) h = 256.0f / q;
    else w = 256.0f * q;
}

} // namespace

bool isDormantOrModelPart(const scene::Mesh& mesh) {
    return mesh.name.find(" @dormant ") != std::string::npos || mesh.name.find(" @model ") != std::string::npos;
}

std::vector<scene::Mesh> textureGalleryMeshes(const std::vector<scene::Texture>& textures) {
    const size_t cols = std::max<size_t>(1, size_t(std::ceil(std::sqrt(double(textures.size())))));
    std::vector<scene::Mesh> meshes;
    meshes.reserve(textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        float w = 0.0f, h = 0.0f;
        gallerySize(textures[i], w, h);
        const float x = float(i % cols) * 300.0f, z = -float(i / cols) * 300.0f;
        scene::Mesh quad;
        appendQuad(quad, {glm::vec3(x - w / 2, 0, z + h / 2), glm::vec3(x + w / 2, 0, z + h / 2),
                          glm::vec3(x + w / 2, 0, z - h / 2), glm::vec3(x - w / 2, 0, z - h / 2)},
                   glm::vec3(0, -1, 0), true, 1.0f);
        quad.subMeshes.push_back({.firstIndex = 0, .indexCount = 6, .texture = textures[i].id});
        quad.name = "placeholder:texture-gallery-quad for " + textures[i].name;
        meshes.push_back(std::move(quad));
    }
    return meshes;
}

scene::SceneData loadViewerScene(const ViewerOptions& options, std::string& description) {
    if (options.drm.empty()) {
        description = std::string(kPlaceholderPrefix) + " (no --drm given; synthetic checker cubes, no game data)";
        return buildPlaceholderScene();
    }
    if (options.gameDir.empty()) return failedScene(options.drm, "--drm needs --game-dir", description);
    try {
        scene::SceneData scene = buildScene(options);
        if (scene.meshes.empty() && scene.textures.empty()) {
            for (const std::string& w : scene.warnings) std::fprintf(stderr, "qz-viewer: warning: %s\n", w.c_str());
            return failedScene(options.drm, "no meshes or textures decoded", description);
        }
        if (scene.meshes.empty()) {
            scene.meshes = textureGalleryMeshes(scene.textures);
            scene.flag = true;
            description = "REAL TEXTURES from " + options.drm + " on PLACEHOLDER quads (no meshes decoded)";
            return scene;
        }
        description = options.drm + " (original game assets)";
        return scene;
    } catch (const std::exception& e) {
        return failedScene(options.drm, e.what(), description);
    }
}

} // namespace qz::viewer
