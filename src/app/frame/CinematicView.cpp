#include "app/frame/CinematicView.h"

#include "app/frame/FrameCamera.h"
#include "app/frame/SceneRefresh.h"
#include "game/scene/EffectsView.h"
#include "game/world/World.h"
#include "render/options/GraphicsOptions.h"
#include "settings/Options.h"

#include <utility>

namespace qz::app {
namespace {

constexpr float kCinematicFar = 200000.0f; ///< world units

// The current unit's shade: its resolved fog, above or under water as the
// last frame's camera was, and the filter that water state names.
void lookShade(EffectsView& effects, const game::World& world, std::vector<std::string>& warnings,
               CinematicLookInputs& look) {
    if (!effects.resolveWorldLook(world, warnings)) return;
    const scene::Environment& env = effects.lookOverride.environment;
    const bool under = effects.cameraUnderWater();
    look.hasLook = true;
    look.lookBase = under ? std::array<float, 5>{env.waterFogColor.r, env.waterFogColor.g, env.waterFogColor.b,
                                                 env.waterFogNear, env.waterFogFar}
                          : std::array<float, 5>{env.fogColor.r, env.fogColor.g, env.fogColor.b, env.fogNear,
                                                 env.fogFar};
    try {
        const EffectsView::UnitLook* unit = effects.unitLook(world.units().currentUnit());
        look.lookFilter = under ? unit->underWaterFilter : unit->baseFilter;
    } catch (const std::exception&) {
        // resolveWorldLook reported the unit's look; no filter
    }
}

} // namespace

CinematicLookInputs cinematicLook(EffectsView& effects, const game::World& world, std::vector<std::string>& warnings) {
    CinematicLookInputs look;
    look.drawDistance = effects.lookOverride.drawDistance;
    if (effects.cameraUnderWater()) look.underwater = effects.look;
    look.effectsFrame = [&effects](const render::Camera& camera, float, render::FrameOptions& frame) {
        effects.cinematicFrame(camera, frame);
    };
    look.tieEffects = [&effects, &warnings](game::World& w) { effects.resolveWorldLook(w, warnings); };
    lookShade(effects, world, warnings, look);
    return look;
}

float cinematicFarPlane(bool originalPreset, float drawDistance) {
    return originalPreset && drawDistance > 0.0f ? drawDistance : kCinematicFar;
}

CinematicView makeCinematicView(const vrx::BigfileSet& archives, game::World& world, RenderSceneState& scene,
                                EffectsView& effects, const Options& options, CinematicLookInputs look) {
    const ResolvedGraphics& graphics = options.resolvedGraphics;
    CinematicView view;
    view.archives = &archives;
    view.world = &world;
    view.scene = &scene.scene;
    view.playerMeshes = &scene.playerMeshes;
    view.weaponMeshes = scene.streamed.weaponMeshes;
    view.grenadeMeshes = scene.streamed.grenadeMeshes;
    view.effects = &effects;
    render::applySharedGraphics(view.frame, graphics);
    view.overlay = !options.noOverlay;
    view.renderHz = options.renderHz;
    view.zFar = cinematicFarPlane(options.graphics.preset == "original", look.drawDistance);
    view.look = std::move(look.underwater);
    view.depthOfField = graphics.cineDof && graphics.effects;
    view.hasLook = look.hasLook;
    view.lookFilter = std::move(look.lookFilter);
    view.lookBase = look.lookBase;
    view.unitMeshes = scene.streamed.unitMeshRanges;
    view.unitHandles.resize(view.unitMeshes.size());
    for (size_t i = 0; i < view.unitHandles.size(); ++i) view.unitHandles[i] = i;
    if (graphics.effects) {
        view.frameCallback = [fill = std::move(look.effectsFrame)](const render::Camera& camera, float seconds,
                                                                   render::FrameOptions& frame) {
            if (fill) fill(camera, seconds, frame);
        };
        if (look.tieEffects) look.tieEffects(world);
    }
    return view;
}

} // namespace qz::app
