#include "viewer/ViewerFrame.h"

#include "render/options/GraphicsOptions.h"

namespace qz::viewer {
namespace {

/// Resolved weather values (0 off, 1 auto, 2 rain, 3 snow).
constexpr int32_t kResolvedRain = 2;
constexpr int32_t kResolvedSnow = 3;

void setWeather(int32_t weather, render::FrameOptions& o) {
    if (weather == kResolvedRain) {
        o.weather = 1;
        o.weatherAmount = 0.8f;
    } else if (weather == kResolvedSnow) {
        o.weather = 2;
        o.weatherAmount = 1.0f;
    }
}

} // namespace

render::FrameOptions viewerFrameOptions(const app::ResolvedGraphics& g, const ViewerToggles& toggles,
                                        int32_t waterDebug, int32_t frameIndex) {
    render::FrameOptions o;
    o.lighting = toggles.lighting;
    o.cullBackFaces = toggles.cullBackFaces;
    o.time = float(frameIndex) / 60.0f;
    render::applySceneGraphics(o, g);
    o.waterColor = g.waterColor >= 1 && g.waterColor <= 7 ? uint8_t(g.waterColor - 1) : 0;
    o.waterDebug = waterDebug;
    setWeather(g.weather, o);
    o.wind = {0.1f, 0.25f};
    return o;
}

} // namespace qz::viewer
