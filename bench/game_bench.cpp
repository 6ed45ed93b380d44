// The game program's frame on the sample install: 600 frames of the sample
// unit at 1280x720 (one tick a frame, --render-hz 60), timed by the
// program's own exit report ("frame time mean", frames 32 to 600).
// BM_GameSampleRun draws every frame; its baseline runs the same ticks with
// --draw-last (only the last frame drawn), so the ratio is the cost of a
// frame with drawing against a frame of ticks alone. Both renderers, under
// an X server (Xvfb started on demand), OpenGL with the Mesa version
// overrides the tests use.
// BM_FrameOverlay: what a drawn frame adds to the frame's main-thread work
// for its overlay, the status lines and the 2D overlay assembly
// (GameProgram::frameOverlay) of an in-game frame of the sample unit at
// 1280x720, with the status text shown and every HUD group up, the tick
// counter and the player's clip moving on between frames; its baseline
// is the mean frame time of the 600-frame OpenGL run with --draw-last, so
// the ratio is the overlay's share of a frame (the game keeps it below
// 0.02). BM_FrameOverlayHudChanges: the same with a round fired every
// frame, so the HUD is drawn again each time, against the same baseline.
#include "app/game/GameProgram.h"
#include "game/anim/AnimLibrary.h"
#include "game/world/World.h"
#include "game/world/unit/LoadUnit.h"
#include "render/NullRenderer.h"
#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleInstall.h"
#include "support/process/XvfbServer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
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

/// A game program on the sample unit as a run of the sample install has
/// it after its start-up: the archives, the text, the UI art, the world, a
/// renderer that draws nothing, the menus closed.
struct OverlayProgram {
    std::unique_ptr<app::GameProgram> program;
    OverlayProgram() {
        app::Options options;
        options.gameDir = testkit::processSampleInstall();
        options.width = 1280;
        options.height = 720;
        program = std::make_unique<app::GameProgram>(options, render::RendererFactory{});
        app::GameProgram& p = *program;
        p.archives = std::make_unique<vrx::BigfileSet>(options.gameDir, 1u);
        p.text = formats::loadLocalText(options.gameDir, 0);
        std::string error;
        p.ui = app::loadUiResources(*p.archives, &error);
        p.anims = std::make_unique<game::AnimLibrary>(game::loadAnimLibrary(*p.archives, "vessra", *game::loadObjectNames(*p.archives)));
        const vrx::BigfileSet* set = p.archives.get();
        p.world = game::makeWorld([set](const std::string& unit) { return game::loadUnit(*set, unit); },
                                  "sample_unit", *p.anims, game::Spawn{});
        p.world->enemies().readTypesFrom(set);
        p.world->script().loadPlayerScript(set);
        for (int i = 0; i < 30; ++i) p.world->tick(game::Actions{});
        p.display.renderer = std::make_unique<render::fakes::NullRenderer>();
        // Every HUD group up, as while the player fights.
        app::Hud& hud = p.front.hud;
        hud.health = 70.0f;
        hud.maxHealth = 100.0f;
        hud.adrenaline = 0.5f;
        hud.weapon = 0;
        hud.dualWield = 1;
        hud.rounds = hud.rounds2 = 9;
        hud.clipSize = 12;
        hud.healthPacks = 2;
        hud.grenades = 3;
        hud.grenadeCapacity = 5;
        hud.selector = 0;
        hud.vitalsAlpha = hud.weaponAlpha = hud.selectorAlpha = 1.0f;
    }
};

/// The overlay of one frame after another; `hudChanges`: a round is fired
/// every frame (the HUD drawn again each time, as while the player shoots).
void frameOverlays(benchmark::State& state, bool hudChanges) {
    OverlayProgram rig;
    app::GameProgram& p = *rig.program;
    if (!p.text || !p.ui) {
        state.SkipWithError("the sample install's text or UI art did not load");
        return;
    }
    const game::CameraPose& camera = p.world->cameras().camera();
    app::OverlayMoment moment;
    moment.alpha = 0.5;
    moment.view.eye = camera.position;
    moment.view.target = camera.target;
    moment.viewport = {1280, 720};
    uint64_t now = 1'000'000'000;
    size_t vertices = 0;
    app::Hud& hud = p.front.hud;
    for (auto _ : state) {
        now += 16'666'667;
        // As in play, the tick counter and the player's clip move on every
        // frame, so the header and the player line change each time.
        p.world->setTicks(p.world->ticks() + 1);
        p.world->player().current.clipTime += 1.0 / 60.0;
        if (hudChanges) {
            hud.rounds = hud.rounds == 0 ? hud.clipSize : hud.rounds - 1;
            ++hud.shotParity;
        }
        const app::FrameOverlay overlay = p.frameOverlay(moment, now);
        vertices = overlay.vertices.size() + overlay.lines.size();
        benchmark::DoNotOptimize(overlay.vertices.data());
    }
    state.counters["vertices_and_lines"] = double(vertices);
}

void BM_FrameOverlay(benchmark::State& state) { frameOverlays(state, false); }
BENCHMARK(BM_FrameOverlay)->Unit(benchmark::kMicrosecond);
void BM_FrameOverlay_baseline(benchmark::State& state) { BM_GameRun(state, "opengl", true); }
BENCHMARK(BM_FrameOverlay_baseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
// The same while the HUD changes every frame, against the same frame.
void BM_FrameOverlayHudChanges(benchmark::State& state) { frameOverlays(state, true); }
BENCHMARK(BM_FrameOverlayHudChanges)->Unit(benchmark::kMicrosecond);
void BM_FrameOverlayHudChanges_baseline(benchmark::State& state) { BM_GameRun(state, "opengl", true); }
BENCHMARK(BM_FrameOverlayHudChanges_baseline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace
