#pragma once

#include "input/CompiledBindings.h"
#include "input/ControlSettings.h"
#include "settings/GraphicsSettings.h"
#include "settings/ResolvedGraphics.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qz::app {

/// The game program's option record: the command-line values and the parts
/// of the settings file the game uses. Made with every default, filled by
/// `parseCommandLine`, read by every later stage.
struct Options {
    /// Every default; `compiledBindings` compiled from the default controls,
    /// `resolvedGraphics` at its own defaults (not resolved).
    Options();

    std::filesystem::path gameDir;     ///< `--game-dir`; config
    std::string level;                 ///< `--level`: archive name of the start unit
    int32_t chapter = -1;              ///< `--chapter`; -1 = none
    std::string renderer;              ///< `--renderer`; config ("auto", "opengl", "vulkan")
    int32_t width = 1280;              ///< `--width`, pixels; config
    int32_t height = 720;              ///< `--height`, pixels; config
    float fov = 60.0f;                 ///< `--fov`, degrees; config
    bool vsync = true;                 ///< cleared by `--no-vsync`; config
    bool fullscreen = false;           ///< `--fullscreen`; config
    bool noOverlay = false;            ///< `--no-overlay`
    bool showCollision = false;        ///< `--show-collision`
    bool showTriggers = false;         ///< `--show-triggers`
    bool showEnemies = false;          ///< `--show-enemies`
    int32_t frames = 0;                ///< `--frames`; 0 = no limit
    int32_t waterDebug = 0;            ///< `--water-debug`, view 0..5
    std::filesystem::path screenshot;  ///< `--screenshot`
    std::filesystem::path inputScript; ///< `--input-script`
    std::filesystem::path autopilot;   ///< `--autopilot`
    std::filesystem::path recordScript; ///< `--record-script`
    std::filesystem::path selfTest;    ///< `--self-test`
    std::filesystem::path selfTestReport; ///< `--self-test-report`
    bool selfTestTrace = false;        ///< `--self-test-trace`
    std::filesystem::path selfTestShots; ///< `--self-test-shots`: a directory for the frame at each step end
    std::filesystem::path recordInput; ///< `--record-input`
    std::filesystem::path replayInput; ///< `--replay-input`
    double renderHz = 0.0;             ///< `--render-hz`, frames per second; 0 = measured frame time
    std::optional<std::array<float, 4>> spawn;   ///< `--spawn`: X, Y, Z, yaw in degrees
    /// `--camera`: eye X, Y, Z; target X, Y, Z; up X, Y, Z; field of view in
    /// degrees; near plane.
    std::optional<std::array<float, 11>> camera;
    bool intro = false;                ///< `--intro`, `--intro-frames`
    int32_t introFrames = -1;          ///< `--intro-frames`
    bool noMovies = false;             ///< `--no-movies`
    bool noCinematics = false;         ///< `--no-cinematics`
    std::vector<int32_t> reportObjects; ///< `--report-objects`: object uids; 0 = every object
    bool drawLast = false;             ///< `--draw-last`
    bool noAudio = false;              ///< `--no-audio`
    bool syncLoads = false;            ///< `--sync-loads`: no unit streamer thread
    std::filesystem::path musicWav;    ///< `--music-wav`
    std::string load;                  ///< `--load`: save slot
    std::string cine;                  ///< `--cine`: cinematic name
    int32_t cineShots = 0;             ///< `--cine-shots`
    double die = -1.0;                 ///< `--die`, seconds; -1 = off
    std::vector<glm::vec3> targets;    ///< `--target`, repeatable
    std::optional<int32_t> weapon;     ///< `--weapon`: weapon index
    GraphicsSettings graphics;         ///< the graphics options; config
    ControlSettings controls;          ///< config
    CompiledBindings compiledBindings; ///< `controls` compiled; config
    uint64_t controlsRevision = 0;     ///< grows each time `compiledBindings` is compiled again
    int32_t sfxVolume = 8;             ///< 0..10; config
    int32_t musicVolume = 8;           ///< 0..10; config
    int32_t cinematicVolume = 8;       ///< 0..10; config
    bool subtitles = true;             ///< config
    bool reticles = true;              ///< config
    bool helperButtons = true;         ///< config
    bool trainingText = true;          ///< config
    std::string language = "en";       ///< `--lang`; config; a language code once parsed
    std::array<int32_t, 4> tailoring = {1, 1, 1, 1}; ///< each 0..2; config
    std::filesystem::path configPath;  ///< the path given to `--config`
    ControlSettings savedControls;     ///< the controls as the settings file holds them
    ResolvedGraphics resolvedGraphics; ///< `graphics` resolved by the command line
};

} // namespace qz::app
