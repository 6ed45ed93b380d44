// The built qz-viewer on the synthetic install, on both real back ends:
// OpenGL on Mesa's llvmpipe through SDL's offscreen video driver, Vulkan on
// lavapipe through an Xvfb server of the test's own. The screenshots are
// read back with Pillow (python3-pil) as an independent PPM reader.
#include "ViewerFixture.h"

#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/settings/SettingsFiles.h"
#include "support/process/XvfbServer.h"
#include "viewer/ViewerCommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions(); // MesaLeakCheckOptions.cpp

namespace qz::viewer {
namespace {

using testkit::EnvChange;
using testkit::ProcessResult;

/// The largest mean absolute difference per channel (of 255) allowed
/// between the OpenGL and the Vulkan screenshot of the same frame. The two
/// back ends draw the same generic shading and post pass; what remains is
/// rasterisation and filtering detail (measured: about 0.3).
constexpr double kMaxMeanDifference = 4.0;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

/// Where Mesa keeps its shader disk cache for this process's environment:
/// MESA_SHADER_CACHE_DIR, else $XDG_CACHE_HOME/mesa_shader_cache, else
/// $HOME/.cache/mesa_shader_cache; empty when none of them is set.
std::string mesaShaderCache() {
    if (const char* dir = std::getenv("MESA_SHADER_CACHE_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/mesa_shader_cache";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/mesa_shader_cache";
    return {};
}

/// The environment every child gets: a private cache directory (for the
/// Vulkan pipeline cache, which parallel runs must not share) while Mesa's
/// own shader cache stays where the other driver tests keep it, and the
/// leak checker told about the drivers' own allocations, as in this
/// program (MesaLeakCheckOptions.cpp).
std::vector<EnvChange> commonEnv(const testkit::TempDir& scratch) {
    std::vector<EnvChange> env = {{"XDG_CACHE_HOME", (scratch / "cache").string()},
                                  testkit::childLeakCheckEnv(scratch.path(), __lsan_default_suppressions())};
    if (const std::string mesa = mesaShaderCache(); !mesa.empty()) env.push_back({"MESA_SHADER_CACHE_DIR", mesa});
    return env;
}

std::vector<EnvChange> glEnv(const testkit::TempDir& scratch) {
    std::vector<EnvChange> env = commonEnv(scratch);
    const std::vector<EnvChange> gl = testkit::offscreenGlEnv();
    env.insert(env.end(), gl.begin(), gl.end());
    return env;
}

std::vector<EnvChange> vkEnv(const testkit::TempDir& scratch) {
    std::vector<EnvChange> env = commonEnv(scratch);
    env.push_back({"SDL_VIDEODRIVER", "x11"}); // DISPLAY: ensureXDisplay's server, inherited
    return env;
}

ProcessResult viewer(std::vector<std::string> args, const std::vector<EnvChange>& env) {
    args.insert(args.begin(), QZ_VIEWER_EXE);
    return testkit::runProcess(args, env);
}

/// What Pillow makes of the images: per image its format, mode, size and
/// number of distinct colours; for two images also the mean absolute
/// difference of each channel.
struct Pictures {
    struct Picture {
        std::string format, mode;
        int width = 0, height = 0;
        long colours = 0;
    };
    std::vector<Picture> pictures;
    std::vector<double> meanDifference;
};

constexpr const char* kPillowScript = R"(
import sys
from PIL import Image, ImageChops, ImageStat
images = [Image.open(p) for p in sys.argv[1:]]
for im in images:
    print(im.format, im.mode, im.size[0], im.size[1], len(im.convert('RGB').getcolors(1 << 24)))
if len(images) == 2:
    a, b = (im.convert('RGB') for im in images)
    print(' '.join('%.4f' % d for d in ImageStat.Stat(ImageChops.difference(a, b)).mean))
)";

Pictures readPictures(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> argv = {QZ_PYTHON3, "-c", kPillowScript};
    for (const auto& p : paths) argv.push_back(p.string());
    const ProcessResult r = testkit::runProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Pictures out;
    std::istringstream in(r.out);
    for (size_t i = 0; i < paths.size(); ++i) {
        Pictures::Picture p;
        in >> p.format >> p.mode >> p.width >> p.height >> p.colours;
        out.pictures.push_back(p);
    }
    for (double d = 0; in >> d;) out.meanDifference.push_back(d);
    return out;
}

/// The file starts with the binary PPM header of a kWidth x kHeight image.
void expectP6Header(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = testkit::readFile(path);
    const std::string header = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + size_t(kWidth) * kHeight * 3) << path;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(header.size())), header) << path;
}

/// The tick count of a run's closing line ("qz-viewer: N frames, T ticks, ...").
std::optional<uint64_t> ticksRun(const std::string& err) {
    const std::string::size_type at = err.find(" frames, ");
    if (at == std::string::npos) return std::nullopt;
    return std::stoull(err.substr(at + 9));
}

