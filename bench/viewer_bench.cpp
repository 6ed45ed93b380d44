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
// being a cheaper frame). BM_VulkanFsrVsRenderSize is the same FSR frame
// against the frame drawn natively at its render size, 640x360 (the goal:
// 1.25 or less: the upscaled frame costs little more than the frame it
// upscales).
//
// The Vulkan runs of these benchmarks print the renderer's GPU intervals
// at shutdown (QZ_VK_PRESENT_STATS) and report the median of each over the
// timed frames as counters, in milliseconds: the frame's eleven intervals
// (gpu_*, their sum gpu_frame) and, in an FSR frame, the six steps inside
// FSR/end (fsr_*: the upscale dispatch, frame generation, and the copy of
// each image into its swapchain image and its overlay); "fsr_share" is
// FSR/end's share of the frame's GPU time. The wall time per frame is the
// benchmark's time; what lies beyond the GPU frame is the recording on the
// CPU and the present (the copy to the X server). "process_cpu_ms" is the
// processor time of the whole process per frame (every thread of the
// driver: with LP_NUM_THREADS=0 lavapipe does all of a frame's work on one
// thread, and this is the frame's work however busy the machine is).
//
// BM_VulkanFsrFrameGeneration is the frame-generation step's GPU time in
// the FSR "performance" frame with frame generation, its baseline the GPU
// time of the FSR "performance" frame without it (both by timestamps,
// medians): the ratio is what the generated frame costs against the frame
// it stands between (the goal: 0.5 or less).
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

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace qz;

/// Frames drawn before timing starts (shader and pipeline warm-up).
constexpr int kWarmUp = 11;

