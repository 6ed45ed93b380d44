#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qz::app {

/// The graphics choices as the user wrote them (the `graphics` object of the
/// settings file). Words are not validated when stored; `resolveGraphics`
/// validates them. An unset optional bool follows the preset.
struct GraphicsSettings {
    std::string preset = "enhanced";   ///< `kPresetNames`
    int32_t msaa = 0;                  ///< multisample count; 0 = by preset, else 1, 2, 4 or 8
    std::optional<bool> shadows;       ///< shadow maps
    std::optional<bool> fxaa;          ///< FXAA pass
    std::optional<bool> hdr;           ///< HDR output
    std::string rt = "auto";           ///< ray-traced lighting mode, `kRtNames`
    std::string rtQuality = "medium";  ///< `kRtQualityNames`
    std::optional<bool> rtLights;      ///< ray-traced lights
    std::optional<bool> rtReflections; ///< ray-traced reflections
    std::optional<bool> rtAo;          ///< ray-traced ambient occlusion
    std::optional<bool> rtGi;          ///< ray-traced global illumination
    std::optional<bool> originalShaders; ///< the game's translated shaders rather than the generic ones
    std::string water = "auto";        ///< `kWaterNames`
    std::string waterDetail = "auto";  ///< `kWaterDetailNames`
    std::string waterColor = "auto";   ///< `kWaterColorNames`
    std::string ocean = "fft";         ///< `kOceanNames`
    std::string atmosphere = "auto";   ///< `kAtmosphereNames`
    std::optional<bool> lightShafts;   ///< light shafts
    std::optional<bool> cineDof;       ///< depth of field in cinematics
    std::string weather = "auto";      ///< `kWeatherNames`
    float brightness = 1.0f;           ///< 0.5..2.0
    std::string tonemap = "original";  ///< `kTonemapNames`
    std::string upscaler = "off";      ///< "off" or "fsr"
    std::string fsrQuality = "quality"; ///< `kFsrQualityNames`
    float sharpness = 0.5f;            ///< 0..1
    bool frameGeneration = false;      ///< FSR frame generation
    bool effects = true;               ///< effects on or off
    bool antiLag = false;              ///< latency reduction

    friend bool operator==(const GraphicsSettings&, const GraphicsSettings&) = default;
};

} // namespace qz::app
