// Starting qz-game and qz-viewer (stub programs that record their command
// line and write both output streams), AppImage mode, the log files, and
// the restart after an AppImage switch.
#include "LauncherKit.h"

#include "settings/SettingsFile.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <regex>
#include <sstream>

namespace qz::launcher::test {
namespace {

struct StartCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    fs::path stubs = sandbox.root / "path-bin";
    std::unique_ptr<Launcher> window;

    StartCase() {
        sandbox.setEnv("PATH", stubs.string() + ":/usr/bin:/bin");
        app::Settings settings;
        settings.gameDir = "/games/crd";
        app::saveSettings(sandbox.config(), settings);
    }
    void open() { window = makeLauncher(pathsWith(), fake); }

    /// A program that records its arguments in `<path>.args` and writes two
    /// lines to each output stream, interleaved, then `<path>.done`.
    fs::path stub(const fs::path& path) {
        writeScript(path, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + path.string() + ".args'\n"
                          "echo out-1; echo err-1 >&2; echo out-2; echo err-2 >&2\n"
                          "touch '" + path.string() + ".done'\n");
        return path;
    }
    /// The arguments the stub at `path` was started with, once it has ended.
    std::vector<std::string> argsOf(const fs::path& path) {
        EXPECT_TRUE(waitFor([&] { return fs::exists(path.string() + ".done"); }, 20000)) << path;
        std::vector<std::string> args;
        std::istringstream in(readText(path.string() + ".args"));
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }
    std::vector<std::string> configArgs() { return {"--config", sandbox.config().string()}; }
    /// The log file named on the status line.
    fs::path logOfStatus() {
        std::smatch match;
        const std::string status = statusOf(*window).toStdString();
        if (!std::regex_match(status, match, std::regex("Started (qz-game|qz-viewer) \\(pid [0-9]+\\), log (.*)"))) {
            ADD_FAILURE() << status;
            return {};
        }
        return match[2].str();
    }
    void click(const char* name) { child<QPushButton>(*window, name)->click(); }
};

TEST_F(StartCase, InstalledReleaseWinsAndBothStreamsReachTheLog) {
    const fs::path installed = stub(sandbox.installRoot() / "current/bin/qz-game");
    stub(stubs / "qz-game");
    open();
    EXPECT_EQ(window->programPath("qz-game"), installed);
    click("play");
    EXPECT_EQ(argsOf(installed), configArgs());
    const fs::path log = logOfStatus();
    EXPECT_EQ(log.parent_path(), sandbox.logs());
    EXPECT_TRUE(std::regex_match(log.filename().string(), std::regex("game-\\d{8}-\\d{6}\\.log"))) << log;
    std::string text = readText(log);
    for (const char* line : {"out-1\n", "err-1\n", "out-2\n", "err-2\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " missing from\n" << text;
    EXPECT_EQ(text.size(), 24u) << "neither stream overwrote the other";
    EXPECT_FALSE(fs::exists(stubs / "qz-game.args"));
}

TEST_F(StartCase, BareNameIsLookedUpInThePath) {
    const fs::path onPath = stub(stubs / "qz-viewer");
    open();
    EXPECT_EQ(window->programPath("qz-viewer"), "qz-viewer");
    window->settings.gameDir.clear();
    child<QLineEdit>(*window, "gameDir")->clear();
    click("viewer"); // the viewer needs no game directory
    EXPECT_EQ(argsOf(onPath), configArgs());
    EXPECT_TRUE(logOfStatus().filename().string().starts_with("viewer-"));
}

TEST_F(StartCase, NoProgramAnywhereSaysSo) {
    sandbox.setEnv("PATH", (sandbox.root / "empty").string());
    open();
    click("play");
    EXPECT_EQ(statusOf(*window), "Could not start qz-game");
}

TEST_F(StartCase, PlayNeedsAGameDirectoryAndSavesNothingWithout) {
    stub(stubs / "qz-game");
    open();
    child<QLineEdit>(*window, "gameDir")->setText("  ");
    const std::string before = readText(sandbox.config());
    child<QLineEdit>(*window, "drm")->setText("pc-w\\edited.drm");
    click("play");
    EXPECT_EQ(statusOf(*window), "Pick the game directory on the Game tab first.");
    EXPECT_EQ(readText(sandbox.config()), before);
    EXPECT_FALSE(fs::exists(sandbox.logs()));
}

TEST_F(StartCase, RefusedSaveStartsNothing) {
    stub(stubs / "qz-game");
    stub(stubs / "qz-viewer");
    open();
    child<QTableWidget>(*window, "bindings")->item(0, 0)->setText("Nope");
    for (const char* button : {"play", "viewer"}) {
        click(button);
        EXPECT_EQ(statusOf(*window), "Not saved: control forward: unknown input 'Nope'") << button;
    }
    EXPECT_FALSE(fs::exists(sandbox.logs()));
}

TEST_F(StartCase, StartSavesTheFormFirst) {
    const fs::path game = stub(stubs / "qz-game");
    open();
    child<QLineEdit>(*window, "drm")->setText("pc-w\\l4_pool.drm");
    click("play");
    argsOf(game);
    EXPECT_EQ(app::loadSettings(sandbox.config()).drm, "pc-w\\l4_pool.drm");
}

TEST_F(StartCase, AppImageModeStartsTheAppImageWithTheShortName) {
    const fs::path appImage = stub(sandbox.root / "apps/Quillmoor-0.47.0-x86_64.AppImage");
    stub(sandbox.installRoot() / "current/bin/qz-game");
    sandbox.setEnv("APPIMAGE", appImage.string());
    open();
    click("play");
    std::vector<std::string> expected = {"game"};
    for (const std::string& a : configArgs()) expected.push_back(a);
    EXPECT_EQ(argsOf(appImage), expected);
    EXPECT_FALSE(fs::exists(sandbox.installRoot() / "current/bin/qz-game.args"));

    fs::remove(appImage.string() + ".done");
    click("viewer");
    expected[0] = "viewer";
    EXPECT_EQ(argsOf(appImage), expected);
}

TEST_F(StartCase, AppImageThatCannotRunFallsBackButSkipsTheInstallRoot) {
    writeText(sandbox.root / "apps/Quillmoor.AppImage", "not executable");
    stub(sandbox.installRoot() / "current/bin/qz-game");
    const fs::path onPath = stub(stubs / "qz-game");
    sandbox.setEnv("APPIMAGE", (sandbox.root / "apps/Quillmoor.AppImage").string());
    open();
    EXPECT_EQ(window->programPath("qz-game"), "qz-game");
    click("play");
    EXPECT_EQ(argsOf(onPath), configArgs());
}

TEST_F(StartCase, SecondStartInTheSameSecondGetsItsOwnLog) {
    const fs::path game = stub(stubs / "qz-game");
    open();
    // An earlier start in the same second made its log: the logs of this
    // second and the next few exist already, so however long the start takes
    // the play below finds its second's name taken (no reliance on two starts
    // fitting into one second of a loaded machine).
    fs::create_directories(sandbox.logs());
    const QDateTime now = QDateTime::currentDateTime();
    std::vector<std::string> seconds;
    for (int k = 0; k < 30; ++k) {
        seconds.push_back(now.addSecs(k).toString("yyyyMMdd-HHmmss").toStdString());
        writeText(sandbox.logs() / ("game-" + seconds.back() + ".log"), "the earlier start's log\n");
    }
    click("play");
    const fs::path next = logOfStatus();
    argsOf(game);
    fs::remove(game.string() + ".done");
    const std::string name = next.filename().string();
    ASSERT_TRUE(name.starts_with("game-") && name.ends_with("-2.log")) << name;
    const std::string second = name.substr(5, name.size() - 5 - 6);
    EXPECT_NE(std::find(seconds.begin(), seconds.end(), second), seconds.end()) << name;
    for (const std::string& s : seconds)
        EXPECT_EQ(readText(sandbox.logs() / ("game-" + s + ".log")), "the earlier start's log\n")
            << "the earlier log is kept whole";
}

TEST_F(StartCase, LogsDirectoryThatCannotBeMadeStartsNothing) {
    const fs::path game = stub(stubs / "qz-game");
    writeText(sandbox.home / ".local/state", "a file where the state directory must be");
    open();
    click("play");
    EXPECT_TRUE(statusOf(*window).startsWith("Could not start qz-game: no log file: ")) << statusOf(*window).toStdString();
    pump(300);
    EXPECT_FALSE(fs::exists(game.string() + ".args"));
}

TEST_F(StartCase, RestartStartsTheCurrentAppImageWithNoArguments) {
    // Also after a start with --config: the new launcher takes its default
    // settings file.
    const fs::path appImage = stub(sandbox.root / "apps/Quillmoor-0.48.0-x86_64.AppImage");
    LauncherPaths paths = pathsWith();
    paths.config = sandbox.root / "custom/config.json";
    paths.appImage = appImage;
    window = makeLauncher(paths, fake);
    window->restart();
    EXPECT_EQ(argsOf(appImage), std::vector<std::string>{});

    window->paths.appImage = sandbox.root / "apps/missing.AppImage";
    window->restart();
    EXPECT_EQ(child<QLabel>(*window, "updateStatus")->text(),
              "Could not start " + QString::fromStdString((sandbox.root / "apps/missing.AppImage").string()));
}

} // namespace
} // namespace qz::launcher::test
