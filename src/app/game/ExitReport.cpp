// The end of a run: the closing lines of a "--frames" run (final line with
// the world-state digest, portables, object report, ray-tracing status,
// statistics, screenshot), the self-test report, and the common end (the
// music capture file and the renderer's shutdown).

#include "app/game/GameProgram.h"

#include "app/digest/StateDigest.h"
#include "app/frame/Screenshot.h"
#include "app/game/MusicCapture.h"
#include "app/game/ObjectReport.h"
#include "app/game/RunStats.h"
#include "base/Angles.h"
#include "base/AtomicWrite.h"
#include "game/playerstate/PlayerStateKind.h"
#include "script/Object.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace qz::app {

std::string GameProgram::finalLine() const {
    const game::World& w = *world;
    const std::string unit = w.units().loaded().empty() ? start.unitName : w.units().currentUnit().name;
    const game::PlayerState& p = w.player().current;
    const game::Progress& progress = w.progress();
    const std::string state(game::playerStateName(p.state));
    char line[1024];
    std::snprintf(line, sizeof line,
                  "qz-game: final tick %llu unit %s chapter %d checkpoint %d found %d/%d/%d state %s pos %.1f %.1f "
                  "%.1f yaw %.1f clip %s sim %016llx fx %zu\n",
                  static_cast<unsigned long long>(w.ticks()), unit.c_str(), progress.chapter(),
                  progress.restart() ? progress.restart()->intro : 0, progress.found()[0], progress.found()[1],
                  progress.found()[2], state.c_str(), p.position.x, p.position.y, p.position.z,
                  p.yaw * kRadToDeg, p.clip.c_str(), static_cast<unsigned long long>(stateDigest(w)),
                  scene.effects.liveParticles());
    return line;
}

std::string GameProgram::portablesLine() const {
    return portablesReport(*world);
}

void GameProgram::reportObjects() const {
    if (options.reportObjects.empty()) return;
    std::fputs(calls.line().c_str(), stderr);
    std::vector<int32_t> uids = options.reportObjects;
    if (std::find(uids.begin(), uids.end(), 0) != uids.end()) {
        uids.clear();
        for (const script::Object& o : world->script().objects()) uids.push_back(o.uid);
    }
    for (int32_t uid : uids) std::fputs(objectReport(*world, uid).c_str(), stderr);
}

bool GameProgram::finishFrameLimit(render::Viewport viewport) {
    loop.running = false;
    std::fputs(finalLine().c_str(), stderr);
    if (sources.autopilot) sources.autopilot->writeScript(input.tick);
    std::fputs(portablesLine().c_str(), stderr);
    reportObjects();
    std::fprintf(stderr, "qz-game: %s\n",
                 render::formatRtStatus(display.renderer->rayTracingStatus(), options.resolvedGraphics.rtMode,
                                        options.resolvedGraphics.rtQuality)
                     .c_str());
    std::fputs(frameTimeLine(loop.frameTimesMs).c_str(), stderr);
    const game::StepTimes& steps = world->stepTimes();
    std::fputs(
        tickTimeLine(loop.tickTimesMs, {steps.scriptMillis(), steps.objectMillis(), steps.playerMillis()}).c_str(),
        stderr);
    if (!options.screenshot.empty() && !writeEndScreenshot(*display.renderer, viewport, options.screenshot)) {
        loop.exitCode = 1;
        return false;
    }
    return true;
}

void GameProgram::finishSelfTest() {
    loop.selfTestDone = true;
    const SelfTest& selfTest = *sources.selfTest;
    const std::string summary = selfTest.summary();
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);
    bool written = true;
    try {
        // A device such as /dev/stdout is written in place.
        writeFileAtomically(options.selfTestReport, selfTest.report().dump(2) + "\n");
    } catch (const std::exception&) {
        written = false; // the old report, or none, is left
    }
    if (written)
        std::fprintf(stderr, "qz-game: self-test report %s\n", options.selfTestReport.string().c_str());
    else
        std::fprintf(stderr, "qz-game: cannot write %s\n", options.selfTestReport.string().c_str());
    // A step frame asked for and not written fails the run, as a report does.
    loop.exitCode = selfTest.finished() && selfTest.passed() && written && !loop.stepShotFailed ? 0 : 1;
}

int GameProgram::commonEnd(bool afterFailedScreenshot) {
    // A self-test that did not finish (the window was closed, the game was
    // quit) has no verdict: that is a failure, not a pass.
    if (sources.selfTest && !loop.selfTestDone && !afterFailedScreenshot) {
        std::fprintf(stderr, "qz-game: self-test not finished\n");
        loop.exitCode = 1;
    }
    if (!afterFailedScreenshot) {
        if (!options.musicWav.empty()) {
            const std::string path = options.musicWav.string();
            if (writeWaveFile(options.musicWav, sound.capture)) {
                std::fprintf(stderr, "qz-game: wrote %s (%.2f s)\n", path.c_str(),
                             double(sound.capture.size()) / 2.0 / double(kCaptureRate));
            } else {
                // A capture asked for and not written is a failed run, as a
                // screenshot is.
                std::fprintf(stderr, "qz-game: cannot write %s\n", path.c_str());
                loop.exitCode = 1;
            }
        }
        display.renderer->shutdown();
    }
    loop.frameTimesMs.clear();
    loop.tickTimesMs.clear();
    return loop.exitCode;
}

} // namespace qz::app
