// qz-game's spine: the command line, then the start-up phases in their
// order, the loop and the end of the run.

#include "app/game/GameProgram.h"

#include "base/QuitSignals.h"

#include "formats/text/Language.h"
#include "settings/CommandLine.h"

#include <cstdio>
#include <exception>

namespace qz::app {

GameProgram::GameProgram(Options o, render::RendererFactory f) : options(std::move(o)), factory(std::move(f)) {}

GameProgram::~GameProgram() = default;

std::optional<int> GameProgram::startWithoutDisplay() {
    if (const std::optional<int> code = loadScenarioPhase()) return code;
    start.mode = startMode(options);
    start.frontEnd = startsInFrontEnd(options);
    try {
        start.language = formats::parseLanguage(options.language).value_or(0);
        openInputSources();
        openGameData();
        makeWorld();
        setUpWorld();
        loadModels();
        buildFirstScene();
    } catch (const StartExit& e) {
        return e.code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: %s\n", e.what());
        return 1;
    }
    return std::nullopt;
}

std::optional<int> GameProgram::startHeadless() {
    options.noAudio = true;
    if (const std::optional<int> code = startWithoutDisplay()) return code;
    try {
        startSound();
        logStart();
        loadGeneralBank();
        startFrontEnd();
        if (const std::optional<int> code = armTicks()) return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: %s\n", e.what());
        return 1;
    }
    loop.sampleEveryTick = true;
    return std::nullopt;
}

int GameProgram::run() { return closeRecordings(runPhases()); }

int GameProgram::closeRecordings(int code) {
    bool failed = sources.autopilot && sources.autopilot->writeFailed;
    if (sources.recorder) {
        sources.recorder->close(); // reports its own failure
        failed = failed || sources.recorder->failed();
    }
    return code == 0 && failed ? 1 : code;
}

int GameProgram::runPhases() {
    if (const std::optional<int> code = startWithoutDisplay()) return *code;
    try {
        if (const std::optional<int> code = startDisplay()) return *code;
        uploadFirstScene();
        logStart();
        loadGeneralBank();
        startFrontEnd();
        if (start.mode == StartMode::Cinematic) return runCinematic();
        if (const std::optional<int> code = enterLoop()) return *code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: %s\n", e.what());
        return 1;
    }
    return runLoop();
}

int runGame(int argc, char** argv, const render::RendererFactory& factory) {
    Options options;
    if (!parseCommandLine(argc, argv, options)) {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
        return 2;
    }
    const QuitSignals quitSignals; // SIGINT and SIGTERM end the run as closing the window does
    GameProgram program(std::move(options), factory);
    return program.run();
}

} // namespace qz::app
