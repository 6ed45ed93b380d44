#include "app/settings/GraphicsChoices.h"

#include "render/Renderer.h"
#include "sdl/SdlWindow.h"
#include "settings/NameTables.h"
#include "settings/ResolveGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace qz::app {
namespace {

template <size_t N>
std::string wordAt(const std::array<std::string_view, N>& table, int32_t index) {
    return std::string(table[size_t(std::clamp<int32_t>(index, 0, int32_t(N) - 1))]);
}

/// Step 2: the choices written into the working copies.
void writeDisplay(const OptionChoices& c, DisplaySettings& d) {
    d.renderer = wordAt(kRendererNames, c.renderer);
    if (c.resolution >= 0 && size_t(c.resolution) < c.resolutions.size()) {
        d.width = c.resolutions[size_t(c.resolution)].width;
        d.height = c.resolutions[size_t(c.resolution)].height;
    }
    d.fullscreen = c.fullscreen;
    d.vsync = c.vsync;
    if (c.fov != roundClamped(d.fov, 30, 120)) d.fov = float(std::clamp(c.fov, 30, 120));
}

void writeGraphics(const OptionChoices& c, GraphicsSettings& g) {
    g.preset = wordAt(kPresetNames, c.preset);
    g.rt = wordAt(kRtNames, c.rt);
    if (g.preset == "original" && (g.rt == "shadows" || g.rt == "full")) g.rt = "auto";
    g.rtQuality = wordAt(kRtQualityNames, c.rtQuality);
    g.rtLights = fromThreeWay(c.rtLights);
    g.rtReflections = fromThreeWay(c.rtReflections);
    g.rtAo = fromThreeWay(c.rtAo);
    g.rtGi = fromThreeWay(c.rtGi);
    g.shadows = fromThreeWay(c.shadows);
    g.lightShafts = fromThreeWay(c.lightShafts);
    g.cineDof = fromThreeWay(c.cineDof);
    g.msaa = kMsaaValues[size_t(std::clamp<int32_t>(c.msaa, 0, int32_t(kMsaaValues.size()) - 1))];
    g.originalShaders = c.originalShaders ? std::optional<bool>() : std::optional<bool>(false);
    g.water = wordAt(kWaterNames, c.water);
    g.waterDetail = wordAt(kWaterDetailNames, c.waterDetail);
    g.waterColor = wordAt(kWaterColorNames, c.waterColor);
    g.ocean = c.ocean > 0 ? "procedural" : "fft";
    g.atmosphere = wordAt(kAtmosphereNames, c.atmosphere);
    g.weather = wordAt(kWeatherNames, c.weather);
    g.upscaler = c.fsr ? "fsr" : "off";
    g.fsrQuality = wordAt(kFsrQualityNames, c.fsrQuality);
    g.tonemap = c.tonemap > 0 ? "agx" : "original";
    if (c.sharpness != roundClamped(10.0 * double(g.sharpness), 0, 10))
        g.sharpness = float(std::clamp(c.sharpness, 0, 10)) / 10.0f;
    g.frameGeneration = c.fsr && c.frameGeneration;
    g.effects = c.effects;
    g.antiLag = c.antiLag;
}

void logApplied(const GraphicsContext& c) {
    const Options& o = c.options;
    const ResolvedGraphics& r = o.resolvedGraphics;
    char line[512];
    std::snprintf(line, sizeof line,
                  "qz-game: tick %llu graphics: %s %dx%d%s vsync %d fov %.0f | %s rt %s msaa %d water %s fsr %s fx %d "
                  "tonemap %s\n",
                  static_cast<unsigned long long>(c.world.ticks), o.renderer.c_str(), o.width, o.height,
                  o.fullscreen ? " fullscreen" : "", o.vsync ? 1 : 0, double(o.fov), o.graphics.preset.c_str(),
                  o.graphics.rt.c_str(), r.msaaSamples, o.graphics.water.c_str(),
                  r.fsr ? o.graphics.fsrQuality.c_str() : "off", r.effects ? 1 : 0, o.graphics.tonemap.c_str());
    c.log << line;
}

} // namespace

DisplaySettings displaySettings(const Options& o) {
    return {o.renderer, o.width, o.height, o.fullscreen, o.vsync, o.fov};
}

void syncOptionsMenu(const Options& options, Menu& menu, int32_t& sensitivityMemo) {
    const ControlSettings& controls = options.controls;
    menu.invertY_ = controls.invertY;
    menu.invertX_ = controls.invertX;
    menu.vibration_ = controls.vibration;
    const int32_t step = roundClamped(2.5 * double(std::log2(controls.mouseSensitivity)) + 5.0, 0, 10);
    menu.sensitivity_ = step;
    sensitivityMemo = step;
    menu.stickLayouts_.clear();
    menu.stickLayout_ = -1;
    for (size_t i = 0; i < kStickLayouts.size(); ++i) {
        menu.stickLayouts_.emplace_back(kStickLayouts[i].label);
        if (menu.stickLayout_ < 0 && kStickLayouts[i].moveStick == controls.moveStick &&
            kStickLayouts[i].lookStick == controls.lookStick)
            menu.stickLayout_ = int32_t(i);
    }
    if (menu.stickLayout_ < 0) {
        menu.stickLayouts_.emplace_back(kCustomStickLayout);
        menu.stickLayout_ = int32_t(kStickLayouts.size());
    }
}

void fillRendererAvailability(OptionChoices& choices, const render::Renderer& renderer) {
    choices.rtAvailable = renderer.rayTracingStatus().supported;
    choices.fsrAvailable = renderer.fsrAvailable();
    choices.antiLagAvailable = renderer.antiLagAvailable();
}

void applyGraphicsChoices(GraphicsContext& c) {
    Options& o = c.options;
    const OptionChoices& choices = c.menu.options_;
    DisplaySettings display = displaySettings(o);
    GraphicsSettings graphics = o.graphics;
    writeDisplay(choices, display);
    writeGraphics(choices, graphics);

    GraphicsSettings live = graphics;
    live.brightness = o.resolvedGraphics.brightness;
    ResolvedGraphics resolved;
    try {
        resolved = resolveGraphics(live);
    } catch (const std::runtime_error& e) {
        c.log << "qz-game: graphics settings: " << e.what() << "\n";
        c.menu.options_ = c.committed;
        return;
    }

    o.resolvedGraphics = resolved;
    graphics.brightness = o.graphics.brightness;
    o.graphics = graphics;
    c.effects = resolved.effects;
    o.fov = display.fov;
    c.world.setBaseFov(display.fov);
    if (display.vsync != o.vsync) {
        o.vsync = display.vsync;
        c.renderer.setVsync(display.vsync);
    }
    if (display.fullscreen != o.fullscreen || display.width != o.width || display.height != o.height) {
        o.fullscreen = display.fullscreen;
        o.width = display.width;
        o.height = display.height;
        c.window.setFullscreen(display.fullscreen);
        if (!display.fullscreen) c.window.setSize(display.width, display.height);
    }
    if (display.renderer != o.renderer && !c.pendingRenderer) c.pendingRenderer = o.renderer;
    o.renderer = display.renderer;
    c.committed = choices;
    c.graphicsDirty = true;
    logApplied(c);
}

} // namespace qz::app
