#include "app/frame/CinematicView.h"

#include "app/frame/SceneRefresh.h"
#include "settings/Options.h"

#include <utility>

namespace qz::app {

namespace {

constexpr float kCinematicFar = 200000.0f;

/// The graphics fields a cinematic shares with the game's frames; every
/// other field keeps its default.
void copyCinematicGraphics(render::FrameOptions& o, const ResolvedGraphics& g) {
    o.msaa = g.msaaSamples;
    o.sunShadows = g.shadows;
    o.originalShadows = g.originalShadows;
    o.fxaa = g.fxaa;
    o.hdr = g.hdr;
    o.originalShaders = g.originalShaders;
    o.rtMode = uint8_t(g.rtMode);
    o.raysPerPixel = g.rtQuality;
    o.rtLights = g.rtLights;
    o.rtReflections = g.rtReflections;
    o.rtAo = g.rtAo;
    o.rtGi = g.rtGi;
    o.brightness = g.brightness;
    o.tonemap = uint8_t(g.tonemap);
}

} // namespace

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
    copyCinematicGraphics(view.frame, graphics);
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
