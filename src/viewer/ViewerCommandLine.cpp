#include "viewer/ViewerCommandLine.h"

#include "base/OptionValue.h"
#include "settings/GraphicsOption.h"
#include "settings/Numbers.h"
#include "settings/ResolveGraphics.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace qz::viewer {

const std::string_view kViewerUsage =
    "usage: qz-viewer [--game-dir DIR] [--drm pc-w\\\\x.drm] [--width W --height H] [--fov DEG]\n"
    "                 [--frames N] [--screenshot out.ppm] [--no-vsync] [--cam X,Y,Z,YAW,PITCH] [--level]\n"
    "                 [--renderer auto|opengl|vulkan] [--no-overlay] [--fullscreen]\n"
    "                 [--anim ID|#INDEX|NAME] [--anim-time SECONDS] [--anim-list] [--show-collision]\n"
    "                 [--preset original|enhanced] [--msaa 1|2|4|8] [--shadows on|off] [--fxaa on|off]\n"
    "                 [--hdr on|off] [--shaders original|generic] [--rt auto|off|shadows|full] [--rt-quality low|medium|high]\n"
    "                 [--rt-lights on|off]\n"
    "                 [--rt-reflections on|off] (unset: on with --rt full)\n"
    "                 [--rt-ao on|off] [--rt-gi on|off]\n"
    "                 [--water original|enhanced] [--water-detail auto|standard|high] [--ocean fft|procedural] [--water-debug 0-5]\n"
    "                 [--water-color auto|original|emerald|coral_lagoon|pelagic_cobalt|mineral_jade|subpolar_slate|clear]\n"
    "                 [--atmosphere auto|off|low|medium|high] [--shafts on|off] [--weather off|rain|snow]\n"
    "                 [--brightness 0.5..2.0] [--tonemap original|agx] [--config config.json]  (launcher settings; later flags override)\n"
    "controls: hold RMB to mouse look, WASD move, Q/E down/up, Shift fast, wheel speed,\n"
    "          gamepad sticks + triggers, V vsync, L lighting, C backface cull, F1 overlay, Esc quit\n";

ViewerOptions::ViewerOptions() : renderer(app::Settings().renderer) {}

namespace {

/// Writes one diagnostic line (the text ends with its newline) and fails.
bool reject(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    return false;
}

// The settings-file pass.

bool loadConfig(const char* path, ViewerOptions& o) {
    try {
        const app::Settings s = app::loadSettings(path);
        o.gameDir = s.gameDir;
        o.drm = s.drm;
        o.renderer = s.renderer;
        o.width = s.width;
        o.height = s.height;
        o.fullscreen = s.fullscreen;
        o.fov = s.fov;
        o.vsync = s.vsync;
        o.graphics = s.graphics;
    } catch (const std::exception& e) {
        return reject(std::string("--config: ") + e.what() + "\n");
    }
    return true;
}

// The option pass.

/// The flags (options without a value); false when `arg` is none of them.
bool applyFlag(std::string_view arg, ViewerOptions& o) {
    if (arg == "--level") o.level = true;
    else if (arg == "--no-vsync") o.vsync = false;
    else if (arg == "--anim-list") o.animList = true;
    else if (arg == "--no-overlay") o.noOverlay = true;
    else if (arg == "--fullscreen") o.fullscreen = true;
    else if (arg == "--show-collision") o.showCollision = true;
    else return false;
    return true;
}

/// The one-line refusal of `value` for `option`: a value read as a number
/// that no view can use.
bool rejectValue(std::string_view option, const char* value, std::string_view allowed) {
    return reject(std::string(optionOutOfRange(option, value, allowed).what()) + "\n");
}

// A NaN or an infinity in the camera or the preview time would spread into
// every position and pose the viewer computes from it: refused.

bool applyCam(const char* value, ViewerOptions& o) {
    std::array<float, 5> c{};
    if (std::sscanf(value, "%f,%f,%f,%f,%f", &c[0], &c[1], &c[2], &c[3], &c[4]) != 5)
        return reject("--cam wants X,Y,Z,YAW,PITCH\n");
    if (!std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); }))
        return rejectValue("--cam", value, "X,Y,Z,YAW,PITCH numbers");
    o.cam = c;
    return true;
}

bool applyAnimTime(const char* value, ViewerOptions& o) {
    const double seconds = app::realValue(value);
    if (!std::isfinite(seconds)) return rejectValue("--anim-time", value, "a number of seconds");
    o.animTime = seconds;
    return true;
}

/// The viewer's own value options; false (after its message) when `name` is
/// none of them or its value is refused.
bool applyValueOption(std::string_view name, const char* value, ViewerOptions& o) {
    if (name == "--game-dir") o.gameDir = value;
    else if (name == "--drm") o.drm = value;
    else if (name == "--renderer") o.renderer = value;
    else if (name == "--width") o.width = app::integerValue(value);
    else if (name == "--height") o.height = app::integerValue(value);
    else if (name == "--fov") o.fov = app::narrowToFloat(app::realValue(value));
    else if (name == "--frames") o.frames = app::integerValue(value);
    else if (name == "--water-debug") o.waterDebug = app::integerValue(value);
    else if (name == "--screenshot") o.screenshot = value;
    else if (name == "--anim") o.anim = value;
    else if (name == "--anim-time") return applyAnimTime(value, o);
    else if (name == "--cam") return applyCam(value, o);
    else return reject("unknown option " + std::string(name) + "\n");
    return true;
}

/// One option with its value: the shared graphics options first, then the
/// viewer's own.
bool applyOption(std::string_view name, const char* value, ViewerOptions& o) {
    if (name == "--config") return true; // read before every other option
    try {
        if (app::parseGraphicsOption(o.graphics, name, value)) return true;
    } catch (const std::exception& e) {
        return reject(std::string(e.what()) + "\n");
    }
    return applyValueOption(name, value, o);
}

// The checks after the last argument.

bool checkAndComplete(ViewerOptions& o) {
    if (o.renderer != "auto" && o.renderer != "opengl" && o.renderer != "vulkan")
        return reject("--renderer wants auto, opengl or vulkan\n");
    // Written so that a field of view that is not a number fails too.
    if (o.width < 1 || o.height < 1 || !(o.fov > 1.0f && o.fov < 179.0f) || o.frames < 0)
        return reject("invalid --width/--height/--fov/--frames\n");
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
    try {
        o.resolved = app::resolveGraphics(o.graphics);
    } catch (const std::exception& e) {
        return reject(std::string(e.what()) + "\n");
    }
    return true;
}

} // namespace

bool parseViewerCommandLine(int argc, char** argv, ViewerOptions& options) {
    if (argc > 2)
        for (int i = 1; i + 1 < argc; ++i)
            if (std::string_view(argv[i]) == "--config" && !loadConfig(argv[i + 1], options)) return false;

    int i = 1;
    while (i < argc) {
        const std::string_view arg = argv[i];
        if (arg == "-h" || arg == "--help") return false;
        if (applyFlag(arg, options)) {
            ++i;
            continue;
        }
        if (i + 1 >= argc) return reject("missing value for " + std::string(arg) + "\n");
        if (!applyOption(arg, argv[i + 1], options)) return false;
        i += 2;
    }
    return checkAndComplete(options);
}

} // namespace qz::viewer
