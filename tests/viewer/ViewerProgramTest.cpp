// The viewer program run in this process on SDL's offscreen video driver,
// with a renderer that draws nothing and records what it is handed.
#include "viewer/ViewerApp.h"

#include "RecordingRenderer.h"
#include "ViewerFixture.h"

#include "viewer/CollisionView.h"
#include "viewer/FlyCamera.h"
#include "viewer/ViewerCommandLine.h"

#include "support/process/ArgVector.h"
#include "support/archive/Archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qz::viewer {
namespace {

using test::Recording;

/// Sets an environment variable (or unsets it, for null) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

struct Ran {
    int status = -1;
    std::string err, out;
};

class ViewerProgram : public ::testing::Test {
protected:
    /// Runs the viewer with `args` (the program name added) and the recording
    /// renderer; its standard output and error are captured.
    Ran run(const std::vector<std::string>& args) {
        testkit::ArgVector argv("qz-viewer", args);
        const render::RendererFactory factory = [this](bool vulkan) {
            made.push_back(vulkan);
            return std::make_unique<test::RecordingRenderer>(rec);
        };
        Ran r;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        r.status = runViewer(argv.argc(), argv.argv(), factory);
        r.err = ::testing::internal::GetCapturedStderr();
        r.out = ::testing::internal::GetCapturedStdout();
        return r;
    }

    /// The overlay line of the first frame that begins with `prefix`.
    std::string overlayLine(const std::string& prefix, size_t frame = 0) const {
        for (const std::string& l : rec.frames.at(frame).overlay)
            if (l.rfind(prefix, 0) == 0) return l;
        return "(no line " + prefix + ")";
    }

