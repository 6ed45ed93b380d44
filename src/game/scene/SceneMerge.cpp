#include "game/scene/SceneMerge.h"

#include "game/scene/MeshTags.h"
#include "game/world/World.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace qz::app {

namespace {

template <typename Key, typename List, typename KeyOf>
std::unordered_map<Key, size_t> indexOf(const List& list, KeyOf keyOf, bool skipZero) {
    std::unordered_map<Key, size_t> index;
    index.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Key key = keyOf(list[i]);
        if (skipZero && key == 0) continue;
        index.emplace(key, i); // the first position of a key wins
    }
    return index;
}

bool sameTransform(const glm::mat4& a, const glm::mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!(a[c][r] == b[c][r])) return false;
    return true;
}

/// Takes element `key` out of the previous list when the index holds it.
template <typename Key, typename T>
bool takePrevious(std::unordered_map<Key, size_t>& index, std::vector<T>& previous, Key key, T& out) {
    auto it = index.find(key);
    if (it == index.end()) return false;
    out = std::move(previous[it->second]);
    index.erase(it);
    return true;
}

} // namespace

SceneMerge::SceneMerge(const game::World& world, scene::SceneData& previous, std::set<int32_t> excludedA,
                       std::set<int32_t> excludedB)
    : world_(world), previous_(previous), excludedA_(std::move(excludedA)), excludedB_(std::move(excludedB)) {
    previousMeshes_ = indexOf<uint64_t>(previous.meshes, [](const scene::Mesh& m) { return m.uid; }, true);
    previousTextures_ = indexOf<uint64_t>(previous.textures, [](const scene::Texture& t) { return t.uid; }, true);
    previousMaterials_ = indexOf<uint32_t>(previous.materials, [](const scene::Material& m) { return m.id; }, false);
    previousPrograms_ = indexOf<uint64_t>(previous.programs, [](const scene::ShaderProgram& p) { return p.key; }, false);
}

bool SceneMerge::keepsMesh(const std::string& name) const {
    const std::optional<IntroTag> tag = findIntroTag(name);
    if (!tag) return true;
    const int32_t n = tag->intro;
    if (excludedA_.contains(n) || excludedB_.contains(n)) return false;
    if (name.find(" @dormant ") == std::string::npos) return true;
    if (n > 0 && (n & 0x20000000) != 0) return world_.progress().born().contains(n);
    return world_.intros().awakened(n);
}

bool SceneMerge::appendTexture(const scene::Texture& texture, uint64_t uid) {
    if (!textureIds_.insert(texture.id).second) return false;
    scene::Texture element;
    if (!takePrevious(previousTextures_, previous_.textures, uid, element)) element = texture;
    element.uid = uid;
    result.textures.push_back(std::move(element));
    return true;
}

void SceneMerge::appendScene(const scene::SceneData& source, std::vector<size_t>* meshIndices,
                             const game::UnitData* unit, glm::vec2 offsetXY, float offsetZ) {
    const int32_t skeletonBase = int32_t(result.skeletons.size());
    result.skeletons.insert(result.skeletons.end(), source.skeletons.begin(), source.skeletons.end());

    for (const scene::Mesh& mesh : source.meshes) {
        if (!keepsMesh(mesh.name)) continue;
        glm::mat4 transform = mesh.transform;
        transform[3][0] += offsetXY.x;
        transform[3][1] += offsetXY.y;
        transform[3][2] += offsetZ;
        scene::Mesh element;
        bool moved = false;
        if (mesh.uid != 0) {
            auto it = previousMeshes_.find(mesh.uid);
            if (it != previousMeshes_.end() && sameTransform(previous_.meshes[it->second].transform, transform)) {
                element = std::move(previous_.meshes[it->second]);
                previousMeshes_.erase(it);
                moved = true;
            }
        }
        if (!moved) element = mesh;
        element.transform = transform;
        element.skeleton = mesh.skeleton < 0 ? -1 : mesh.skeleton + skeletonBase;
        if (meshIndices) meshIndices->push_back(result.meshes.size());
        result.meshes.push_back(std::move(element));
    }

    for (const scene::Texture& texture : source.textures) {
        if (!textureIds_.insert(texture.id).second) continue;
        scene::Texture element;
        if (texture.uid == 0 || !takePrevious(previousTextures_, previous_.textures, texture.uid, element))
            element = texture;
        result.textures.push_back(std::move(element));
    }
    for (const scene::Material& material : source.materials) {
        if (!materialIds_.insert(material.id).second) continue;
        scene::Material element;
        if (!takePrevious(previousMaterials_, previous_.materials, material.id, element)) element = material;
        result.materials.push_back(std::move(element));
    }
    for (const scene::ShaderProgram& program : source.programs) {
        if (!programKeys_.insert(program.key).second) continue;
        scene::ShaderProgram element;
        if (!takePrevious(previousPrograms_, previous_.programs, program.key, element)) element = program;
        result.programs.push_back(std::move(element));
    }

    const glm::vec3 offset(offsetXY, offsetZ);
    scene::Environment& environment = result.environment;
    if (!environment.present && source.environment.present) {
        environment = source.environment;
        environment.lights.clear();
        environment.probes.clear();
        environment.regions.clear();
        environment.sunOrigin += offset;
    }

    const uint32_t probeBase = uint32_t(environment.probes.size());
    const int32_t regionBase = int32_t(environment.regions.size());
    environment.regions.insert(environment.regions.end(), source.environment.regions.begin(),
                               source.environment.regions.end());
    for (const formats::IrradianceProbe& probe : source.environment.probes) {
        formats::IrradianceProbe copy = probe;
        copy.position += offset;
        for (uint32_t& neighbour : copy.neighbours) neighbour += probeBase;
        copy.region = int32_t(uint32_t(copy.region) + uint32_t(regionBase));
        environment.probes.push_back(std::move(copy));
    }

    const std::vector<scene::Light>& lights = source.environment.lights;
    for (size_t i = 0; i < lights.size(); ++i) {
        if (unit && !world_.lightSwitches().lightEnabled(unit->name, unsigned(i))) continue;
        scene::Light copy = lights[i];
        copy.position += offset;
        environment.lights.push_back(std::move(copy));
    }
}

} // namespace qz::app
