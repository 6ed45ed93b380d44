// FSR 3 on the Vulkan renderer: the viewer's frame of the sample unit at
// 1280x720 with the FSR upscaler in "performance" quality (the scene drawn
// at 640x360 and upscaled by the project's provider), against the same
// frame drawn natively (BM_VulkanFsrFrame_baseline). The ratio is FSR /
// native frame time; the goal is 0.5 or less (the point of upscaling is a
// cheaper frame). Vsync off, ray tracing off, no overlay, under an X server
// (Xvfb started on demand).
#include "render/DisplayStart.h"
#include "render/factory/RendererFactory.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"
#include "viewer/FlyCamera.h"
#include "viewer/ViewerCommandLine.h"
#include "viewer/ViewerFrame.h"
#include "viewer/ViewerScene.h"

#include "support/process/ArgVector.h"
#include "support/sample/SampleInstall.h"
#include "support/process/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace qz;

/// Frames drawn before timing starts (shader and pipeline warm-up, FSR history).
constexpr int kWarmUp = 11;

void BM_FsrFrame(benchmark::State& state, bool fsr) {
    std::string why;
    if (!testkit::ensureXDisplay(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const std::string dir = testkit::processSampleInstall().string();
    testkit::ArgVector argv("qz-viewer", {"--game-dir", dir, "--drm", "pc-w\\sample_unit.drm", "--level", "--width",
                                          "1280", "--height", "720", "--no-vsync", "--rt", "off", "--renderer",
                                          "vulkan"});
    viewer::ViewerOptions options;
    if (!viewer::parseViewerCommandLine(argv.argc(), argv.argv(), options)) {
        state.SkipWithError("bad viewer command line");
        return;
    }
    std::string description;
    const scene::SceneData scene = viewer::loadViewerScene(options, description);
    if (scene.meshes.empty() || description.starts_with(viewer::kPlaceholderPrefix)) {
        state.SkipWithError("the sample unit did not load");
        return;
    }
    const render::DisplayRequest request{"qz_bench", options.renderer, "qz_bench fsr", options.width, options.height,
                                         false, false};
    std::unique_ptr<app::sdl::SdlSession> session;
    render::RenderWindow display;
    if (render::startDisplay(request, render::createRenderer, session, display)) {
        state.SkipWithError("vulkan: no display (see the message above)");
        return;
    }
    render::Renderer* renderer = display.renderer.get();
    if (fsr && !renderer->fsrAvailable()) {
        state.SkipWithError(("FSR unavailable: " + renderer->fsrStatus()).c_str());
        return;
    }
    renderer->uploadScene(scene);
    const viewer::FlyCamera fly = viewer::frameCamera(scene, description, options.fov);
    render::Viewport viewport;
    display.window->pixelSize(viewport.width, viewport.height);
    const viewer::ViewerToggles toggles;
    int frame = 0;
    auto draw = [&] {
        render::FrameOptions o = viewer::viewerFrameOptions(options.resolved, toggles, 0, frame++);
        o.upscaler = fsr ? 1 : 0;
        o.fsrQuality = 3;  // performance: half the display size each way
        renderer->drawFrame(fly.camera, viewport, o);
        renderer->present();
    };
    for (int i = 0; i < kWarmUp; ++i) draw();
    for (auto _ : state) draw();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(renderer->fsrStatus());
    renderer->shutdown();
}

void BM_VulkanFsrFrame(benchmark::State& state) { BM_FsrFrame(state, true); }
BENCHMARK(BM_VulkanFsrFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_VulkanFsrFrame_baseline(benchmark::State& state) { BM_FsrFrame(state, false); }
BENCHMARK(BM_VulkanFsrFrame_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
