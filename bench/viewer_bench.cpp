// The viewer's frame on each back end: the sample unit built as a level unit
// at 1280x720, framed as qz-viewer frames it, one drawFrame and present per
// iteration with vsync off, ray tracing off (so that both back ends draw
// the same passes) and no overlay. BM_ViewerUnitFrame is the
// Vulkan renderer, its baseline the OpenGL renderer on the same scene; the
// ratio is Vulkan / OpenGL frame time (the rendering goal: within 1.5x).
// Both run under an X server (Xvfb started on demand), OpenGL through GLX
// with the Mesa version overrides the tests use.
//
// BM_VulkanFsrFrame is the same Vulkan frame with the FSR upscaler in
// "performance" quality (the scene drawn at 640x360 and upscaled by the
// project's provider), its baseline the frame drawn natively; the ratio is
// FSR / native frame time (the goal: 0.5 or less, the point of upscaling
// being a cheaper frame). Both print the renderer's GPU intervals at
// shutdown (QZ_VK_PRESENT_STATS), and the FSR run's counter "fsr_share" is
// the upscale and frame-generation dispatches' ("FSR/end") share of the
// frame's GPU time over the timed frames.
#include "render/DisplayStart.h"
#include "render/factory/RendererFactory.h"
#include "render/vk/VkRenderer.h"
#include "sdl/SdlSession.h"
#include "sdl/SdlWindow.h"
#include "viewer/FlyCamera.h"
#include "viewer/ViewerCommandLine.h"
#include "viewer/ViewerFrame.h"
#include "viewer/ViewerScene.h"

#include "support/process/ArgVector.h"
#include "support/archive/Archive.h"
#include "support/sample/SampleInstall.h"
#include "support/process/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <numeric>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qz;

/// Frames drawn before timing starts (shader and pipeline warm-up).
constexpr int kWarmUp = 11;

/// The viewer's options for the benchmark's command line on `renderer`.
bool benchOptions(const char* renderer, viewer::ViewerOptions& options) {
    const std::string dir = testkit::processSampleInstall().string();
    testkit::ArgVector argv("qz-viewer", {"--game-dir", dir, "--drm", "pc-w\\sample_unit.drm", "--level", "--width",
                                          "1280", "--height", "720", "--no-vsync", "--rt", "off", "--renderer",
                                          renderer});
    return viewer::parseViewerCommandLine(argv.argc(), argv.argv(), options);
}

/// The share of the GPU time of the frames from `from` on that the FSR
/// dispatches (the last interval) took; 0 with no such frame.
double fsrShare(const std::vector<render::vk::GpuFrameTimes>& frames, std::size_t from) {
    double fsr = 0.0;
    double all = 0.0;
    for (std::size_t i = from; i < frames.size(); ++i) {
        fsr += frames[i].back();
        all += std::accumulate(frames[i].begin(), frames[i].end(), 0.0);
    }
    return all > 0.0 ? fsr / all : 0.0;
}

/// Draws the frame on `rendererName`; `adjust` changes the frame options
/// (empty: the viewer's own). With `needFsr` the run is skipped where FSR
/// cannot run.
void BM_ViewerFrame(benchmark::State& state, const char* rendererName,
                    std::function<void(render::FrameOptions&)> const& adjust = {}, bool needFsr = false) {
    std::string why;
    if (!testkit::ensureXDisplay(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The FSR runs print the GPU intervals at shutdown: "FSR/end" is the
    // upscale and frame-generation dispatches' share of the frame.
    if (needFsr) setenv("QZ_VK_PRESENT_STATS", "1", 1);
    setenv("MESA_GL_VERSION_OVERRIDE", "4.6", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "460", 0);

    viewer::ViewerOptions options;
    if (!benchOptions(rendererName, options)) {
        state.SkipWithError("bad viewer command line");
        return;
    }
    std::string description;
    const scene::SceneData scene = viewer::loadViewerScene(options, description);
    if (scene.meshes.empty() || description.starts_with(viewer::kPlaceholderPrefix)) {
        state.SkipWithError("the sample unit did not load");
        return;
    }

    // The viewer's own display start-up; it prints why it failed.
    const render::DisplayRequest request{"qz_bench", options.renderer, "qz_bench viewer", options.width,
                                         options.height, false, false};
    std::unique_ptr<app::sdl::SdlSession> session;
    render::RenderWindow display;
    if (render::startDisplay(request, render::createRenderer, session, display)) {
        state.SkipWithError((std::string(rendererName) + ": no display (see the message above)").c_str());
        return;
    }
    render::Renderer* renderer = display.renderer.get();
    app::sdl::SdlWindow* window = display.window.get();
    if (needFsr && !renderer->fsrAvailable()) {
        state.SkipWithError(("FSR unavailable: " + renderer->fsrStatus()).c_str());
        return;
    }
    renderer->uploadScene(scene);
    const viewer::FlyCamera fly = viewer::frameCamera(scene, description, options.fov);

    render::Viewport viewport;
    window->pixelSize(viewport.width, viewport.height);
    const viewer::ViewerToggles toggles;
    int frame = 0;
    auto draw = [&] {
        render::FrameOptions frameOptions = viewer::viewerFrameOptions(options.resolved, toggles, 0, frame++);
        if (adjust) adjust(frameOptions);
        renderer->drawFrame(fly.camera, viewport, frameOptions);
        renderer->present();
    };
    for (int i = 0; i < kWarmUp; ++i) draw();
    const auto* vulkan = dynamic_cast<const render::vk::VkRenderer*>(renderer);
    const std::size_t timedFrom = vulkan ? vulkan->gpuFrameTimes().size() : 0;
    for (auto _ : state) draw();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (needFsr && vulkan) state.counters["fsr_share"] = fsrShare(vulkan->gpuFrameTimes(), timedFrom);
    state.SetLabel(needFsr ? renderer->fsrStatus() : renderer->describe());
    renderer->shutdown();
}

void BM_ViewerUnitFrame(benchmark::State& state) { BM_ViewerFrame(state, "vulkan"); }
BENCHMARK(BM_ViewerUnitFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ViewerUnitFrame_baseline(benchmark::State& state) { BM_ViewerFrame(state, "opengl"); }
BENCHMARK(BM_ViewerUnitFrame_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

/// The FSR frame options: upscaler FSR at `quality` (3 performance).
void fsrAt(render::FrameOptions& o, int32_t quality, bool on) {
    o.upscaler = on ? 1 : 0;
    o.fsrQuality = quality;
}

void BM_VulkanFsrFrame(benchmark::State& state) {
    BM_ViewerFrame(state, "vulkan", [](render::FrameOptions& o) { fsrAt(o, 3, true); }, true);
}
BENCHMARK(BM_VulkanFsrFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_VulkanFsrFrame_baseline(benchmark::State& state) {
    BM_ViewerFrame(state, "vulkan", [](render::FrameOptions& o) { fsrAt(o, 3, false); }, true);
}
BENCHMARK(BM_VulkanFsrFrame_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
