#pragma once

#include "settings/GraphicsSettings.h"

#include <array>
#include <compare>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// One window size offered by the options menu.
struct WindowSize {
    int32_t width = 0;  ///< pixels
    int32_t height = 0; ///< pixels

    friend auto operator<=>(const WindowSize&, const WindowSize&) = default;
};

/// What the options menu edits instead of the settings words: an index into
/// a word table, a three-way choice (0 = not set, the preset decides; 1 =
/// true; 2 = false) or a flag per row. Plain value, compared member by member.
struct OptionChoices {
    int32_t renderer = 0;                ///< index in kRendererNames
    std::vector<WindowSize> resolutions; ///< the sizes offered, ascending
    int32_t resolution = 0;              ///< index into `resolutions`
    bool fullscreen = false;
    bool vsync = true;
    int32_t fov = 70;                    ///< field of view, whole degrees, 30..120
    int32_t preset = 0;                  ///< index in kPresetNames
    int32_t rt = 0;                      ///< index in kRtNames
    int32_t rtQuality = 1;               ///< index in kRtQualityNames
    int32_t rtLights = 0;                ///< three-way
    int32_t rtReflections = 0;           ///< three-way
    int32_t rtAo = 0;                    ///< three-way
    int32_t rtGi = 0;                    ///< three-way
    int32_t msaa = 0;                    ///< index in kMsaaValues
    int32_t shadows = 0;                 ///< three-way
    bool originalShaders = true;         ///< true: the preset decides; false: forced off
    int32_t water = 0;                   ///< index in kWaterNames
    int32_t waterDetail = 0;             ///< index in kWaterDetailNames
    int32_t waterColor = 0;              ///< index in kWaterColorNames
    int32_t ocean = 0;                   ///< index in kOceanNames
    int32_t atmosphere = 0;              ///< index in kAtmosphereNames
    int32_t lightShafts = 0;             ///< three-way
    int32_t cineDof = 0;                 ///< three-way
    int32_t weather = 0;                 ///< index in kWeatherNames
    bool fsr = false;                    ///< the upscaler is "fsr"
    int32_t fsrQuality = 1;              ///< index in kFsrQualityNames
    int32_t sharpness = 5;               ///< tenths, 0..10
    bool frameGeneration = false;
    bool effects = true;
    bool antiLag = false;
    int32_t tonemap = 0;                 ///< index in kTonemapNames
    bool rtAvailable = true;             ///< the running renderer supports ray tracing
    bool fsrAvailable = true;            ///< the running renderer offers FSR
    bool antiLagAvailable = true;        ///< the running renderer offers anti-lag

    friend bool operator==(const OptionChoices&, const OptionChoices&) = default;
};

/// The window and renderer part of the options.
struct DisplaySettings {
    std::string renderer = "auto"; ///< kRendererNames word
    int32_t width = 1280;          ///< pixels
    int32_t height = 720;          ///< pixels
    bool fullscreen = false;
    bool vsync = true;
    float fov = 60.0f;             ///< degrees
};

/// One named pair of gamepad sticks.
struct StickLayout {
    std::string_view moveStick;
    std::string_view lookStick;
    std::string_view label; ///< what the options menu shows
};

/// The four named stick layouts in menu order; any other pair is "CUSTOM".
inline constexpr std::array<StickLayout, 4> kStickLayouts = {{
    {"left", "right", "DEFAULT"},
    {"right", "left", "SOUTHPAW"},
    {"left", "none", "MOVE STICK ONLY"},
    {"none", "right", "LOOK STICK ONLY"},
}};

/// The label of a stick pair that no row of kStickLayouts names.
inline constexpr std::string_view kCustomStickLayout = "CUSTOM";

/// The choices that show `graphics` and `display` in the options menu,
/// offering the five standard window sizes, the display's own size and the
/// desktop size (`desktopWidth` x `desktopHeight`, left out when either is
/// 0 or less), sorted and without repeats. The availability flags keep
/// their defaults. Words not in their tables show as index 0.
OptionChoices optionChoices(const GraphicsSettings& graphics, const DisplaySettings& display, int32_t desktopWidth,
                            int32_t desktopHeight);

/// `value` rounded to the nearest whole number (halves away from zero) and
/// clamped to `low`..`high`; NaN gives `low`.
int32_t roundClamped(double value, int32_t low, int32_t high);

/// The three-way choice of an optional bool, and back (any other choice is "not set").
int32_t threeWay(const std::optional<bool>& value);
std::optional<bool> fromThreeWay(int32_t choice);

} // namespace qz::app
