// Seeds of the viewer's command-line fuzz target: argument vectors (NUL
// between arguments) that are accepted, and near-valid ones that stop at
// each kind of check.
#include "Seeds.h"

#include "support/settings/SettingsFiles.h"

#include <initializer_list>
#include <string>

namespace qz::fuzzseeds {
namespace {

void writeArgs(const std::filesystem::path& path, std::initializer_list<const char*> args) {
    std::string text;
    for (const char* a : args) {
        if (!text.empty()) text.push_back('\0');
        text += a;
    }
    testkit::writeTextFile(path, text);
}

} // namespace

void writeParseViewerCommandLineSeeds(const std::filesystem::path& dir) {
    writeArgs(dir / "unit", {"--game-dir", "build-run/sample-install", "--drm", "pc-w\\sample_unit.drm", "--level",
                             "--frames", "60", "--screenshot", "unit.ppm"});
    writeArgs(dir / "runner", {"--game-dir", "g", "--drm", "pc-w\\sample_runner.drm", "--anim", "#1", "--anim-time",
                               "2.5", "--anim-list", "--show-collision"});
    writeArgs(dir / "camera", {"--cam", "1,2,3,90,-10", "--fov", "178.9", "--width", "640", "--height", "480",
                               "--no-vsync", "--no-overlay", "--fullscreen", "--renderer", "vulkan"});
    writeArgs(dir / "graphics", {"--preset", "enhanced", "--msaa", "4", "--shadows", "on", "--rt", "full",
                                 "--rt-quality", "high", "--water", "enhanced", "--water-color", "emerald",
                                 "--weather", "snow", "--brightness", "1.5", "--tonemap", "agx", "--water-debug", "3",
                                 "--upscaler", "fsr", "--frame-generation", "on"});
    writeArgs(dir / "config", {"--config", "a.json", "--width", "300", "--config", "bb.json"});
    writeArgs(dir / "help", {"--level", "-h", "--bogus"});
    writeArgs(dir / "missing-value", {"--level", "--drm"});
    writeArgs(dir / "unknown", {"--bogus", "1"});
    writeArgs(dir / "bad-cam", {"--cam", "1,2,3,4"});
    writeArgs(dir / "bad-renderer", {"--renderer", "OpenGL"});
    writeArgs(dir / "bad-numbers", {"--width", "0", "--fov", "179", "--frames", "-1"});
    writeArgs(dir / "bad-graphics", {"--rt", "full", "--preset", "original", "--shadows", "maybe"});
}

} // namespace qz::fuzzseeds
