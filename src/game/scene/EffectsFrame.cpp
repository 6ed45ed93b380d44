// The effects view's frame hand-over: effect sprites and the screen filter.

#include "game/scene/EffectsView.h"

#include "render/camera/BillboardBasis.h"
#include "render/camera/Camera.h"

namespace qz::app {

void EffectsView::frame(const render::Camera& camera, float aspect, glm::vec3 focus,
                        const std::function<bool(glm::vec3)>& visible, render::FrameOptions& options) {
    runtime_.buildSprites(camera, spriteVertices_, spriteBatches_);
    if (drawPrecipitation_ && precipitation_.params) {
        render::BillboardBasis basis;
        render::billboardBasis(basis, camera, aspect);
        buildPrecipitationQuads(precipitation_, *precipitation_.params, basis, spriteVertices_, spriteBatches_);
    }
    options.particleVertices = spriteVertices_;
    options.particleBatches = spriteBatches_;
    const glm::mat4 viewProjection = camera.projection(aspect) * camera.view();
    runningFilters_ = fx::FilterAccumulator{};
    runtime_.composeScreenFilter(camera.position, focus, screenFilter_, &viewProjection, visible, extraFilters_,
                                 &runningFilters_);
    options.screenFilter = screenFilter_.active() ? &screenFilter_ : nullptr;
    // The shade again, with the running filters' share.
    if (!lookValid_) return;
    fx::FilterAccumulator all = lookFilters_;
    all.add(runningFilters_);
    shade_ = all.apply(fogBase_.data());
    options.shade = &shade_;
    if (wasUnderWater_) {
        look.fogColour = shade_.colour;
        look.fogStart = shade_.fogStart;
        look.fogEnd = shade_.fogEnd;
    }
}

void EffectsView::cinematicFrame(const render::Camera& camera, render::FrameOptions& options) {
    runtime_.buildSprites(camera, spriteVertices_, spriteBatches_);
    options.particleVertices = spriteVertices_;
    options.particleBatches = spriteBatches_;
    // The cinematic's depth of field was composed with the running filters.
    if (options.screenFilter) return;
    runtime_.composeScreenFilter(camera.position, camera.position, screenFilter_, nullptr, {}, {}, nullptr);
    options.screenFilter = screenFilter_.active() ? &screenFilter_ : nullptr;
}

} // namespace qz::app
