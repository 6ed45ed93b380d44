#include "app/frame/CinematicView.h"

#include "app/frame/FrameCamera.h"
#include "app/frame/SceneRefresh.h"
#include "game/scene/EffectsView.h"
#include "render/options/GraphicsOptions.h"
#include "settings/Options.h"

#include <utility>

namespace qz::app {
namespace {

constexpr float kCinematicFar = 200000.0f; ///< world units

} // namespace

CinematicLookInputs cinematicLook(EffectsView& effects, std::vector<std::string>& warnings) {
    CinematicLookInputs look;
    look.drawDistance = effects.lookOverride.drawDistance;
    if (effects.cameraUnderWater()) look.underwater = effects.look;
    look.effectsFrame = [&effects](const render::Camera& camera, float, render::FrameOptions& frame) {
        effects.cinematicFrame(camera, frame);
    };
    look.tieEffects = [&effects, &warnings](game::World& world) { effects.resolveWorldLook(world, warnings); };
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
