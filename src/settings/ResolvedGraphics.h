#pragma once

#include <cstdint>

namespace qz::app {

/// The graphics choices after validation, as numbers and flags for the
/// renderers and the frame setup (made by `resolveGraphics`). The defaults
/// are the state before resolution.
struct ResolvedGraphics {
    int32_t msaaSamples = 1;      ///< multisample count: 1, 2, 4 or 8
    bool shadows = false;         ///< shadows drawn by the generic shaders
    bool fxaa = false;            ///< FXAA pass
    bool hdr = false;             ///< HDR output
    int32_t rtMode = 0;           ///< 0 off, 1 ray-traced shadows, 2 full ray tracing
    int32_t rtQuality = 2;        ///< 1 low, 2 medium, 4 high
    bool originalShaders = true;  ///< draw with the game's translated shaders
    int32_t water = 0;            ///< 0 original, 1 enhanced
    float brightness = 1.0f;      ///< 0.5..2.0
    bool waterDetailHigh = false; ///< high water detail
    int32_t atmosphere = 0;       ///< 0 off, 1 low, 2 medium, 3 high
    bool lightShafts = true;      ///< light shafts
    int32_t weather = 0;          ///< 0 off, 1 auto, 2 rain, 3 snow
    bool fsr = false;             ///< FSR upscaling
    int32_t fsrQuality = 1;       ///< index into `kFsrQualityNames`
    float sharpness = 0.5f;       ///< 0..1
    bool frameGeneration = false; ///< FSR frame generation (needs `fsr`)
    bool effects = true;          ///< effects on or off
    bool rtLights = false;        ///< ray-traced lights
    bool rtReflections = false;   ///< ray-traced reflections
    bool rtAo = false;            ///< ray-traced ambient occlusion
    bool rtGi = false;            ///< ray-traced global illumination
    bool antiLag = false;         ///< latency reduction
    bool cineDof = false;         ///< depth of field in cinematics
    bool originalShadows = false; ///< shadows drawn by the game's own shaders (original preset)
    int32_t waterColor = 0;       ///< index into `kWaterColorNames`
    int32_t tonemap = 0;          ///< 0 original, 1 AgX
    bool oceanFft = true;         ///< true: FFT ocean; false: procedural ocean

    friend bool operator==(const ResolvedGraphics&, const ResolvedGraphics&) = default;
};

} // namespace qz::app
