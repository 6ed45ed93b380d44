#include "game/scene/WorldScene.h"

#include "game/scene/EffectsView.h"
#include "game/scene/ModelScenes.h"
#include "game/scene/SceneMerge.h"
#include "game/scene/Uids.h"
#include "game/world/World.h"
#include "scene/UnitScene.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace qz::app {

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;

/// Steps 1 and 2: the unit scene cache follows the loaded units.
void updateUnitScenes(StreamedScene& state, const vrx::BigfileSet& archives, const game::World& world,
                      std::vector<std::string>& warnings) {
    std::set<std::string> loaded;
    for (const game::LoadedUnit& unit : world.units().loaded()) loaded.insert(unit.name);
    std::erase_if(state.unitScenes, [&](const auto& entry) { return !loaded.contains(entry.first); });
    for (const game::LoadedUnit& unit : world.units().loaded()) {
        if (state.unitScenes.contains(unit.name)) continue;
        std::shared_ptr<const scene::SceneData> scene = unit.scene;
        if (!scene) {
            const std::string path = "pc-w\\" + unit.name + ".drm";
            scene::SceneData built = scene::buildUnitScene(archives, path, unit.drm, unit.level, unit.objectNames,
                                                           {unit.births, unit.birthWarnings});
            assignUids(built);
            scene = std::make_shared<const scene::SceneData>(std::move(built));
        }
        warnings.insert(warnings.end(), scene->warnings.begin(), scene->warnings.end());
        state.unitScenes.emplace(unit.name, std::move(scene));
    }
}

/// Step 8's filter: drops the outfit's sub-meshes of hidden groups and the
/// meshes left without any, from `first` on.
void filterOutfit(scene::SceneData& result, size_t first, int32_t appearance, std::vector<size_t>& playerMeshes) {
    std::vector<scene::Mesh> kept;
    for (size_t i = first; i < result.meshes.size(); ++i) {
        scene::Mesh& mesh = result.meshes[i];
        const bool hadSubMeshes = !mesh.subMeshes.empty();
        std::erase_if(mesh.subMeshes, [&](const scene::SubMesh& sub) {
            return sub.groupByte != 0 && ((uint32_t(appearance) >> ((sub.groupByte - 1u) % 32u)) & 1u) != 0;
        });
        if (hadSubMeshes && mesh.subMeshes.empty()) continue;
        kept.push_back(std::move(mesh));
    }
    result.meshes.resize(first);
    for (scene::Mesh& mesh : kept) {
        playerMeshes.push_back(result.meshes.size());
        result.meshes.push_back(std::move(mesh));
    }
}

/// Step 9 for one enemy: its body, gun and section parts.
struct EnemyModels {
    const vrx::BigfileSet& archives;
    EnemyMeshes& enemies;
    std::vector<std::string>& warnings;
    SceneMerge& merge;

    void addEnemy(const game::ai::Enemy& enemy) {
        std::vector<size_t>& body = enemies.bodyMeshes.emplace_back();
        enemies.gunMeshes.push_back(-1);
        enemies.sectionMeshes.emplace_back();
        const game::ai::EnemyType* type = enemy.type.get();
        if (!type) return;
        const scene::SceneData& model = loadSkinnedModel(enemies.models, archives, type->name, warnings);
        merge.appendScene(model, &body, nullptr, glm::vec2(0.0f), 0.0f);

        if (type->muzzleBone >= 0 && !type->weaponObjectName.empty()) {
            const std::string key = "gun:" + type->weaponObjectName;
            auto it = enemies.models.find(key);
            if (it == enemies.models.end())
                it = enemies.models.emplace(key, loadObjectScene(archives, type->weaponObjectName, warnings)).first;
            std::vector<size_t> gun;
            merge.appendScene(it->second, &gun, nullptr, glm::vec2(0.0f), 0.0f);
            if (!gun.empty()) enemies.gunMeshes.back() = int64_t(gun.front());
        }

        if (!type->hasPieces) return;
        for (size_t k = 0; k < type->chunkSet.pieces.size(); ++k) {
            const scene::SceneData& part = loadSectionModel(enemies.models, archives, type->chunkSet.objectName,
                                                            int32_t(type->chunkSet.pieces[k].model), warnings);
            std::vector<size_t> added;
            merge.appendScene(part, &added, nullptr, glm::vec2(0.0f), 0.0f);
            for (size_t j = 0; j < added.size() && j < part.meshes.size(); ++j) {
                // The parts are stored a thousand times too large. Scaled
                // from the cached source, so a mesh taken again from the
                // previous scene is not scaled twice.
                scene::Mesh& mesh = merge.result.meshes[added[j]];
                const scene::Mesh& source = part.meshes[j];
                for (size_t v = 0; v < mesh.vertices.size() && v < source.vertices.size(); ++v)
                    mesh.vertices[v].position = source.vertices[v].position * 0.001f;
                enemies.sectionMeshes.back().push_back({k, added[j], &source});
            }
        }
    }
};

} // namespace

uint64_t bornHash(const std::set<int>& born) {
    uint64_t h = born.size();
    for (int entry : born) h = h * kFnvPrime + uint64_t(uint32_t(entry));
    return h;
}

