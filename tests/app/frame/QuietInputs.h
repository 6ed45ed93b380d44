#pragma once

// The frame's input records with nothing from the rest of the game: every
// member the game loop must give is given as none (no hook, no list, no
// gear, zero times, no flags), so a test names only what it exercises.

#include "app/frame/FrameDraw.h"
#include "app/frame/SceneRefresh.h"

#include <optional>
#include <span>

namespace qz::app::fixtures {

/// No weapon mounts, fades, owners to stop or grenades.
inline PoseInputs quietPose() {
    return {.weaponMount = nullptr, .fading = nullptr, .removeOwner = nullptr, .grenadePositions = nullptr};
}

/// No outfit check, outfit bank or unit effects.
inline RefreshHooks quietRefresh() {
    return {.loadOutfit = nullptr, .loadOutfitBank = nullptr, .loadUnitEffects = nullptr};
}

/// A frame of no ticks, in game, with no self-test, audio, gear, targets,
/// debug sources, overlay, window or end-of-run hooks.
inline FrameInputs quietFrame(game::World& world, render::Renderer& renderer, RenderSceneState& scene,
                              const Options& options, FrameState& state, EffectsView& effects,
                              const vrx::BigfileSet& archives) {
    return {.world = world,
            .renderer = renderer,
            .scene = scene,
            .options = options,
            .state = state,
            .effects = effects,
            .archives = archives,
            .gear = nullptr,
            .accumulator = 0.0,
            .ticksThisFrame = 0,
            .nowNs = 0,
            .frameSeconds = 0.0f,
            .inFrontEnd = false,
            .menuBlocksRumble = false,
            .selfTestRunning = false,
            .selfTestDone = false,
            .stepShotDue = false,
            .shotSubject = std::nullopt,
            .audioRunning = false,
            .rendererReplaced = false,
            .targets = std::span<const game::DummyTarget* const>{},
            .unitWeather = nullptr,
            .triggerLines = std::span<const render::LineSegment>{},
            .enemyViews = nullptr,
            .objectFades = nullptr,
            .rebuildCollisionLines = nullptr,
            .overlay = nullptr,
            .refresh = quietRefresh(),
            .pose = quietPose(),
            .windowPixels = nullptr,
            .rumble = nullptr,
            .setListener = nullptr,
            .stepShot = nullptr,
            .subjectCovered = nullptr,
            .grappleDrawn = nullptr,
            .endRun = nullptr};
}

} // namespace qz::app::fixtures
