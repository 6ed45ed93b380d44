#pragma once

#include "game/scene/SceneState.h"
#include "game/world/unit/UnitData.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace qz::vrx {
class BigfileSet;
}

namespace qz::app {

/// SPIR-V warm-up modes of the unit loader: none (OpenGL), Vulkan, Vulkan
/// with the ray-query pixel variant.
inline constexpr int kWarmNone = 0;
inline constexpr int kWarmVulkan = 1;
inline constexpr int kWarmVulkanRayQuery = 2;

/// The unit loader the game installs in the unit streamer (runs on the
/// streamer thread): loads the unit's game data, builds its render scene
/// from the unit file "pc-w\<unit>.drm" the game data's load parsed (the
/// unit's `drm`, `level`, `objectNames` and `births`: the file, its level
/// record, the object list and the births are read and parsed once), gives
/// the scene its
/// uids, shares it read-only in the unit's `scene`, warms its translated
/// shaders when `spirvWarmMode` asks, and posts it to `decoded`. Errors of
/// loading or building leave it and nothing is posted.
game::UnitData loadStreamedUnit(const vrx::BigfileSet& archives, const std::atomic<int>& spirvWarmMode,
                                const std::shared_ptr<StreamedScene::Decoded>& decoded, const std::string& unit);

/// The steps loadStreamedUnit runs, as callables so tests replace the game
/// data and the shader work.
struct StreamedUnitSteps {
    std::function<game::UnitData(const std::string& unit)> loadUnit;
    /// Builds the scene of `unitPath` over what the game data's load read:
    /// the unit's `drm`, `level`, `objectNames`, `births` and `birthWarnings`.
    std::function<scene::SceneData(const std::string& unitPath, const game::UnitData& unit)> buildUnitScene;
    std::function<void(const scene::SceneData& scene, bool rayQueries)> warmSpirv;
};
game::UnitData loadStreamedUnit(const StreamedUnitSteps& steps, const std::atomic<int>& spirvWarmMode,
                                const std::shared_ptr<StreamedScene::Decoded>& decoded, const std::string& unit);

} // namespace qz::app
