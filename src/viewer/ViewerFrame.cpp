#include "viewer/ViewerFrame.h"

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
    o.water = uint8_t(g.water);
    o.waterDetail = g.waterDetailHigh;
    o.oceanFft = g.oceanFft;
    o.waterColor = g.waterColor >= 1 && g.waterColor <= 7 ? uint8_t(g.waterColor - 1) : 0;
    o.waterDebug = waterDebug;
    o.atmosphere = uint8_t(g.atmosphere);
    o.lightShafts = g.lightShafts;
    setWeather(g.weather, o);
    o.wind = {0.1f, 0.25f};
    o.upscaler = g.fsr ? 1 : 0;
    o.fsrQuality = g.fsrQuality;
    o.sharpness = g.sharpness;
    o.frameGeneration = g.frameGeneration;
    return o;
}

} // namespace qz::viewer
