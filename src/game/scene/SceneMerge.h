#pragma once

#include "scene/model/SceneData.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace qz::game {
class World;
struct UnitData;
} // namespace qz::game

namespace qz::app {

/// The merge step of one world scene build: merges built scenes one at a
/// time into `result`, leaving out meshes of excluded, dormant or unborn
/// intros, placing geometry by the unit's offset, renumbering skeletons and
/// probe links, keeping every texture, material and shader program once
/// (the first in build order), dropping the lights the World reports off,
/// and moving unchanged elements out of the previous scene instead of
/// copying them.
///
/// The merge refers to `world` and `previous`, which must outlive it;
/// elements taken from `previous` leave moved-from husks there.
class SceneMerge {
public:
    SceneMerge(const game::World& world, scene::SceneData& previous, std::set<int32_t> excludedA,
               std::set<int32_t> excludedB);

    /// Merges `source`. `meshIndices`, when given, receives the result index
    /// of every mesh added; `unit` is the loaded unit the scene belongs to
    /// (null for a model: its lights are never switched off); the offset is
    /// the unit's placement.
    void appendScene(const scene::SceneData& source, std::vector<size_t>* meshIndices, const game::UnitData* unit,
                     glm::vec2 offsetXY, float offsetZ);

    /// Appends `texture` unless its id is already in the result, taking the
    /// previous scene's texture of uid `uid` when there is one; the element
    /// gets `uid`. False when the id was present.
    bool appendTexture(const scene::Texture& texture, uint64_t uid);

    /// Whether the merge keeps a mesh of this name (the intro filter).
    bool keepsMesh(const std::string& name) const;

    scene::SceneData result; ///< starts as a default scene

private:
    const game::World& world_;
    scene::SceneData& previous_;
    std::set<int32_t> excludedA_;
    std::set<int32_t> excludedB_;
    std::unordered_map<uint64_t, size_t> previousMeshes_;    ///< uid -> position
    std::unordered_map<uint64_t, size_t> previousTextures_;  ///< uid -> position
    std::unordered_map<uint32_t, size_t> previousMaterials_; ///< id -> position
    std::unordered_map<uint64_t, size_t> previousPrograms_;  ///< key -> position
    std::set<uint32_t> textureIds_;
    std::set<uint32_t> materialIds_;
    std::set<uint64_t> programKeys_;
};

} // namespace qz::app
