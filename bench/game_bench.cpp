// The game program's frame on the sample install: 600 frames of the sample
// unit at 1280x720 (one tick a frame, --render-hz 60), timed by the
// program's own exit report ("frame time mean", frames 32 to 600).
// BM_GameSampleRun draws every frame; its baseline runs the same ticks with
// --draw-last (only the last frame drawn), so the ratio is the cost of a
// frame with drawing against a frame of ticks alone. Both renderers, under
// an X server (Xvfb started on demand), OpenGL with the Mesa version
// overrides the tests use.
#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleInstall.h"
#include "support/process/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace qz;

/// The mean frame time of the run's report, ms; negative when the run
/// failed or printed none.
double runMeanFrameMs(const char* renderer, bool drawLast, std::string& error) {
    std::vector<std::string> args = {QZ_GAME_EXE, "--game-dir", testkit::processSampleInstall().string(), "--level",
                                     "pc-w\\sample_unit.drm", "--renderer", renderer, "--render-hz", "60",
                                     "--frames", "600", "--width", "1280", "--height", "720", "--no-vsync",
                                     "--no-movies", "--no-audio", "--no-overlay"};
    if (drawLast) args.push_back("--draw-last");
    const testkit::ProcessResult r = testkit::runProcess(
        args, {{"SDL_VIDEODRIVER", "x11"}, {"MESA_GL_VERSION_OVERRIDE", "4.6"}, {"MESA_GLSL_VERSION_OVERRIDE", "460"}});
    if (r.exitCode != 0) {
        error = "qz-game exited with " + std::to_string(r.exitCode);
        return -1.0;
    }
    const size_t at = r.err.find("qz-game: frame time mean ");
    double ms = -1.0;
    if (at == std::string::npos || std::sscanf(r.err.c_str() + at, "qz-game: frame time mean %lf", &ms) != 1) {
        error = "no frame time line";
        return -1.0;
    }
    return ms;
}

void BM_GameRun(benchmark::State& state, const char* renderer, bool drawLast) {
    std::string why;
    if (!testkit::ensureXDisplay(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        const double ms = runMeanFrameMs(renderer, drawLast, why);
        if (ms < 0.0) {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(ms * 1e-3);
    }
}

void BM_GameSampleRun(benchmark::State& state) { BM_GameRun(state, state.range(0) ? "vulkan" : "opengl", false); }
void BM_GameSampleRun_baseline(benchmark::State& state) {
    BM_GameRun(state, state.range(0) ? "vulkan" : "opengl", true);
}
// Argument 0: OpenGL, 1: Vulkan. One run of 600 frames each.
BENCHMARK(BM_GameSampleRun)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameSampleRun_baseline)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
