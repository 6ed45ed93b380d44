#include "viewer/ViewerCommandLine.h"

#include "settings/ResolveGraphics.h"

#include "support/archive/Archive.h"
#include "support/settings/ParsedCommandLine.h"
#include "support/settings/SettingsFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace qz::viewer {
namespace {

using Args = std::vector<std::string>;

using Parsed = testkit::ParsedCommandLine<ViewerOptions>;

Parsed parse(const Args& args) {
    return testkit::parseCapturing<ViewerOptions>("qz-viewer", args, parseViewerCommandLine);
}

std::string joined(const Args& args) { return testkit::joinedArgs(args); }

TEST(ViewerCommandLine, Defaults) {
    const Parsed p = parse({});
    ASSERT_TRUE(p.ok) << p.errors;
    const ViewerOptions& o = p.options;
    EXPECT_EQ(o.gameDir, "");
    EXPECT_EQ(o.drm, "");
    EXPECT_FALSE(o.level);
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(o.fov, 60.0f);
    EXPECT_EQ(o.frames, 0);
    EXPECT_TRUE(o.vsync);
    EXPECT_FALSE(o.cam);
    EXPECT_EQ(o.renderer, "auto");
    EXPECT_FALSE(o.noOverlay || o.fullscreen || o.animList || o.showCollision);
    EXPECT_EQ(o.animTime, 0.0);
    EXPECT_EQ(o.waterDebug, 0);
    EXPECT_EQ(o.graphics, app::GraphicsSettings());
    EXPECT_EQ(o.resolved, app::resolveGraphics(app::GraphicsSettings()));
}

TEST(ViewerCommandLine, RejectedCommandLines) {
    struct Case {
        Args args;
        std::string message;
    };
    const std::string invalid = "invalid --width/--height/--fov/--frames\n";
    const Case cases[] = {
        {{"--help"}, ""},
        {{"--drm", "x", "-h", "--bogus"}, ""},
        {{"--bogus", "x", "-h"}, "unknown option --bogus\n"},
        {{"--game-dir"}, "missing value for --game-dir\n"},
        {{"--level", "--bogus"}, "missing value for --bogus\n"},
        {{"--bogus", "x"}, "unknown option --bogus\n"},
        {{"word", "--level"}, "unknown option word\n"},
        {{"--renderer", "OpenGL", "--width", "0"}, "--renderer wants auto, opengl or vulkan\n"},
        {{"--renderer", "OpenGL", "--bogus", "x"}, "unknown option --bogus\n"},
        {{"--width", "0"}, invalid},
        {{"--width", "wide"}, invalid},
        {{"--height", "-3"}, invalid},
        {{"--fov", "1"}, invalid},
        {{"--fov", "179"}, invalid},
        {{"--fov", "nan"}, invalid},
        {{"--frames", "-1"}, invalid},
        {{"--frames", "-1", "--screenshot", "s.ppm"}, invalid},
        {{"--cam", "1,2,3,4"}, "--cam wants X,Y,Z,YAW,PITCH\n"},
        {{"--cam", "1;2;3;4;5"}, "--cam wants X,Y,Z,YAW,PITCH\n"},
        // A camera or a preview time that is no number, in any field.
        {{"--cam", "nan,0,700,0,0"}, "--cam: nan,0,700,0,0 is out of range (X,Y,Z,YAW,PITCH numbers)\n"},
        {{"--cam", "0,0,700,0,-inf"}, "--cam: 0,0,700,0,-inf is out of range (X,Y,Z,YAW,PITCH numbers)\n"},
        {{"--cam", "0,1e39,700,0,0"}, "--cam: 0,1e39,700,0,0 is out of range (X,Y,Z,YAW,PITCH numbers)\n"},
        {{"--cam", "0,0,700,NAN,0,1"}, "--cam: 0,0,700,NAN,0,1 is out of range (X,Y,Z,YAW,PITCH numbers)\n"},
        {{"--anim-time", "nan"}, "--anim-time: nan is out of range (a number of seconds)\n"},
        {{"--anim-time", "-Infinity"}, "--anim-time: -Infinity is out of range (a number of seconds)\n"},
        {{"--anim-time", "1e400"}, "--anim-time: 1e400 is out of range (a number of seconds)\n"},
        {{"--shadows", "yes", "--bogus", "x"}, "--shadows wants on or off\n"},
        {{"--shaders", "gen"}, "--shaders wants original or generic\n"},
        {{"--rt", "full", "--preset", "original"}, "rt needs the enhanced preset\n"},
        {{"--msaa", "3"}, "msaa must be 1, 2, 4 or 8\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << joined(c.args);
        EXPECT_EQ(p.errors, c.message) << joined(c.args);
    }
}

TEST(ViewerCommandLine, AcceptedValues) {
    const Parsed p = parse({"--game-dir", "/games/cr", "--drm", "pc-w\\vessra.drm", "--level", "--width", " +800px",
                            "--height", "99999999999", "--fov", "178.9", "--frames", "frames", "--no-vsync", "--cam",
                            "1.5,-2,3,90,-10,99", "--renderer", "vulkan", "--no-overlay", "--fullscreen", "--anim",
                            "#3", "--anim-list", "--anim-time", "2.5s", "--show-collision", "--water-debug", "4",
                            "--msaa", "2", "--weather", "rain"});
    ASSERT_TRUE(p.ok) << p.errors;
    const ViewerOptions& o = p.options;
    EXPECT_EQ(o.gameDir, "/games/cr");
    EXPECT_EQ(o.drm, "pc-w\\vessra.drm");
    EXPECT_TRUE(o.level);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(o.fov, 178.9f);
    EXPECT_EQ(o.frames, 0);
    EXPECT_FALSE(o.vsync);
    ASSERT_TRUE(o.cam);
    EXPECT_EQ(*o.cam, (std::array<float, 5>{1.5f, -2.0f, 3.0f, 90.0f, -10.0f}));
    EXPECT_EQ(o.renderer, "vulkan");
    EXPECT_TRUE(o.noOverlay && o.fullscreen && o.animList && o.showCollision);
    EXPECT_EQ(o.anim, "#3");
    EXPECT_EQ(o.animTime, 2.5);
    EXPECT_EQ(o.waterDebug, 4);
    EXPECT_EQ(o.graphics.msaa, 2);
    EXPECT_EQ(o.graphics.weather, "rain");
    EXPECT_EQ(o.resolved.msaaSamples, 2);
    EXPECT_EQ(o.resolved.weather, 2); // rain
}

TEST(ViewerCommandLine, ScreenshotRaisesTheFrameCount) {
    struct Case {
        Args args;
        int frames;
    };
    const Case cases[] = {
        {{"--screenshot", "s.ppm"}, 1},
        {{"--frames", "0", "--screenshot", "s.ppm"}, 1},
        {{"--screenshot", "s.ppm", "--frames", "7"}, 7},
        {{"--frames", "7"}, 7},
        {{"--fov", "1.5"}, 0},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << joined(c.args) << p.errors;
        EXPECT_EQ(p.options.frames, c.frames) << joined(c.args);
    }
}

TEST(ViewerCommandLine, SettingsFilesComeFirstAndLaterFlagsWin) {
    testkit::TempDir dir;
    testkit::writeTextFile(dir / "a.json", R"({"game_dir": "/a", "drm": "pc-w\\a.drm", "width": 640,
        "height": 480, "fov": 70, "vsync": false, "renderer": "vulkan", "graphics": {"msaa": 4}})");
    testkit::writeTextFile(dir / "b.json", R"({"game_dir": "/b", "width": 1024, "fullscreen": true})");
    const std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();

    const Parsed p = parse({"--config", a, "--width", "300", "--config", b});
    ASSERT_TRUE(p.ok) << p.errors;
    const ViewerOptions& o = p.options;
    EXPECT_EQ(o.width, 300);          // the command line wins over both files
    EXPECT_EQ(o.gameDir, "/b");       // the second file wins field by field ...
    EXPECT_EQ(o.drm, "");             // ... including fields it leaves at their defaults
    EXPECT_EQ(o.height, 720);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.renderer, "auto");
    EXPECT_EQ(o.graphics.msaa, 0);

