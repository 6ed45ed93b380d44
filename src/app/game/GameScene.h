#pragma once

// The scene side of a run: what the frames draw besides the world's own
// state, built by the start-up (GameStart.cpp) and rebuilt by the frames.

#include "app/frame/SceneRefresh.h"
#include "app/tables/DummyTarget.h"
#include "game/scene/EffectsView.h"
#include "game/scene/Gear.h"
#include "scene/model/Light.h"

#include <memory>
#include <vector>

namespace qz::app {

/// The effects view, the render scene with its streamed-scene queue and
/// load warnings, the practice targets, the gear and the fixture lights.
struct GameScene {
    EffectsView effects;
    RenderSceneState state; ///< the render scene, the streamed scenes and the load warnings
    std::vector<std::unique_ptr<game::DummyTarget>> targets; ///< "--targets": the practice targets
    GearMeshes gear;                         ///< the gear meshes the player carries
    std::vector<scene::Light> fixtureLights; ///< the effects' lights at the first scene
};

} // namespace qz::app
