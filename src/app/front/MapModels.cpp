#include "app/front/MapModels.h"

#include "scene/DrmScene.h"
#include "scene/TextureDecode.h"
#include "scene/model/SceneData.h"

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <optional>

namespace qz::app {
namespace {

/// The texture slot of texture id `key` for this build: decoded on first
/// use, -1 for id 0 or when the scene has no 2D texture with a level of it.
int32_t textureSlot(const scene::SceneData& scene, uint32_t key, std::map<uint32_t, int32_t>& slots,
                    MapModel& model) {
    if (key == 0) return -1;
    if (const auto hit = slots.find(key); hit != slots.end()) return hit->second;
    int32_t slot = -1;
    for (const scene::Texture& t : scene.textures) {
        if (t.id != key || t.cube || t.levels.empty()) continue;
        const scene::TextureLevel& level = t.levels[0];
        MapModel::Texture decoded;
        decoded.rgba = scene::decodeRgba8(t.format, level.width, level.height, level.data.data(), level.data.size());
        decoded.width = decoded.rgba.empty() ? 0 : int32_t(level.width);
        decoded.height = decoded.rgba.empty() ? 0 : int32_t(level.height);
        slot = int32_t(model.textures.size());
        model.textures.push_back(std::move(decoded));
        break;
    }
    slots.emplace(key, slot);
    return slot;
}

/// Appends the triangles whose last index i runs first + 2, first + 5, ...
/// below `end`, and a draw of them when there are any.
void appendDraw(MapModel& model, const scene::Mesh& mesh, uint32_t base, size_t first, size_t end, int32_t slot) {
    const uint32_t start = uint32_t(model.indices.size());
    for (size_t i = first + 2; i < end; i += 3)
        for (size_t k = i - 2; k <= i; ++k) model.indices.push_back(base + mesh.indices[k]);
    const uint32_t count = uint32_t(model.indices.size()) - start;
    if (count > 0) model.draws.push_back({start, count, slot});
}

} // namespace

MapModel flattenModel(const scene::SceneData& scene) {
    MapModel model;
    std::map<uint32_t, int32_t> slots;
    for (const scene::Mesh& mesh : scene.meshes) {
        const uint32_t base = uint32_t(model.positions.size());
        for (const scene::Vertex& v : mesh.vertices) {
            const glm::vec3 p(mesh.transform * glm::vec4(v.position, 1.0f));
            model.positions.push_back(p);
            model.uvs.push_back(v.uv);
            model.boundsMin = glm::min(model.boundsMin, p);
            model.boundsMax = glm::max(model.boundsMax, p);
        }
        const size_t count = mesh.indices.size();
        if (mesh.subMeshes.empty()) {
            if (count >= 3) appendDraw(model, mesh, base, 0, count, -1);
            continue;
        }
        for (const scene::SubMesh& sub : mesh.subMeshes) {
            // A blending sub-mesh without an alpha reference is not drawn.
            if (sub.blendClass != 0 && sub.alphaTest == 0) continue;
            const int32_t slot = textureSlot(scene, sub.texture, slots, model);
            const size_t end = std::min(size_t(sub.firstIndex) + sub.indexCount, count);
            appendDraw(model, mesh, base, sub.firstIndex, end, slot);
        }
    }
    return model;
}

const MapModel* MapModels::get(const std::string& name) {
    if (const auto hit = cache_.find(name); hit != cache_.end()) return &hit->second;
    MapModel model = flattenModel(scene::loadDrmScene(archives_, "pc-w\\" + name + ".drm"));
    return &cache_.emplace(name, std::move(model)).first->second;
}

} // namespace qz::app