    /// Whether the first frame's overlay holds `line`.
    bool overlayHas(const std::string& line) const {
        const std::vector<std::string>& lines = rec.frames.at(0).overlay;
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
    Recording rec;
    std::vector<bool> made; ///< per renderer the factory made: Vulkan or not
    const std::string game_ = test::viewerInstall().string();
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void expectNear(glm::vec3 got, glm::vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

TEST_F(ViewerProgram, PlaceholderRun) {
    const Ran r = run({"--frames", "3", "--width", "64", "--height", "48", "--renderer", "opengl"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(made, std::vector<bool>{false});
    EXPECT_EQ(rec.uploads, 1);
    ASSERT_EQ(rec.frames.size(), 3u);
    EXPECT_EQ(rec.presents, 3);
    EXPECT_EQ(rec.shutdowns, 1);
    EXPECT_EQ(rec.destroyed, 1);
    EXPECT_EQ(rec.vsyncCalls, std::vector<bool>{true});
    for (size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(rec.frames[f].viewport.width, 64);
        EXPECT_EQ(rec.frames[f].viewport.height, 48);
        EXPECT_EQ(rec.frames[f].options.time, float(f) / 60.0f);
        EXPECT_TRUE(rec.frames[f].options.lighting);
        EXPECT_TRUE(rec.frames[f].lines.empty());
    }
    const render::Camera& cam = rec.frames[0].camera;
    expectNear(cam.position, glm::vec3(-1100, -1300, 700)); // no input: the camera stays
    EXPECT_EQ(cam.fovDeg, 60.0f);
    EXPECT_EQ(cam.zNear, 1.0f);
    EXPECT_EQ(cam.zFar, 100000.0f);
    EXPECT_EQ(rec.frames[0].overlay.front(),
              "!PLACEHOLDER SCENE (no --drm given; synthetic checker cubes, no game data)");
    EXPECT_TRUE(contains(overlayLine("cam "), "| yaw 49.8 pitch -19.4 | speed 500/s | tick ")) << overlayLine("cam ");
    EXPECT_EQ(overlayLine("Quillmoor"), "Quillmoor qz-viewer | 0.0 FPS (0.00 ms) | vsync on | lambert | cull on");
    EXPECT_EQ(overlayLine("opengl |").rfind("opengl | preset enhanced | msaa ", 0), 0u);
    EXPECT_EQ(overlayLine("recording"), "recording renderer");
    EXPECT_EQ(overlayLine("RT "), "RT shadows | unsupported -> shadow map"); // rt auto under the enhanced preset
    EXPECT_EQ(overlayLine("64x48"), "64x48 aspect 1.333 | vFOV 60.0 hFOV 75.2 (Hor+)");
    EXPECT_EQ(overlayLine("meshes"), "meshes 26 | textures 3 | placeholder YES | warnings 0");

    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "qz-viewer: recording renderer\n"));
    EXPECT_TRUE(contains(r.err, "qz-viewer: PLACEHOLDER SCENE (no --drm given; synthetic checker cubes, no game data) "
                                "| 26 meshes, 3 textures (rgba8 1, bgra8 1, bc1 1, bc2 0, bc3 0)\n"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "qz-viewer: 3 frames, ")) << r.err;
    EXPECT_FALSE(contains(r.err, "frame time"));
    EXPECT_FALSE(contains(r.err, "warning"));
}

TEST_F(ViewerProgram, TimingLineAfterTheWarmUp) {
    const Ran twelve = run({"--frames", "12", "--width", "16", "--height", "16", "--no-vsync"});
    ASSERT_EQ(twelve.status, 0) << twelve.err;
    EXPECT_EQ(rec.frames.size(), 12u);
    EXPECT_TRUE(contains(twelve.err, "qz-viewer: 12 frames, ")) << twelve.err;
    EXPECT_TRUE(contains(twelve.err, " ms avg over 1 frames (after 11 warm-up)\n")) << twelve.err;
    EXPECT_EQ(rec.vsyncCalls, std::vector<bool>{false});
    EXPECT_TRUE(contains(overlayLine("Quillmoor"), "| vsync off |"));

    rec = Recording();
    const Ran eleven = run({"--frames", "11", "--width", "16", "--height", "16"});
    ASSERT_EQ(eleven.status, 0) << eleven.err;
    EXPECT_TRUE(contains(eleven.err, "qz-viewer: 11 frames, "));
    EXPECT_FALSE(contains(eleven.err, "frame time"));
}

TEST_F(ViewerProgram, ScreenshotOfTheLastFrame) {
    testkit::TempDir dir;
    const std::string path = (dir / "shot.ppm").string();
    const Ran r = run({"--screenshot", path, "--width", "20", "--height", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rec.frames.size(), 1u); // a screenshot alone runs one frame
    EXPECT_EQ(rec.presents, 1);
    const std::vector<uint8_t> file = testkit::readFile(path);
    const std::string header = "P6\n20 10\n255\n";
    ASSERT_EQ(file.size(), header.size() + 20 * 10 * 3);
    EXPECT_EQ(std::string(file.begin(), file.begin() + long(header.size())), header);
    for (size_t i = 0; i < 600; ++i) ASSERT_EQ(file[header.size() + i], uint8_t(i * 7)) << i;
    EXPECT_TRUE(contains(r.err, "qz-viewer: wrote " + path + " (20x10)\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "qz-viewer: 1 frames, "));
}

TEST_F(ViewerProgram, AFailedScreenshotEndsAtOnce) {
    testkit::TempDir dir;
    const std::string path = (dir / "no-such-dir" / "shot.ppm").string();
    const Ran r = run({"--screenshot", path, "--frames", "2", "--width", "20", "--height", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "qz-viewer: cannot write " + path + "\n")) << r.err;
    EXPECT_FALSE(contains(r.err, " frames, "));
    EXPECT_EQ(rec.frames.size(), 2u);
    EXPECT_EQ(rec.presents, 1); // the last frame is not presented
    EXPECT_EQ(rec.shutdowns, 0);
    EXPECT_EQ(rec.destroyed, 1);
}

TEST_F(ViewerProgram, RendererFailures) {
    rec.initError = "no context today";
    const Ran init = run({"--renderer", "vulkan"});
    EXPECT_EQ(init.status, 1);
    EXPECT_TRUE(contains(init.err, "qz-viewer: no context today\n")) << init.err;
    EXPECT_TRUE(rec.frames.empty());
    EXPECT_EQ(rec.destroyed, 1);
    EXPECT_EQ(made, std::vector<bool>{true});

    rec = Recording();
    rec.prepareError = "no driver";
    const Ran opengl = run({"--renderer", "opengl"});
    EXPECT_EQ(opengl.status, 77);
    EXPECT_EQ(opengl.err, "qz-viewer: opengl renderer unavailable: no driver; skipping\n");

    rec = Recording();
    rec.prepareError = "no driver";
    const Ran automatic = run({});
    EXPECT_EQ(automatic.status, 77);
    EXPECT_EQ(automatic.err, "qz-viewer: Vulkan unavailable (no driver), falling back to OpenGL\n"
                             "qz-viewer: auto renderer unavailable: no driver; skipping\n");
}

TEST_F(ViewerProgram, AutoChoiceNamesTheRendererItFound) {
    const Ran r = run({"--frames", "1", "--width", "16", "--height", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(overlayLine("vulkan |").rfind("vulkan | preset ", 0), 0u);
}

TEST_F(ViewerProgram, NoDisplay) {
    const ScopedEnv x11("SDL_VIDEODRIVER", "x11");
    const ScopedEnv display("DISPLAY", nullptr);
    const Ran r = run({});
    EXPECT_EQ(r.status, 77);
    EXPECT_EQ(r.err.rfind("qz-viewer: SDL_Init failed (", 0), 0u) << r.err;
    EXPECT_TRUE(contains(r.err, "); no display, skipping\n"));
    EXPECT_TRUE(made.empty());
}

TEST_F(ViewerProgram, CommandLineAndQueryFailuresComeBeforeTheDisplay) {
    const Ran usage = run({"--bogus", "1"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "unknown option --bogus\n" + std::string(kViewerUsage));
    const Ran query = run({"--anim", "1"});
    EXPECT_EQ(query.status, 2);
    EXPECT_EQ(query.err, "qz-viewer: --anim/--anim-list need --game-dir and --drm\n");
    const Ran list = run({"--game-dir", game_, "--drm", testkit::sample::kRunner, "--anim-list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out.rfind("index\tid\tkeys\tseconds\tname\n#0\t3500\t", 0), 0u) << list.out;
    EXPECT_TRUE(made.empty());
}

TEST_F(ViewerProgram, VsyncRefused) {
    rec.vsyncWorks = false;
    const Ran r = run({"--frames", "1", "--width", "16", "--height", "16"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(rec.vsyncCalls, std::vector<bool>{true});
    EXPECT_TRUE(contains(overlayLine("Quillmoor"), "| vsync off |"));
}

TEST_F(ViewerProgram, OverlayHiddenAndCameraGiven) {
    const Ran r = run({"--frames", "2", "--width", "16", "--height", "16", "--no-overlay", "--cam", "1,2,3,90,100",
                       "--fov", "45"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(rec.frames.size(), 2u);
    EXPECT_TRUE(rec.frames[0].overlay.empty());
    const render::Camera& cam = rec.frames[0].camera;
    expectNear(cam.position, glm::vec3(1, 2, 3));
    EXPECT_NEAR(cam.yaw, 1.5707963f, 1e-6f);
    EXPECT_EQ(cam.pitch, kPitchLimit); // clamped on the first frame
    EXPECT_EQ(cam.fovDeg, 45.0f);
}

TEST_F(ViewerProgram, WarningsOfTheSceneAndTheUpload) {
    rec.uploadWarnings = {"upload said this"};
    const Ran r = run({"--game-dir", game_, "--drm", "pc-w\\none.drm", "--frames", "1", "--width", "16",
                       "--height", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "qz-viewer: warning: loading pc-w\\none.drm failed: not in bigfile: pc-w\\none.drm\n"
                                "qz-viewer: warning: upload said this\n"))
        << r.err;
    EXPECT_EQ(rec.frames[0].overlay.front(), "!PLACEHOLDER SCENE (loading pc-w\\none.drm failed)");
    EXPECT_TRUE(overlayHas("!warning: loading pc-w\\none.drm failed: not in bigfile: pc-w\\none.drm"));
    EXPECT_TRUE(contains(overlayLine("meshes"), "| warnings 2"));
}

TEST_F(ViewerProgram, CollisionLinesReachTheRenderer) {
    const Ran r = run({"--game-dir", game_, "--drm", testkit::viewer_units::kCollisionUnit, "--level",
                       "--show-collision", "--frames", "1", "--width", "16", "--height", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "qz-viewer: collision: 3 faces, 3 markup polylines\n")) << r.err;
    ASSERT_EQ(rec.frames.size(), 1u);
    EXPECT_EQ(rec.frames[0].lines.size(), 18u);
    EXPECT_EQ(rec.frames[0].lines[0].colour, kFaceColour);
    EXPECT_EQ(overlayLine("collision: "), "collision: 3 faces, 3 markup polylines");

    rec = Recording();
    const Ran failed = run({"--game-dir", game_, "--drm", testkit::sample::kRunner, "--show-collision", "--frames",
                            "1", "--width", "16", "--height", "16"});
    ASSERT_EQ(failed.status, 0) << failed.err;
    EXPECT_TRUE(rec.frames[0].lines.empty());
    EXPECT_TRUE(contains(failed.err, std::string("qz-viewer: warning: --show-collision: ") + testkit::sample::kRunner))
        << failed.err;
}

TEST_F(ViewerProgram, AnimationPreview) {
    const Ran r = run({"--game-dir", game_, "--drm", testkit::sample::kRunner, "--anim", "run", "--anim-time", "-0.5",
                       "--frames", "2", "--width", "16", "--height", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(rec.updates.empty()); // posed once at start-up
    const std::string line = overlayLine("anim 3501 'run' | 8 keys | t ");
    EXPECT_TRUE(contains(line, " s (looping)")) << line;
    EXPECT_FALSE(contains(r.err, "--anim: no skinned mesh"));
}

TEST_F(ViewerProgram, APreviewWithoutSkinnedMeshesIsDropped) {
    rec.acceptUpdates = false;
    const Ran r = run({"--game-dir", game_, "--drm", testkit::sample::kRunner, "--anim", "run", "--frames", "3",
                       "--width", "16", "--height", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t startUpUpdates = rec.updates.size();
    EXPECT_GT(startUpUpdates, 0u);
    EXPECT_TRUE(overlayHas("!warning: --anim: no skinned mesh with a skeleton in this scene"));
    EXPECT_EQ(overlayLine("anim "), "(no line anim )");
    EXPECT_FALSE(contains(r.err, "no skinned mesh")); // the warnings were printed before
    // Without a preview the frames pose nothing more.
    EXPECT_EQ(rec.updates.size(), startUpUpdates);
}

} // namespace
} // namespace qz::viewer
