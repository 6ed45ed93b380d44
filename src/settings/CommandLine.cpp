#include "settings/CommandLine.h"

#include "base/OptionValue.h"
#include "formats/text/Language.h"
#include "settings/GraphicsOption.h"
#include "settings/NameTables.h"
#include "settings/Numbers.h"
#include "settings/ResolveGraphics.h"
#include "settings/SettingsFile.h"
#include "settings/WeaponName.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

namespace qz::app {
namespace {

/// Writes one diagnostic line (the text ends with its newline) and fails.
bool reject(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    return false;
}

// The switches.

struct Switch {
    std::string_view name;
    bool Options::*member;
    bool value;
};

constexpr Switch kSwitches[] = {
    {"--intro", &Options::intro, true},
    {"--no-vsync", &Options::vsync, false},
    {"--no-audio", &Options::noAudio, true},
    {"--fullscreen", &Options::fullscreen, true},
    {"--no-overlay", &Options::noOverlay, true},
    {"--sync-loads", &Options::syncLoads, true},
    {"--show-enemies", &Options::showEnemies, true},
    {"--show-triggers", &Options::showTriggers, true},
    {"--show-collision", &Options::showCollision, true},
    {"--no-movies", &Options::noMovies, true},
    {"--no-cinematics", &Options::noCinematics, true},
    {"--draw-last", &Options::drawLast, true},
    {"--self-test-trace", &Options::selfTestTrace, true},
};

// The plain value options: each sets one member of `Options`.

using OptionMember = std::variant<std::filesystem::path Options::*, std::string Options::*, int32_t Options::*,
                                  float Options::*, double Options::*>;

struct ValueOption {
    std::string_view name;
    OptionMember member;
};

const ValueOption kValueOptions[] = {
    {"--game-dir", &Options::gameDir},
    {"--level", &Options::level},
    {"--chapter", &Options::chapter},
    {"--lang", &Options::language},
    {"--music-wav", &Options::musicWav},
    {"--renderer", &Options::renderer},
    {"--width", &Options::width},
    {"--height", &Options::height},
    {"--fov", &Options::fov},
    {"--frames", &Options::frames},
    {"--water-debug", &Options::waterDebug},
    {"--screenshot", &Options::screenshot},
    {"--input-script", &Options::inputScript},
    {"--autopilot", &Options::autopilot},
    {"--self-test", &Options::selfTest},
    {"--self-test-report", &Options::selfTestReport},
    {"--self-test-shots", &Options::selfTestShots},
    {"--record-script", &Options::recordScript},
    {"--record-input", &Options::recordInput},
    {"--replay-input", &Options::replayInput},
    {"--render-hz", &Options::renderHz},
    {"--load", &Options::load},
    {"--cine", &Options::cine},
    {"--cine-shots", &Options::cineShots},
};

void applyValueOption(const ValueOption& option, const char* value, Options& o) {
    struct Apply {
        Options& o;
        const char* value;
        void operator()(std::filesystem::path Options::*m) const { o.*m = value; }
        void operator()(std::string Options::*m) const { o.*m = value; }
        void operator()(int32_t Options::*m) const { o.*m = integerValue(value); }
        void operator()(float Options::*m) const { o.*m = narrowToFloat(realValue(value)); }
        void operator()(double Options::*m) const { o.*m = realValue(value); }
    };
    std::visit(Apply{o, value}, option.member);
}

// The value options with a syntax of their own.

bool applyReportObjects(const char* value, Options& o) {
    const char* p = value;
    while (*p != '\0') {
        char* end = nullptr;
        const long long uid = std::strtoll(p, &end, 10);
        if (end == p) return reject("--report-objects wants UID,UID,...\n");
        o.reportObjects.push_back(clampToInt32(uid));
        p = end;
        if (*p == ',') ++p;
    }
    return true;
}

// Positions on the command line: numbers, and no farther from the origin
// than a world reaches. A NaN or an infinity would poison the world's state
// for the whole run, and a coordinate past the reach is one no level holds.

/// How far from the origin a position may lie on each axis, in game units:
/// 100 km at 280 units a metre, as far as the physics lets a recorded body
/// lie from the origin.
constexpr float kPositionReach = 28'000'000.0f;
constexpr const char* kReachText = "within 28000000 of the origin";

bool withinReach(std::span<const float> coordinates) {
    return std::all_of(coordinates.begin(), coordinates.end(),
                       [](float v) { return std::fabs(v) <= kPositionReach; }); // false for a NaN
}

/// The one-line refusal of `value` for `option`.
bool rejectValue(std::string_view option, const char* value, const std::string& allowed) {
    return reject(std::string(optionOutOfRange(option, value, allowed).what()) + "\n");
}

bool applyDie(const char* value, Options& o) {
    // A negative time means "not given"; an infinite one or a NaN means nothing.
    o.die = realValue(value);
    return std::isfinite(o.die) || rejectValue("--die", value, "a number of seconds");
}

bool applySpawn(const char* value, Options& o) {
    std::array<float, 4> spawn{};
    if (std::sscanf(value, "%f,%f,%f,%f", &spawn[0], &spawn[1], &spawn[2], &spawn[3]) != 4)
        return reject("--spawn wants X,Y,Z,YAWDEG\n");
    if (!withinReach(std::span(spawn).first(3)) || !std::isfinite(spawn[3]))
        return rejectValue("--spawn", value, std::string("X,Y,Z ") + kReachText + ", YAWDEG a number");
    o.spawn = spawn;
    return true;
}

bool applyCamera(const char* value, Options& o) {
    std::array<float, 11> c{};
    c[8] = 1.0f; // up vector 0, 0, 1 unless given
    const int n = std::sscanf(value, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                              &c[6], &c[7], &c[8], &c[9], &c[10]);
    if (n != 6 && n != 9 && n != 10 && n != 11)
        return reject("--camera wants X,Y,Z,TX,TY,TZ[,UX,UY,UZ[,FOVDEG[,NEAR]]]\n");
    const bool numbers = std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); });
    // A field of view of 180 degrees or more is no perspective.
    if (!numbers || !withinReach(std::span(c).first(6)) || c[9] >= 180.0f)
        return rejectValue("--camera", value,
                           std::string("X,Y,Z and TX,TY,TZ ") + kReachText + ", numbers, FOVDEG below 180");
    o.camera = c;
    return true;
}

