// The programs that print their results on the standard output, each run
// twice on the sample install: once into a pipe (it prints and succeeds),
// once with the output on /dev/full, where every line is lost: that run
// fails with exit 1 and the program's line on the standard error stream.
#include "support/archive/Archive.h"
#include "support/cine/Bink.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleInstall.h"
#include "support/sample/SampleUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions(); // MesaLeakCheckOptions.cpp

namespace qz::test {
namespace {

using testkit::EnvChange;
using testkit::ProcessResult;

/// One program run that prints on the standard output.
struct ProgramRun {
    std::string program;            ///< the name the program reports under
    std::vector<std::string> argv;  ///< the binary, then its arguments
    std::vector<EnvChange> env = {};
};

class ProgramOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new testkit::TempDir;
        testkit::writeInstall(game(), testkit::makeSampleInstall());
        testkit::BinkSpec bink;
        bink.frames = 4;
        testkit::writeFile(path("kit.bik"), testkit::writeBink(bink));
        testkit::writeFile(path("release/bin/tool"), {'x'});
        const ProcessResult scan =
            testkit::runProcess({QZ_IMPORT_EXE, "scan", game(), "--no-hash", "-o", path("manifest.json")}, env());
        ASSERT_EQ(0, scan.exitCode) << scan.err;
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }

    static std::string path(const char* name) { return (*scratch_ / name).string(); }
    static std::string game() { return path("game"); }

    /// Home, data and cache in the scratch directory; no display, no sound
    /// device; the leak checker told about the drivers' own allocations.
    static std::vector<EnvChange> env(std::vector<EnvChange> more = {}) {
        std::vector<EnvChange> all = {{"HOME", path("home")},
                                      {"XDG_CONFIG_HOME", path("home/config")},
                                      {"XDG_DATA_HOME", path("home/data")},
                                      {"XDG_CACHE_HOME", path("home/cache")},
                                      {"DISPLAY", std::nullopt},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"QT_QPA_PLATFORM", "offscreen"},
                                      {"QZ_GAME_DIR", std::nullopt},
                                      testkit::childLeakCheckEnv(scratch_->path(), __lsan_default_suppressions())};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }

    /// Runs `run` into a pipe, then with its standard output on /dev/full.
    static void expectFailureOnAFullOutput(const ProgramRun& run) {
        const std::vector<EnvChange> changes = env(run.env);
        const ProcessResult piped = testkit::runProcess(run.argv, changes);
        ASSERT_EQ(0, piped.exitCode) << run.program << "\n" << piped.err;
        ASSERT_FALSE(piped.out.empty()) << run.program << " prints nothing on its standard output";

        std::vector<std::string> full = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full"};
        full.insert(full.end(), run.argv.begin(), run.argv.end());
        const ProcessResult lost = testkit::runProcess(full, changes);
        EXPECT_EQ(1, lost.exitCode) << run.program << "\n" << lost.err;
        EXPECT_NE(std::string::npos, lost.err.find(run.program + ": cannot write the standard output\n"))
            << run.program << "\n" << lost.err;
    }

    static testkit::TempDir* scratch_;
};
testkit::TempDir* ProgramOutput::scratch_ = nullptr;

TEST_F(ProgramOutput, EveryToolFailsWhenItsListingIsLost) {
    const std::string unit = testkit::sample::kUnit;
    const std::vector<ProgramRun> runs = {
        {"qz-asset", {QZ_ASSET_EXE, "sections", game(), unit}},
        {"qz-audio", {QZ_AUDIO_EXE, "list", game(), "pc-w\\audio\\streams\\sample_line.mul"}},
        {"qz-import", {QZ_IMPORT_EXE, "diff", path("manifest.json"), path("manifest.json")}},
        {"qz-movie", {QZ_MOVIE_EXE, "--info", path("kit.bik")}},
        {"qz-sign",
         {QZ_SIGN_EXE, "manifest", "--version", "0.48.0", "--base-url", "https://example.invalid/", path("release")}},
        {"qz-text", {QZ_TEXT_EXE, "dump"}, {{"QZ_GAME_DIR", game()}}},
        {"qz-viewer", {QZ_VIEWER_EXE, "--game-dir", game(), "--drm", unit, "--anim-list"}},
        {"qz-launcher", {QZ_LAUNCHER_EXE, "--version"}},
        {"qz-launcher", {QZ_LAUNCHER_EXE, "--help"}},
        {"qz-launcher", {QZ_LAUNCHER_TESTKEY_EXE, "--check-update"}, {{"QZ_DISABLE_UPDATES", "1"}}},
    };
    for (const ProgramRun& run : runs) expectFailureOnAFullOutput(run);
}

TEST_F(ProgramOutput, TheGameFailsWhenItsSelfTestSummaryIsLost) {
    testkit::writeFile(path("stand.json"), [] {
        const std::string text = R"({"version": 1, "name": "stand", "level": "pc-w\\sample_unit.drm",
            "steps": [{"step": "stand", "duration": 0.1, "expect": [{"probe": "camera.distance", "min": 0}]}]})";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    expectFailureOnAFullOutput({"qz-game",
                                {QZ_GAME_EXE, "--game-dir", game(), "--self-test", path("stand.json"),
                                 "--self-test-report", path("stand.report.json"), "--renderer", "opengl", "--width",
                                 "160", "--height", "120", "--no-audio"},
                                testkit::offscreenGlEnv()});
}

} // namespace
} // namespace qz::test
