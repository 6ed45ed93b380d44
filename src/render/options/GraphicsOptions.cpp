#include "render/options/GraphicsOptions.h"

namespace qz::render {

void applySharedGraphics(FrameOptions& o, const app::ResolvedGraphics& g) {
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

void applySceneGraphics(FrameOptions& o, const app::ResolvedGraphics& g) {
    applySharedGraphics(o, g);
    o.water = uint8_t(g.water);
    o.waterDetail = g.waterDetailHigh;
    o.oceanFft = g.oceanFft;
    o.atmosphere = uint8_t(g.atmosphere);
    o.lightShafts = g.lightShafts;
    o.upscaler = g.fsr ? 1 : 0;
    o.fsrQuality = g.fsrQuality;
    o.sharpness = g.sharpness;
    o.frameGeneration = g.frameGeneration;
}

} // namespace qz::render
