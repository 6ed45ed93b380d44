#include "settings/OptionChoices.h"

#include "settings/NameTables.h"

#include <algorithm>
#include <cmath>

namespace qz::app {
namespace {

int32_t wordIndex(std::span<const std::string_view> table, const std::string& word) {
    return indexOfName(table, word).value_or(0);
}

int32_t msaaIndex(int32_t samples) {
    for (size_t i = 0; i < kMsaaValues.size(); ++i)
        if (kMsaaValues[i] == samples) return int32_t(i);
    return 0;
}

std::vector<WindowSize> windowSizes(const DisplaySettings& display, int32_t desktopWidth, int32_t desktopHeight) {
    std::vector<WindowSize> sizes = {{1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    sizes.push_back({display.width, display.height});
    if (desktopWidth > 0 && desktopHeight > 0) sizes.push_back({desktopWidth, desktopHeight});
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

} // namespace

int32_t roundClamped(double value, int32_t low, int32_t high) {
    if (std::isnan(value)) return low;
    const double r = std::round(value);
    if (r <= low) return low;
    if (r >= high) return high;
    return int32_t(r);
}

int32_t threeWay(const std::optional<bool>& value) { return !value ? 0 : *value ? 1 : 2; }

std::optional<bool> fromThreeWay(int32_t choice) {
    if (choice == 1) return true;
    if (choice == 2) return false;
    return std::nullopt;
}

OptionChoices optionChoices(const GraphicsSettings& g, const DisplaySettings& display, int32_t desktopWidth,
                            int32_t desktopHeight) {
    OptionChoices c;
    c.renderer = wordIndex(kRendererNames, display.renderer);
    c.resolutions = windowSizes(display, desktopWidth, desktopHeight);
    const auto at = std::find(c.resolutions.begin(), c.resolutions.end(), WindowSize{display.width, display.height});
    c.resolution = at == c.resolutions.end() ? 0 : int32_t(at - c.resolutions.begin());
    c.fullscreen = display.fullscreen;
    c.vsync = display.vsync;
    c.fov = roundClamped(display.fov, 30, 120);
    c.preset = wordIndex(kPresetNames, g.preset);
    c.rt = wordIndex(kRtNames, g.rt);
    c.rtQuality = wordIndex(kRtQualityNames, g.rtQuality);
    c.water = wordIndex(kWaterNames, g.water);
    c.waterDetail = wordIndex(kWaterDetailNames, g.waterDetail);
    c.waterColor = wordIndex(kWaterColorNames, g.waterColor);
    c.ocean = wordIndex(kOceanNames, g.ocean);
    c.atmosphere = wordIndex(kAtmosphereNames, g.atmosphere);
    c.weather = wordIndex(kWeatherNames, g.weather);
    c.fsrQuality = wordIndex(kFsrQualityNames, g.fsrQuality);
    c.tonemap = wordIndex(kTonemapNames, g.tonemap);
    c.rtLights = threeWay(g.rtLights);
    c.rtReflections = threeWay(g.rtReflections);
    c.rtAo = threeWay(g.rtAo);
    c.rtGi = threeWay(g.rtGi);
    c.shadows = threeWay(g.shadows);
    c.lightShafts = threeWay(g.lightShafts);
    c.cineDof = threeWay(g.cineDof);
    c.msaa = msaaIndex(g.msaa);
    c.originalShaders = g.originalShaders.value_or(true);
    c.fsr = g.upscaler == "fsr";
    c.sharpness = roundClamped(10.0 * double(g.sharpness), 0, 10);
    c.frameGeneration = g.frameGeneration;
    c.effects = g.effects;
    c.antiLag = g.antiLag;
    return c;
}

} // namespace qz::app