    const Parsed one = parse({"--renderer", "opengl", "--config", a});
    ASSERT_TRUE(one.ok) << one.errors;
    EXPECT_EQ(one.options.renderer, "opengl");
    EXPECT_EQ(one.options.drm, "pc-w\\a.drm");
    EXPECT_EQ(one.options.fov, 70.0f);
    EXPECT_FALSE(one.options.vsync);
    EXPECT_EQ(one.options.resolved.msaaSamples, 4);

    testkit::writeTextFile(dir / "bad.json", R"({"width": 0})");
    const Parsed bad = parse({"--config", (dir / "bad.json").string()});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errors.rfind("--config: " + (dir / "bad.json").string() + ": ", 0), 0u) << bad.errors;

    // A lone "--config" is a missing value; the pre-pass needs a value after it.
    const Parsed lone = parse({"--config"});
    EXPECT_FALSE(lone.ok);
    EXPECT_EQ(lone.errors, "missing value for --config\n");
}

TEST(ViewerCommandLine, UsageText) {
    std::istringstream in{std::string(kViewerUsage)};
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "usage: qz-viewer [--game-dir DIR] [--drm pc-w\\\\x.drm] [--width W --height H] [--fov DEG]");
    for (size_t i = 1; i <= 12; ++i) {
        EXPECT_EQ(lines[i].substr(0, 18), std::string(17, ' ') + "[") << i;
    }
    EXPECT_EQ(lines[1], std::string(17, ' ') +
                            "[--frames N] [--screenshot out.ppm] [--no-vsync] [--cam X,Y,Z,YAW,PITCH] [--level]");
    EXPECT_EQ(lines[12], std::string(17, ' ') + "[--brightness 0.5..2.0] [--tonemap original|agx] [--config "
                                                "config.json]  (launcher settings; later flags override)");
    EXPECT_EQ(lines[13], "controls: hold RMB to mouse look, WASD move, Q/E down/up, Shift fast, wheel speed,");
    EXPECT_EQ(lines[14], std::string(10, ' ') +
                             "gamepad sticks + triggers, V vsync, L lighting, C backface cull, F1 overlay, Esc quit");
    EXPECT_EQ(kViewerUsage.back(), '\n');
    EXPECT_EQ(kViewerUsage.find('%'), std::string_view::npos);
}

} // namespace
} // namespace qz::viewer
