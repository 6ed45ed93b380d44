#include "settings/ResolveGraphics.h"

#include "settings/NameTables.h"

#include <stdexcept>
#include <string>

namespace qz::app {
namespace {

[[noreturn]] void reject(const std::string& message) { throw std::runtime_error(message); }

[[noreturn]] void rejectWord(const char* choice, const std::string& word) {
    reject(std::string(choice) + word);
}

void resolveShading(const GraphicsSettings& s, bool enhanced, ResolvedGraphics& r) {
    r.shadows = s.shadows.value_or(enhanced);
    if (s.preset == "original" && s.originalShaders.value_or(true)) {
        r.originalShadows = s.shadows.value_or(true);
        r.shadows = false;
    }
    r.fxaa = s.fxaa.value_or(false);
    r.hdr = s.hdr.value_or(false);
    r.originalShaders = s.originalShaders.value_or(true);
}

void resolveRayTracing(const GraphicsSettings& s, bool enhanced, ResolvedGraphics& r) {
    if (s.rt == "shadows") r.rtMode = 1;
    else if (s.rt == "full") r.rtMode = 2;
    else if (s.rt == "auto") r.rtMode = enhanced ? 1 : 0;
    else if (s.rt == "off") r.rtMode = 0;
    else rejectWord("rt must be auto, off, shadows or full, got ", s.rt);
    if (r.rtMode != 0 && !enhanced) reject("rt needs the enhanced preset");

    if (s.rtQuality == "low") r.rtQuality = 1;
    else if (s.rtQuality == "medium") r.rtQuality = 2;
    else if (s.rtQuality == "high") r.rtQuality = 4;
    else rejectWord("rt quality must be low, medium or high, got ", s.rtQuality);

    const bool full = r.rtMode == 2;
    const auto feature = [&](const std::optional<bool>& choice) { return r.rtMode != 0 && choice.value_or(full); };
    r.rtLights = feature(s.rtLights);
    r.rtReflections = feature(s.rtReflections);
    r.rtAo = feature(s.rtAo);
    r.rtGi = feature(s.rtGi);
}

void resolveWater(const GraphicsSettings& s, bool enhanced, ResolvedGraphics& r) {
    if (s.water == "enhanced") r.water = 1;
    else if (s.water == "original") r.water = 0;
    else if (s.water == "auto") r.water = enhanced ? 1 : 0;
    else rejectWord("water must be auto, original or enhanced, got ", s.water);

    if (s.waterDetail == "high") r.waterDetailHigh = true;
    else if (s.waterDetail == "standard") r.waterDetailHigh = false;
    else if (s.waterDetail == "auto") r.waterDetailHigh = r.water == 1 && enhanced;
    else rejectWord("water detail must be auto, standard or high, got ", s.waterDetail);

    const auto color = indexOfName(kWaterColorNames, s.waterColor);
    if (!color)
        rejectWord("water color must be auto, original, emerald, coral_lagoon, pelagic_cobalt, mineral_jade, "
                   "subpolar_slate or clear, got ",
                   s.waterColor);
    r.waterColor = *color;

    if (s.ocean == "fft") r.oceanFft = true;
    else if (s.ocean == "procedural") r.oceanFft = false;
    else rejectWord("ocean must be fft or procedural, got ", s.ocean);
}

void resolveSky(const GraphicsSettings& s, bool enhanced, ResolvedGraphics& r) {
    if (s.atmosphere == "auto") r.atmosphere = enhanced ? 2 : 0;
    else if (s.atmosphere == "off") r.atmosphere = 0;
    else if (s.atmosphere == "low") r.atmosphere = 1;
    else if (s.atmosphere == "medium") r.atmosphere = 2;
    else if (s.atmosphere == "high") r.atmosphere = 3;
    else rejectWord("atmosphere must be auto, off, low, medium or high, got ", s.atmosphere);

    r.lightShafts = s.lightShafts.value_or(true);
    r.cineDof = s.cineDof.value_or(false);

    if (s.weather == "auto") r.weather = enhanced ? 1 : 0;
    else if (s.weather == "off") r.weather = 0;
    else if (s.weather == "rain") r.weather = 2;
    else if (s.weather == "snow") r.weather = 3;
    else rejectWord("weather must be auto, off, rain or snow, got ", s.weather);
}

void resolvePost(const GraphicsSettings& s, ResolvedGraphics& r) {
    // Written so that a NaN fails the range tests.
    if (!(s.brightness >= 0.5f && s.brightness <= 2.0f)) reject("brightness must be within 0.5..2.0");
    r.brightness = s.brightness;

    if (s.tonemap == "agx") r.tonemap = 1;
    else if (s.tonemap == "original") r.tonemap = 0;
    else rejectWord("tonemap must be original or agx, got ", s.tonemap);

    if (s.upscaler == "fsr") r.fsr = true;
    else if (s.upscaler == "off") r.fsr = false;
    else rejectWord("upscaler must be off or fsr, got ", s.upscaler);

    const auto quality = indexOfName(kFsrQualityNames, s.fsrQuality);
    if (!quality)
        rejectWord("fsr quality must be native, quality, balanced, performance or ultra_performance, got ",
                   s.fsrQuality);
    r.fsrQuality = *quality;

    if (!(s.sharpness >= 0.0f && s.sharpness <= 1.0f)) reject("sharpness must be within 0..1");
    r.sharpness = s.sharpness;

    if (s.frameGeneration && !r.fsr) reject("frame generation needs upscaler fsr");
    r.frameGeneration = s.frameGeneration;
    r.effects = s.effects;
    r.antiLag = s.antiLag;
}

} // namespace

ResolvedGraphics resolveGraphics(const GraphicsSettings& settings) {
    ResolvedGraphics resolved;
    if (settings.preset == "enhanced") resolved.msaaSamples = 4;
    else if (settings.preset != "original")
        rejectWord("graphics preset must be original or enhanced, got ", settings.preset);
    const bool enhanced = settings.preset == "enhanced";

    switch (settings.msaa) {
    case 0: break;
    case 1:
    case 2:
    case 4:
    case 8: resolved.msaaSamples = settings.msaa; break;
    default: reject("msaa must be 1, 2, 4 or 8");
    }

    resolveShading(settings, enhanced, resolved);
    resolveRayTracing(settings, enhanced, resolved);
    resolveWater(settings, enhanced, resolved);
    resolveSky(settings, enhanced, resolved);
    resolvePost(settings, resolved);
    return resolved;
}

} // namespace qz::app