/// The viewer's options for the benchmark's command line on `renderer` in a
/// window of `width` x `height`.
bool benchOptions(const char* renderer, int width, int height, viewer::ViewerOptions& options) {
    const std::string dir = testkit::processSampleInstall().string();
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    testkit::ArgVector argv("qz-viewer", {"--game-dir", dir, "--drm", "pc-w\\sample_unit.drm", "--level", "--width",
                                          w.c_str(), "--height", h.c_str(), "--no-vsync", "--rt", "off",
                                          "--renderer", renderer});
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

/// Processor time of the whole process so far, milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

/// Counter `prefix` + name[k]: the median of figure k over `records`.
template <std::size_t N>
void medianCounters(benchmark::State& state, std::span<const std::array<double, N>> records, const char* prefix,
                    std::array<const char*, N> const& names) {
    if (records.empty()) return;
    for (std::size_t k = 0; k < N; ++k) {
        std::vector<double> v;
        for (std::array<double, N> const& r : records) v.push_back(r[k]);
        state.counters[std::string(prefix) + names[k]] = median(std::move(v));
    }
}

/// The GPU time of a frame record: the sum of its intervals.
template <std::size_t N>
double total(std::array<double, N> const& r) {
    return std::accumulate(r.begin(), r.end(), 0.0);
}

/// The per-pass counters of the Vulkan frames from `gpuFrom` and FSR
/// records from `fsrFrom` on.
void passCounters(benchmark::State& state, render::vk::VkRenderer const& vulkan, std::size_t gpuFrom,
                  std::size_t fsrFrom) {
    std::span<const render::vk::GpuFrameTimes> const gpu = std::span(vulkan.gpuFrameTimes()).subspan(gpuFrom);
    std::span<const render::vk::FsrStepTimes> const fsr = std::span(vulkan.fsrStepTimes()).subspan(fsrFrom);
    medianCounters<11>(state, gpu, "gpu_",
                       {"uploads", "tlas", "shadow", "reflection", "scene", "copies", "water", "fx", "masks", "post",
                        "fsr_end"});
    std::vector<double> frames;
    for (render::vk::GpuFrameTimes const& r : gpu) frames.push_back(total(r));
    if (!frames.empty()) state.counters["gpu_frame"] = median(std::move(frames));
    medianCounters<6>(state, fsr, "fsr_",
                      {"upscale", "framegen", "gen_copy", "gen_overlay", "real_copy", "real_overlay"});
}

/// How a viewer frame benchmark runs.
struct ViewerRun {
    const char* renderer = "vulkan";
    int width = 1280;
    int height = 720;
    std::function<void(render::FrameOptions&)> adjust;  ///< empty: the viewer's own options
    bool gpuStats = false;  ///< timestamps on (Vulkan), per-pass counters; skipped without FSR
    /// With UseManualTime: each iteration's time from the renderer's latest
    /// GPU records (empty: wall time).
    std::function<double(render::vk::VkRenderer const&)> manualSeconds;
};

/// Draws the frame as `run` says.
void BM_ViewerFrame(benchmark::State& state, ViewerRun const& run) {
    const char* rendererName = run.renderer;
    const bool needFsr = run.gpuStats;
    std::string why;
    if (!testkit::ensureXDisplay(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // The FSR runs print the GPU intervals at shutdown: "FSR/end" is the
    // upscale and frame-generation dispatches' share of the frame.
    if (needFsr) setenv("QZ_VK_PRESENT_STATS", "1", 1);
    else unsetenv("QZ_VK_PRESENT_STATS");
    setenv("MESA_GL_VERSION_OVERRIDE", "4.6", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "460", 0);

    viewer::ViewerOptions options;
    if (!benchOptions(rendererName, run.width, run.height, options)) {
        state.SkipWithError("bad viewer command line");
        return;
    }
    std::string description;
    const scene::SceneData scene = viewer::loadViewerScene(options, description);
    if (scene.meshes.empty() || description.starts_with(viewer::kPlaceholderPrefix)) {
        state.SkipWithError("the sample unit did not load");
        return;
    }

    // The viewer's own display start-up; it prints why it failed. A renderer
    // whose display failed once is not tried again by the later repetitions
    // and benchmarks of the run: they skip with the same reason, said once.
    static std::map<std::string, std::string> failedDisplays;
    if (const auto failed = failedDisplays.find(rendererName); failed != failedDisplays.end()) {
        state.SkipWithError(failed->second.c_str());
        return;
    }
    const render::DisplayRequest request{"qz_bench", options.renderer, "qz_bench viewer", options.width,
                                         options.height, false, false};
    std::unique_ptr<app::sdl::SdlSession> session;
    render::RenderWindow display;
    if (render::startDisplay(request, render::createRenderer, session, display)) {
        const std::string& why = failedDisplays[rendererName] =
            std::string(rendererName) + ": no display (see the message above)";
        state.SkipWithError(why.c_str());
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
        if (run.adjust) run.adjust(frameOptions);
        renderer->drawFrame(fly.camera, viewport, frameOptions);
        renderer->present();
    };
    for (int i = 0; i < kWarmUp; ++i) draw();
    const auto* vulkan = dynamic_cast<const render::vk::VkRenderer*>(renderer);
    const std::size_t timedFrom = vulkan ? vulkan->gpuFrameTimes().size() : 0;
    const std::size_t fsrFrom = vulkan ? vulkan->fsrStepTimes().size() : 0;
    const double cpuFrom = processCpuMs();
    for (auto _ : state) {
        draw();
        if (run.manualSeconds && vulkan) state.SetIterationTime(run.manualSeconds(*vulkan));
    }
    if (state.iterations() > 0)
        state.counters["process_cpu_ms"] = (processCpuMs() - cpuFrom) / double(state.iterations());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (needFsr && vulkan) {
        state.counters["fsr_share"] = fsrShare(vulkan->gpuFrameTimes(), timedFrom);
        passCounters(state, *vulkan, timedFrom, fsrFrom);
    }
    state.SetLabel(needFsr ? renderer->fsrStatus() : renderer->describe());
    renderer->shutdown();
}

void BM_ViewerUnitFrame(benchmark::State& state) { BM_ViewerFrame(state, ViewerRun{}); }
BENCHMARK(BM_ViewerUnitFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ViewerUnitFrame_baseline(benchmark::State& state) {
    ViewerRun run;
    run.renderer = "opengl";
    BM_ViewerFrame(state, run);
}
BENCHMARK(BM_ViewerUnitFrame_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

/// A Vulkan run with the GPU counters in FSR "performance" (frame
/// generation as given), or drawn natively.
ViewerRun fsrPerformance(bool on, bool frameGeneration = false) {
    ViewerRun run;
    run.adjust = [on, frameGeneration](render::FrameOptions& o) {
        o.upscaler = on ? 1 : 0;
        o.fsrQuality = 3;
        o.frameGeneration = on && frameGeneration;
    };
    run.gpuStats = true;
    return run;
}

void BM_VulkanFsrFrame(benchmark::State& state) { BM_ViewerFrame(state, fsrPerformance(true)); }
BENCHMARK(BM_VulkanFsrFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_VulkanFsrFrame_baseline(benchmark::State& state) { BM_ViewerFrame(state, fsrPerformance(false)); }
BENCHMARK(BM_VulkanFsrFrame_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_VulkanFsrVsRenderSize(benchmark::State& state) { BM_ViewerFrame(state, fsrPerformance(true)); }
BENCHMARK(BM_VulkanFsrVsRenderSize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_VulkanFsrVsRenderSize_baseline(benchmark::State& state) {
    ViewerRun run = fsrPerformance(false);
    run.width = 640;
    run.height = 360;
    BM_ViewerFrame(state, run);
}
BENCHMARK(BM_VulkanFsrVsRenderSize_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

/// The latest of `records` through `ms` (a record to milliseconds), in
/// seconds; 0 before the first.
template <class Records, class Ms>
double latestSeconds(Records const& records, Ms const& ms) {
    return records.empty() ? 0.0 : ms(records.back()) * 1e-3;
}

void BM_VulkanFsrFrameGeneration(benchmark::State& state) {
    ViewerRun run = fsrPerformance(true, true);
    run.manualSeconds = [](render::vk::VkRenderer const& r) {
        return latestSeconds(r.fsrStepTimes(), [](render::vk::FsrStepTimes const& t) { return t[1]; });
    };
    BM_ViewerFrame(state, run);
}
BENCHMARK(BM_VulkanFsrFrameGeneration)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_VulkanFsrFrameGeneration_baseline(benchmark::State& state) {
    ViewerRun run = fsrPerformance(true);
    run.manualSeconds = [](render::vk::VkRenderer const& r) {
        return latestSeconds(r.gpuFrameTimes(), [](render::vk::GpuFrameTimes const& t) { return total(t); });
    };
    BM_ViewerFrame(state, run);
}
BENCHMARK(BM_VulkanFsrFrameGeneration_baseline)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

} // namespace