scene::SceneData buildWorldScene(StreamedScene& state, const vrx::BigfileSet& archives, const game::World& world,
                                 std::vector<size_t>& playerMeshes, EnemyMeshes& enemies,
                                 std::vector<std::string>& warnings, scene::SceneData& previous,
                                 const scene::Texture* effectTextures, size_t effectTextureCount) {
    try {
        updateUnitScenes(state, archives, world, warnings);
        assignUids(state.weapons);
        assignUids(state.grenade);
        assignUids(state.grappleHook);

        std::set<int32_t> enemyUids;
        for (const std::unique_ptr<game::ai::Enemy>& enemy : world.enemies().enemies)
            if (enemy->placementUid == 0) enemyUids.insert(enemy->uid);
        std::set<int32_t> objectUids;
        objectUids.insert(world.portables().stowed().begin(), world.portables().stowed().end());
        for (const auto& [uid, bike] : world.bikes().table()) objectUids.insert(uid);

        SceneMerge merge(world, previous, std::move(enemyUids), std::move(objectUids));

        state.unitMeshRanges.clear();
        for (const game::LoadedUnit& unit : world.units().loaded()) {
            const size_t before = merge.result.meshes.size();
            merge.appendScene(*state.unitScenes.at(unit.name), nullptr, &unit, glm::vec2(unit.offset), unit.offset.z);
            state.unitMeshRanges.push_back({int32_t(before), int32_t(merge.result.meshes.size() - before)});
        }

        state.appearance = world.appearance().appearanceFlags(world.player().current.waterIndex);
        playerMeshes.clear();
        const size_t outfitFirst = merge.result.meshes.size();
        merge.appendScene(state.outfit, nullptr, nullptr, glm::vec2(0.0f), 0.0f);
        filterOutfit(merge.result, outfitFirst, state.appearance, playerMeshes);

        enemies.bodyMeshes.clear();
        enemies.gunMeshes.clear();
        enemies.sectionMeshes.clear();
        EnemyModels models{archives, enemies, warnings, merge};
        for (const std::unique_ptr<game::ai::Enemy>& enemy : world.enemies().enemies) models.addEnemy(*enemy);

        state.bikes.clear();
        for (const auto& [uid, bike] : world.bikes().table()) {
            if (!world.bikes().bikeTransform(uid, 1.0, world.bikeView())) continue;
            BikeMeshes& entry = state.bikes.emplace_back(BikeMeshes{uid, {}});
            const scene::SceneData& model = loadSkinnedModel(enemies.models, archives, "motorcycle", warnings);
            merge.appendScene(model, &entry.meshes, nullptr, glm::vec2(0.0f), 0.0f);
        }

        state.weaponMeshes.clear();
        merge.appendScene(state.weapons, &state.weaponMeshes, nullptr, glm::vec2(0.0f), 0.0f);
        state.grenadeMeshes.clear();
        merge.appendScene(state.grenade, &state.grenadeMeshes, nullptr, glm::vec2(0.0f), 0.0f);
        state.grappleHookMeshes.clear();
        merge.appendScene(state.grappleHook, &state.grappleHookMeshes, nullptr, glm::vec2(0.0f), 0.0f);

        // The breakables' pieces: each the model its piece names, in model
        // space, posed where its body is once the object breaks.
        state.breakablePieces.clear();
        for (const auto& [uid, instance] : world.breakables().instances())
            for (size_t i = 0; i < instance.data->pieces.size(); ++i) {
                PieceMeshes& entry = state.breakablePieces.emplace_back(PieceMeshes{uid, i, {}});
                const scene::SceneData& model = loadSectionModel(enemies.models, archives, instance.object,
                                                                 instance.data->pieces[i].model, warnings);
                merge.appendScene(model, &entry.meshes, nullptr, glm::vec2(0.0f), 0.0f);
            }

        for (size_t i = 0; i < effectTextureCount; ++i)
            merge.appendTexture(effectTextures[i], effectTextureUid(effectTextures[i].id));

        scene::Environment& environment = merge.result.environment;
        if (environment.present) {
            // The frame's lights are copied over the first lights of the
            // scene: the gear's, then the effects' passing lights, whose
            // slots stand here parked so that no unit light is overwritten.
            std::vector<scene::Light> front = state.gearLights;
            front.insert(front.end(), EffectsView::kSpareLights, EffectsView::defaultLight());
            environment.lights.insert(environment.lights.begin(), front.begin(), front.end());
            environment.lights.insert(environment.lights.end(), state.effectLights.begin(), state.effectLights.end());
        }

        state.worldStamps = {uint64_t(world.units().generation()), world.enemies().generation,
                             world.lightSwitches().lightRevision(), world.portables().portableChanges()};
        state.bornHash = bornHash(world.progress().born());
        return std::move(merge.result);
    } catch (...) {
        // Elements already taken left empty husks that keep their uids; a
        // later build must not take those, so nothing of `previous` stays.
        previous.meshes.clear();
        previous.textures.clear();
        previous.materials.clear();
        previous.programs.clear();
        throw;
    }
}

} // namespace qz::app