bool applyTarget(const char* value, Options& o) {
    glm::vec3 target{};
    if (std::sscanf(value, "%f,%f,%f", &target.x, &target.y, &target.z) != 3) return reject("--target wants X,Y,Z\n");
    if (!withinReach(std::array{target.x, target.y, target.z}))
        return rejectValue("--target", value, std::string("X,Y,Z ") + kReachText);
    o.targets.push_back(target);
    return true;
}

bool applyWeapon(const char* value, Options& o) {
    const auto weapon = game::weaponFromName(value);
    if (!weapon || *weapon == 0)
        return reject("--weapon wants uzi, shotgun, speargun, rifle, tranquilizer or vuzovozivu\n");
    o.weapon = *weapon;
    return true;
}

/// Handles the option `name` with `value`; false (after its message) when the
/// option is unknown or its value is rejected.
bool applyOption(std::string_view name, const char* value, Options& o) {
    if (name == "--config") return true; // read before every other option
    try {
        if (parseGraphicsOption(o.graphics, name, value)) return true;
    } catch (const std::runtime_error& e) {
        return reject(std::string(e.what()) + "\n");
    }
    for (const ValueOption& option : kValueOptions)
        if (option.name == name) return (applyValueOption(option, value, o), true);
    if (name == "--report-objects") return applyReportObjects(value, o);
    if (name == "--intro-frames") {
        o.intro = true;
        o.introFrames = integerValue(value);
        return true;
    }
    if (name == "--die") return applyDie(value, o);
    if (name == "--spawn") return applySpawn(value, o);
    if (name == "--camera") return applyCamera(value, o);
    if (name == "--target") return applyTarget(value, o);
    if (name == "--weapon") return applyWeapon(value, o);
    return reject("unknown option " + std::string(name) + "\n");
}

// The settings-file pass.