struct SceneCase {
    const char* name;
    std::vector<std::string> args;
    std::string stderrLine; ///< a line the run must print
    long minColours = 2;    ///< fewer colours in a picture: the scene was not drawn as it is
};

void PrintTo(const SceneCase& c, std::ostream* out) { *out << c.name; }

std::string install() { return test::viewerInstall().string(); }

class ViewerBlackBox : public ::testing::TestWithParam<SceneCase> {};

TEST_P(ViewerBlackBox, BothRenderersDrawTheSameFrame) {
    const SceneCase& c = GetParam();
    testkit::TempDir scratch;
    std::vector<std::string> args = {"--game-dir", install(), "--width", std::to_string(kWidth), "--height",
                                     std::to_string(kHeight), "--no-vsync", "--no-overlay", "--rt", "off"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const std::filesystem::path gl = scratch / "opengl.ppm", vk = scratch / "vulkan.ppm";
    std::vector<std::string> glArgs = args;
    glArgs.insert(glArgs.end(), {"--renderer", "opengl", "--screenshot", gl.string()});
    std::vector<std::string> vkArgs = args;
    vkArgs.insert(vkArgs.end(), {"--renderer", "vulkan", "--screenshot", vk.string()});
    // The first frame's clock runs from the loop's start, so a run that
    // took longer than a tick to reach its first frame (a loaded machine)
    // has moved an animation preview on by a tick or more: such a pair is
    // compared at the same tick count, run again until it is. (Without a
    // preview and without input the ticks move nothing.)
    const bool preview = std::find(c.args.begin(), c.args.end(), "--anim") != c.args.end();
    for (int attempt = 0;; ++attempt) {
        const ProcessResult glRun = viewer(glArgs, glEnv(scratch));
        if (glRun.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << glRun.err;
        ASSERT_EQ(glRun.exitCode, 0) << glRun.err;
        EXPECT_NE(glRun.err.find(c.stderrLine), std::string::npos) << glRun.err;
        EXPECT_NE(glRun.err.find("qz-viewer: wrote " + gl.string() + " (320x240)\n"), std::string::npos) << glRun.err;

        std::string why;
        if (!testkit::ensureXDisplay(why)) GTEST_SKIP() << "no X server for Vulkan: " << why;
        const ProcessResult vkRun = viewer(vkArgs, vkEnv(scratch));
        if (vkRun.exitCode == 77) GTEST_SKIP() << "no Vulkan driver: " << vkRun.err;
        ASSERT_EQ(vkRun.exitCode, 0) << vkRun.err;
        EXPECT_NE(vkRun.err.find(c.stderrLine), std::string::npos) << vkRun.err;
        const std::optional<uint64_t> glTicks = ticksRun(glRun.err), vkTicks = ticksRun(vkRun.err);
        ASSERT_TRUE(glTicks && vkTicks) << glRun.err << vkRun.err;
        if (!preview || *glTicks == *vkTicks) break;
        ASSERT_LT(attempt, 9) << "the two runs never drew their frame at the same tick";
    }

    expectP6Header(gl);
    expectP6Header(vk);
    const Pictures p = readPictures({gl, vk});
    ASSERT_EQ(p.pictures.size(), 2u);
    for (const Pictures::Picture& picture : p.pictures) {
        EXPECT_EQ(picture.format, "PPM");
        EXPECT_EQ(picture.mode, "RGB");
        EXPECT_EQ(picture.width, kWidth);
        EXPECT_EQ(picture.height, kHeight);
        EXPECT_GE(picture.colours, c.minColours) << "a flat picture, or a shape without its textures";
    }
    ASSERT_EQ(p.meanDifference.size(), 3u);
    for (double d : p.meanDifference) EXPECT_LT(d, kMaxMeanDifference) << "OpenGL and Vulkan disagree";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ViewerBlackBox,
    ::testing::Values(
        SceneCase{"unit", {"--drm", testkit::sample::kUnit, "--level", "--frames", "3"},
                  std::string("qz-viewer: ") + testkit::sample::kUnit + " (original game assets) | 10 meshes, "},
        // One frame: the pose is the one at --anim-time plus the ticks that
        // frame ran, the same on both. The runner stands textured in front
        // of the camera (drawn by its own translated programs).
        SceneCase{"runner", {"--drm", testkit::sample::kRunner, "--anim", "run", "--anim-time", "0.05", "--frames", "1"},
                  std::string("qz-viewer: ") + testkit::sample::kRunner + " (original game assets) | 3 meshes, ", 200},
        SceneCase{"gallery", {"--drm", testkit::viewer_units::kDormantUnit, "--level", "--frames", "3"},
                  std::string("qz-viewer: REAL TEXTURES from ") + testkit::viewer_units::kDormantUnit +
                      " on PLACEHOLDER quads (no meshes decoded) | 2 meshes, 2 textures"},
        SceneCase{"placeholder", {"--drm", "pc-w\\missing.drm", "--frames", "3"},
                  "qz-viewer: warning: loading pc-w\\missing.drm failed: not in bigfile: pc-w\\missing.drm\n"}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

/// Environment of a run that must not need a display.
std::vector<EnvChange> noDisplay(const testkit::TempDir& scratch) {
    std::vector<EnvChange> env = commonEnv(scratch);
    env.insert(env.end(), {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", std::nullopt}});
    return env;
}

// Every level unit of the sample install shows in the viewer as the
// README's example opens one (--level, OpenGL): its own scene, not the
// placeholder, and no warning line but the scene loader's counts of the
// sections it leaves to other readers.
TEST(ViewerRun, EveryLevelUnitOfTheSampleShowsWithoutAWarning) {
    testkit::TempDir scratch;
    for (const std::string& unit : testkit::sampleLevelUnits()) {
        SCOPED_TRACE(unit);
        const ProcessResult r = viewer({"--game-dir", install(), "--drm", unit, "--level", "--frames", "1", "--width",
                                        std::to_string(kWidth), "--height", std::to_string(kHeight), "--no-vsync",
                                        "--renderer", "opengl"},
                                       glEnv(scratch));
        if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("qz-viewer: " + unit + " (original game assets) | "), std::string::npos) << r.err;
        EXPECT_EQ(testkit::warningLines(r.err), std::vector<std::string>{}) << r.err;
    }
}

TEST(ViewerExit, AnimListWithoutADisplay) {
    testkit::TempDir scratch;
    const ProcessResult r =
        viewer({"--game-dir", install(), "--drm", testkit::sample::kRunner, "--anim-list"}, noDisplay(scratch));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "index\tid\tkeys\tseconds\tname\n"
                     "#0\t3500\t30\t1.00\tidle\n" // 30 frames of 100 / 3000 s
                     "#1\t3501\t8\t0.13\trun\n"); // 8 frames of 50 / 3000 s
    EXPECT_EQ(r.err, "");
}

TEST(ViewerExit, SigintAndSigtermEndTheViewerCleanly) {
    // Once the scene is up, far from its last frame: the loop ends at once
    // as when the window is closed, with the run's closing line.
    for (const int signal : {SIGINT, SIGTERM}) {
        testkit::TempDir scratch;
        const ProcessResult r = testkit::signalWhenReady(
            {QZ_VIEWER_EXE, "--game-dir", install(), "--drm", testkit::sample::kUnit, "--frames", "100000",
             "--renderer", "opengl", "--width", "160", "--height", "120"},
            glEnv(scratch), "(original game assets)", signal);
        if (r.exitCode == 77) GTEST_SKIP() << "no OpenGL 4.6 driver: " << r.err;
        EXPECT_EQ(r.signal, 0) << "signal " << signal << " did not end the viewer in time\n" << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.err.find(" frames, ") != std::string::npos) << r.err;
    }
}

TEST(ViewerExit, StatusCodes) {
    testkit::TempDir scratch;
    const std::string usage(kViewerUsage);
    struct Case {
        std::vector<std::string> args;
        std::vector<EnvChange> env;
        int status;
        std::string errStart; ///< how standard error begins
    };
    std::vector<EnvChange> noVulkan = glEnv(scratch);
    noVulkan.push_back({"VK_ICD_FILENAMES", (scratch / "no-such-icd.json").string()});
    const Case cases[] = {
        {{"-h"}, noDisplay(scratch), 2, usage},
        {{"--width", "0"}, noDisplay(scratch), 2, "invalid --width/--height/--fov/--frames\n" + usage},
        {{"--anim", "run"}, noDisplay(scratch), 2, "qz-viewer: --anim/--anim-list need --game-dir and --drm\n"},
        {{"--game-dir", install(), "--drm", testkit::sample::kRunner, "--anim", "walk"}, noDisplay(scratch), 2,
         std::string("qz-viewer: --anim walk: no such animation in ") + testkit::sample::kRunner + "\n"},
        {{"--game-dir", (scratch / "empty").string(), "--drm", testkit::sample::kRunner, "--anim", "run"},
         noDisplay(scratch), 1, "qz-viewer: --anim: "},
        {{}, noDisplay(scratch), 77, "qz-viewer: SDL_Init failed ("},
        {{"--renderer", "vulkan"}, noVulkan, 77, "qz-viewer: vulkan renderer unavailable: "},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        const ProcessResult r = viewer(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.status) << line << "\n" << r.err;
        EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << line;
        if (c.status == 77) {
            EXPECT_TRUE(r.err.ends_with(" skipping\n")) << r.err;
        }
    }
}

} // namespace
} // namespace qz::viewer
