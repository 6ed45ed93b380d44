#pragma once

#include "input/ControlSettings.h"
#include "settings/GraphicsSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::app {

/// The built-in address of the update manifest (`updates.manifest_url`).
inline constexpr std::string_view kDefaultManifestUrl = "https://updates.qz.invalid/manifest.json";

/// The whole content of the settings file, shared by the game, the viewer
/// and the launcher. Default construction gives every member its default.
struct Settings {
    std::string gameDir;                 ///< `game_dir`
    std::string drm;                     ///< `drm`
    std::string renderer = "auto";       ///< "auto", "opengl" or "vulkan"
    int32_t width = 1280;                ///< window width, pixels, at least 1
    int32_t height = 720;                ///< window height, pixels, at least 1
    bool fullscreen = false;
    float fov = 60.0f;                   ///< degrees, within (1, 179)
    bool vsync = true;
    bool updatesEnabled = true;          ///< `updates.enabled`
    std::string updateChannel = "stable"; ///< `updates.channel`
    std::string manifestUrl = std::string(kDefaultManifestUrl); ///< `updates.manifest_url`
    GraphicsSettings graphics;           ///< `graphics`
    ControlSettings controls;            ///< `controls`
    int32_t sfxVolume = 8;               ///< `game.sfx_volume`, 0..10
    int32_t musicVolume = 8;             ///< `game.music_volume`, 0..10
    int32_t cinematicVolume = 8;         ///< `game.cinematic_volume`, 0..10
    bool subtitles = true;               ///< `game.subtitles`
    bool reticles = true;                ///< `game.reticles`
    bool helperButtons = true;           ///< `game.helper_buttons`
    bool trainingText = true;            ///< `game.training_text`
    std::string language = "en";         ///< `game.language`, a language code (not checked here)
    std::array<int32_t, 4> tailoring = {1, 1, 1, 1}; ///< `game.tailoring`, each 0..2

    friend bool operator==(const Settings&, const Settings&) = default;
};

} // namespace qz::app
