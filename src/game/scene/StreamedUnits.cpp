#include "game/scene/StreamedUnits.h"

#include "game/scene/Uids.h"
#include "game/world/unit/LoadUnit.h"
#include "render/Renderer.h"
#include "render/translated/ShaderTranslate.h"
#include "scene/UnitScene.h"
#include "vrx/BigfileSet.h"

#include <utility>

namespace qz::app {

game::UnitData loadStreamedUnit(const StreamedUnitSteps& steps, const std::atomic<int>& spirvWarmMode,
                                const std::shared_ptr<StreamedScene::Decoded>& decoded, const std::string& unit) {
    game::UnitData data = steps.loadUnit(unit);
    scene::SceneData built = steps.buildUnitScene("pc-w\\" + unit + ".drm", data);
    assignUids(built);
    data.scene = std::make_shared<const scene::SceneData>(std::move(built));
    const int mode = spirvWarmMode.load();
    if (mode != kWarmNone) steps.warmSpirv(*data.scene, mode == kWarmVulkanRayQuery);
    {
        std::lock_guard lock(decoded->mutex);
        decoded->scenes.push_back(data.scene);
    }
    return data;
}

game::UnitData loadStreamedUnit(const vrx::BigfileSet& archives, const std::atomic<int>& spirvWarmMode,
                                const std::shared_ptr<StreamedScene::Decoded>& decoded, const std::string& unit) {
    StreamedUnitSteps steps{
        [&](const std::string& name) { return game::loadUnit(archives, name); },
        [&](const std::string& path, const game::UnitData& loaded) {
            return scene::buildUnitScene(archives, path, loaded.drm, loaded.level, loaded.objectNames,
                                         {loaded.births, loaded.birthWarnings});
        },
        [](const scene::SceneData& scene, bool rayQueries) { render::original::warmSpirv(scene, rayQueries); },
    };
    return loadStreamedUnit(steps, spirvWarmMode, decoded, unit);
}

void StreamedScene::sync(render::Renderer& renderer) {
    std::vector<std::shared_ptr<const scene::SceneData>> scenes;
    {
        std::lock_guard lock(decoded->mutex);
        scenes.swap(decoded->scenes);
    }
    for (const auto& [name, scene] : unitScenes) scenes.push_back(scene);

    for (auto it = registered.begin(); it != registered.end();) {
        if (it->second.scene.expired()) {
            renderer.releaseSource(it->second.key);
            it = registered.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::shared_ptr<const scene::SceneData>& scene : scenes) {
        if (!scene || registered.contains(scene.get())) continue;
        registered.emplace(scene.get(), RegisteredScene{scene, nextSourceKey});
        renderer.retainSource(nextSourceKey, scene);
        ++nextSourceKey;
    }
}

} // namespace qz::app
