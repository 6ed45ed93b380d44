// qz-launcher as a program: exit codes, the tab to open on, --grab, the
// update-only modes against the loopback HTTPS server (the test build with
// the build tree's key and certificate authority), and the start-up
// recovery of an install root.
#include "LauncherKit.h"

#include "Release.h"
#include "settings/SettingsFile.h"
#include "support/archive/Archive.h"
#include "support/install/HttpsServer.h"
#include "support/process/InstallProcess.h"
#include "support/process/ScopedEnv.h"
#include "support/process/XvfbServer.h"
#include "support/install/ReleaseKeyPem.h"
#include "update/DurableFile.h"
#include "update/InstallRoot.h"
#include "update/ReleaseKey.h"

#include <QImage>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <cstring>

namespace qz::launcher::test {
namespace {

using testkit::ProcessResult;

/// Runs a launcher program in `sandbox` on the offscreen platform.
ProcessResult launcher(const char* program, const Sandbox& sandbox, const std::vector<std::string>& args,
                       std::vector<testkit::EnvChange> env = {}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    env.push_back({"QT_QPA_PLATFORM", "offscreen"});
    env.push_back({"HOME", sandbox.home.string()});
    env.push_back(launcherLeakCheckEnv(sandbox));
    return testkit::runProcess(argv, env, sandbox.root);
}

ProcessResult qzLauncher(const Sandbox& sandbox, const std::vector<std::string>& args,
                         std::vector<testkit::EnvChange> env = {}) {
    return launcher(QZ_LAUNCHER_EXE, sandbox, args, std::move(env));
}

ProcessResult testLauncher(const Sandbox& sandbox, const std::vector<std::string>& args,
                           std::vector<testkit::EnvChange> env = {}) {
    return launcher(QZ_LAUNCHER_TESTKEY_EXE, sandbox, args, std::move(env));
}

TEST(LauncherProgram, ExitCodesTable) {
    Sandbox sandbox;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out; ///< text the standard output holds
        const char* err; ///< text the error stream holds
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "Quillmoor launcher", ""},
        {{"--version"}, 0, "qz-launcher 0.47.0", ""},
        {{"--bogus"}, 1, "", "Unknown option 'bogus'"},
        {{"--config"}, 1, "", "Missing value after '--config'"},
        {{"--self-test"}, 0, "", ""},
        {{"--self-test", "--tab", "abc"}, 0, "", ""},
        {{"--check-update"}, 1, "", "Update failed: this build has no release key compiled in; updates are unavailable\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult result = qzLauncher(sandbox, c.args);
        EXPECT_EQ(result.exitCode, c.status) << c.args.front() << "\n" << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << c.args.front() << "\n" << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << c.args.front() << "\n" << result.err;
    }
    EXPECT_FALSE(fs::exists(sandbox.config())) << "no mode writes the settings file by itself";
}

TEST(LauncherProgram, SigtermAndSigintCloseTheWindow) {
    // The window on an X server, its gamepads started: each signal ends the
    // event loop as closing the window does, promptly and with exit 0, the
    // settings file as it was. The server stays for the process; DISPLAY
    // only for this test, so that the other tests' launchers keep to the
    // offscreen platform.
    const char* display = std::getenv("DISPLAY");
    const testkit::ScopedEnv restore("DISPLAY", display ? std::optional<std::string>(display) : std::nullopt);
    std::string why;
    if (!testkit::ensureXDisplay(why)) GTEST_SKIP() << why;
    for (const int signal : {SIGTERM, SIGINT}) {
        Sandbox sandbox;
        app::Settings settings;
        settings.gameDir = "/games/crd";
        app::saveSettings(sandbox.config(), settings);
        const std::vector<uint8_t> before = testkit::readFile(sandbox.config());
        const ProcessResult result = testkit::signalWhenReady(
            {QZ_LAUNCHER_EXE},
            {{"QT_QPA_PLATFORM", "xcb"}, {"HOME", sandbox.home.string()},
             launcherLeakCheckEnv(sandbox)},
            "", signal, 30.0);
        EXPECT_EQ(result.signal, 0) << "signal " << signal << " left the launcher running\n" << result.err;
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(testkit::readFile(sandbox.config()), before) << "signal " << signal;
    }
}

TEST(LauncherProgram, UpdateModesNeedNoDisplay) {
    Sandbox sandbox;
    const ProcessResult result = testkit::runProcess({QZ_LAUNCHER_EXE, "--check-update"},
                                                     {{"QT_QPA_PLATFORM", std::nullopt},
                                                      {"DISPLAY", std::nullopt},
                                                      {"WAYLAND_DISPLAY", std::nullopt},
                                                      {"HOME", sandbox.home.string()}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Update failed: this build has no release key compiled in; updates are unavailable\n");
}

/// The share of pixels in which two window images differ.
double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1.0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return double(differing) / double(a.width() * a.height());
}

TEST(LauncherProgram, TabOptionAndGrab) {
    Sandbox sandbox;
    const auto grab = [&](const std::string& tab, const std::string& file) {
        const ProcessResult result = qzLauncher(sandbox, {"--tab", tab, "--grab", file});
        EXPECT_EQ(result.exitCode, 0) << tab << ": " << result.err;
        QImage image(QString::fromStdString((sandbox.root / file).string()));
        EXPECT_FALSE(image.isNull()) << file << "\n" << result.err;
        return image;
    };
    const QImage first = grab("0", "tab0.png");
    const QImage updates = grab("5", "tab5.png");
    EXPECT_EQ(first.size(), QSize(900, 640));
    EXPECT_GT(differingShare(first, updates), 0.02) << "--tab 5 shows the Version & Updates tab";
    EXPECT_LT(differingShare(first, grab("9", "tab9.png")), 0.002) << "no tab 9: the first tab";
    EXPECT_LT(differingShare(first, grab("abc", "tababc.png")), 0.002) << "not a number: the first tab";

    // An image that cannot be written is an error; --self-test never grabs.
    ProcessResult result = qzLauncher(sandbox, {"--grab", "no-suffix"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("qz-launcher: cannot write the window image no-suffix"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(sandbox.root / "no-suffix"));
    result = qzLauncher(sandbox, {"--self-test", "--grab", "never.png"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(fs::exists(sandbox.root / "never.png")) << result.err;
}

TEST(LauncherProgram, StartUpRecoveryRepairsOrReportsTheLock) {
    Sandbox sandbox;
    const fs::path root = sandbox.installRoot();
    writeText(root / std::string(update::kInstallMarkerName), std::string(update::kInstallMarkerText));
    writeText(root / "current/.qz-manifest.json", R"({"version":"1.0"})");
    writeText(root / ".journal", update::journalText("2.0"));
    {
        const update::InstallLock held(root);
        const ProcessResult locked = qzLauncher(sandbox, {"--self-test"});
        EXPECT_EQ(locked.exitCode, 0) << locked.err;
        EXPECT_TRUE(fs::exists(root / ".journal")) << "a locked root is left alone";
    }
    const ProcessResult unlocked = qzLauncher(sandbox, {"--self-test"});
    EXPECT_EQ(unlocked.exitCode, 0) << unlocked.err;
    EXPECT_FALSE(fs::exists(root / ".journal"));
    EXPECT_EQ(update::installedVersion(root), std::optional<std::string>("1.0"));
}

/// A release published on the loopback HTTPS server, signed with the build
/// tree's test release key, and a settings file that points at it.
struct UpdateModeCase : ::testing::Test {
    Sandbox sandbox;
    fs::path www = sandbox.root / "www";
    testkit::HttpsServer server{www, {QZ_TEST_CA_CERT, QZ_TEST_SERVER_CERT, QZ_TEST_SERVER_KEY}};
    update::test::KeyPair key = testKey();

    static update::test::KeyPair testKey() {
        const std::string bytes = testkit::releaseKeyBytesFromPem(QZ_TEST_RELEASE_KEY_PEM);
        update::test::KeyPair pair;
        std::memcpy(pair.secretKey.data(), bytes.data(), 64);
        std::memcpy(pair.publicKey.data(), bytes.data() + 32, 32);
        return pair;
    }
    void publish(const update::test::Release& release) {
        for (const auto& file : release.files) writeText(www / file.path, file.content);
        const std::string text = update::test::manifestText(release, server.url("files/"));
        writeText(www / "manifest.json", text);
        writeText(www / "manifest.json.sig", update::test::signatureOf(text, key));
    }
    void configure(bool enabled = true) {
        const nlohmann::json settings = {
            {"updates", {{"enabled", enabled}, {"channel", "stable"}, {"manifest_url", server.url("files/manifest.json")}}}};
        writeText(sandbox.config(), settings.dump(2));
    }
};

TEST_F(UpdateModeCase, CheckThenInstallIntoTheRootThenUpToDate) {
    ASSERT_EQ(std::string(QZ_TEST_RELEASE_PUBLIC_KEY), update::hexOf(key.publicKey));
    publish({"1.0.0", {{"bin/qz-game", "#!/bin/sh\necho game\n", true}}, "stable", "", "notes"});
    configure();
    ProcessResult result = testLauncher(sandbox, {"--check-update"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Signed update 1.0.0 available.\n");
    EXPECT_NE(result.err.find("update: fetching " + server.url("files/manifest.json")), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(sandbox.installRoot()));

    result = testLauncher(sandbox, {"--check-update", "--update"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Installed 1.0.0; previous version kept for rollback.\n");
    EXPECT_EQ(readText(sandbox.installRoot() / "current/bin/qz-game"), "#!/bin/sh\necho game\n");

    result = testLauncher(sandbox, {"--update"});
    EXPECT_EQ(result.out, "Up to date (1.0.0).\n");
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(UpdateModeCase, AppImageIsReplaced) {
    const fs::path running = sandbox.root / "bin/Quillmoor-0.47.0-x86_64.AppImage";
    writeScript(running, "echo old\n");
    publish({"0.48.0", {{"Quillmoor-0.48.0-x86_64.AppImage", "#!/bin/sh\necho new\n", true}}});
    configure();
    const ProcessResult result = testLauncher(sandbox, {"--update"}, {{"APPIMAGE", running.string()}});
    const fs::path next = sandbox.root / "bin/Quillmoor-0.48.0-x86_64.AppImage";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Installed 0.48.0 as " + next.string() + " (old one kept as .bak); restart to use it.\n");
    EXPECT_EQ(readText(next), "#!/bin/sh\necho new\n");
    EXPECT_EQ(readText(running.string() + ".bak"), "#!/bin/sh\necho old\n");
}

TEST_F(UpdateModeCase, DisabledInvalidAndRelativeSettingsFiles) {
    publish({"1.0.0", {{"bin/qz-game", "x", true}}});
    configure(false);
    ProcessResult result = testLauncher(sandbox, {"--check-update"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "Updates are disabled.\n");
    EXPECT_TRUE(server.requests().empty());

    writeText(sandbox.root / "rel/config.json", "[ not a settings file");
    result = testLauncher(sandbox, {"--update", "--config", "rel/config.json"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.starts_with("Update failed: rel/config.json: ")) << result.err;
    EXPECT_TRUE(result.out.empty());
    // The window starts from the defaults with the same file.
    EXPECT_EQ(testLauncher(sandbox, {"--self-test", "--config", "rel/config.json"}).exitCode, 0);
}

TEST_F(UpdateModeCase, ReleaseSignedWithAnotherKeyIsRefused) {
    key = update::test::KeyPair::make();
    publish({"1.0.0", {{"bin/qz-game", "x", true}}});
    configure();
    const ProcessResult result = testLauncher(sandbox, {"--update"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.substr(result.err.rfind("Update failed")), "Update failed: manifest signature verification failed\n");
    EXPECT_FALSE(fs::exists(sandbox.installRoot() / "current"));
}

} // namespace
} // namespace qz::launcher::test