bool loadConfig(const char* path, Options& o) {
    try {
        const Settings s = loadSettings(path);
        o.gameDir = s.gameDir;
        o.renderer = s.renderer;
        o.width = s.width;
        o.height = s.height;
        o.fov = s.fov;
        o.vsync = s.vsync;
        o.fullscreen = s.fullscreen;
        o.graphics = s.graphics;
        o.sfxVolume = s.sfxVolume;
        o.musicVolume = s.musicVolume;
        o.cinematicVolume = s.cinematicVolume;
        o.subtitles = s.subtitles;
        o.reticles = s.reticles;
        o.helperButtons = s.helperButtons;
        o.trainingText = s.trainingText;
        o.language = s.language;
        o.tailoring = s.tailoring;
        o.configPath = path;
        o.savedControls = s.controls;
        o.controls = s.controls;
        o.compiledBindings = compileBindings(s.controls);
        ++o.controlsRevision;
    } catch (const std::runtime_error& e) {
        return reject(std::string("--config: ") + e.what() + "\n");
    }
    return true;
}

// The checks after the last argument.

bool checkLanguage(Options& o) {
    const auto index = formats::parseLanguage(o.language);
    if (!index || std::find(kMenuLanguages.begin(), kMenuLanguages.end(), *index) == kMenuLanguages.end())
        return reject("--lang / game.language wants en fr de it es nl pl ru cs hu, not '" + o.language + "'\n");
    o.language = std::string(formats::languageCode(unsigned(*index)));
    return true;
}

bool checkAndComplete(Options& o) {
    if (o.gameDir.empty()) return reject("--game-dir is required\n");
    if (o.renderer != "auto" && o.renderer != "opengl" && o.renderer != "vulkan")
        return reject("--renderer wants auto, opengl or vulkan\n");
    // Written so that a NaN field of view or rate fails too, and an infinite rate.
    if (o.width < 1 || o.height < 1 || !(o.fov > 1.0f && o.fov < 179.0f) || o.frames < 0 ||
        !(o.renderHz >= 0.0 && std::isfinite(o.renderHz)) || o.chapter > 8)
        return reject("invalid --width/--height/--fov/--frames/--render-hz/--chapter\n");
    try {
        o.resolvedGraphics = resolveGraphics(o.graphics);
    } catch (const std::runtime_error& e) {
        return reject(std::string(e.what()) + "\n");
    }
    if (!checkLanguage(o)) return false;
    if (!o.screenshot.empty() && o.frames == 0 && o.cineShots == 0) o.frames = 1;
    if (o.autopilot.empty() != o.recordScript.empty())
        return reject("--autopilot and --record-script go together\n");
    if (!o.autopilot.empty() && (!o.inputScript.empty() || !o.replayInput.empty()))
        return reject("--autopilot excludes --input-script / --replay-input\n");
    if (!o.inputScript.empty() && !o.replayInput.empty())
        return reject("--input-script and --replay-input exclude each other\n");
    const bool driven = !o.autopilot.empty() || !o.inputScript.empty() || !o.replayInput.empty() || !o.selfTest.empty();
    if (driven && o.renderHz == 0.0) o.renderHz = 60.0;
    if (!o.selfTest.empty() &&
        (!o.inputScript.empty() || !o.replayInput.empty() || !o.autopilot.empty() || o.frames != 0 || !o.cine.empty()))
        return reject("--self-test excludes --input-script / --replay-input / --autopilot / --frames / --cine\n");
    if (!o.selfTestShots.empty() && o.selfTest.empty()) return reject("--self-test-shots goes with --self-test\n");
    return true;
}

} // namespace

bool parseCommandLine(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--config" && !loadConfig(argv[i + 1], options)) return false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return false;
        const auto sw = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                     [&](const Switch& s) { return s.name == arg; });
        if (sw != std::end(kSwitches)) {
            options.*sw->member = sw->value;
            continue;
        }
        if (i + 1 >= argc) return reject("missing value for " + std::string(arg) + "\n");
        if (!applyOption(arg, argv[++i], options)) return false;
    }
    return checkAndComplete(options);
}

} // namespace qz::app
