#pragma once

#include "settings/GraphicsSettings.h"
#include "settings/ResolvedGraphics.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace qz::viewer {

/// Everything the viewer is told: its command line, optionally seeded from
/// the shared settings file. Made with every default, filled once by
/// `parseViewerCommandLine`, read by the rest of the program.
struct ViewerOptions {
    /// Every default; `renderer` is the shared settings' default renderer.
    ViewerOptions();

    std::filesystem::path gameDir;   ///< `--game-dir`; config
    std::string drm;                 ///< `--drm`: archive name such as pc-w\x.drm; config
    bool level = false;              ///< `--level`: build the DRM as a level unit, not as one model
    int32_t width = 1280;            ///< `--width`, window width in screen units, at least 1; config
    int32_t height = 720;            ///< `--height`, at least 1; config
    float fov = 60.0f;               ///< `--fov`, vertical field of view in degrees, within (1, 179); config
    int32_t frames = 0;              ///< `--frames`: frames to draw; 0 = until the window closes
    std::filesystem::path screenshot; ///< `--screenshot`: P6 image of the last frame
    bool vsync = true;               ///< cleared by `--no-vsync`; config
    /// `--cam X,Y,Z,YAW,PITCH`: start position (world units) and angles
    /// (degrees) that replace the automatic framing.
    std::optional<std::array<float, 5>> cam;
    std::string renderer;            ///< `--renderer`: "auto", "opengl" or "vulkan"; config
    bool noOverlay = false;          ///< `--no-overlay`: start with the overlay hidden
    bool fullscreen = false;         ///< `--fullscreen`; config
    std::string anim;                ///< `--anim`: animation selector ID, #INDEX or NAME
    bool animList = false;           ///< `--anim-list`: print the DRM's animations and exit
    double animTime = 0.0;           ///< `--anim-time`: preview start time, seconds
    bool showCollision = false;      ///< `--show-collision`: the unit's collision as lines
    app::GraphicsSettings graphics;  ///< the shared graphics options; config
    app::ResolvedGraphics resolved;  ///< `graphics` resolved at the end of a successful parse
    int32_t waterDebug = 0;          ///< `--water-debug`: water debug view 0-5, passed on unchecked
};

} // namespace qz::viewer
