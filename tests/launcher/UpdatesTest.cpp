// The Version & Updates tab over an in-memory release server: the updater's
// options, the outcome texts, checks and installs on the worker thread, the
// AppImage switch, closing the window during a run, and the start-up
// recovery of the install root.
#include "LauncherKit.h"

#include "Release.h"
#include "launcher/UpdateOptions.h"
#include "settings/SettingsFile.h"
#include "update/DurableFile.h"
#include "update/InstallRoot.h"
#include "update/ReleaseKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <future>
#include <thread>

namespace qz::launcher::test {
namespace {

using update::test::FakeServer;
using update::test::KeyPair;
using update::test::Release;

const std::string kBase = "https://releases.invalid/q/";

struct UpdatesCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    KeyPair key = KeyPair::make();
    FakeServer server;
    std::unique_ptr<Launcher> window;
    Release release{"1.0.0", {{"bin/qz-game", "#!/bin/sh\n", true}}, "stable", "", "first release notes"};

    void open(update::Transport transport = {}) {
        window = makeLauncher(pathsWith(update::hexOf(key.publicKey), transport ? transport : server.transport()), fake);
    }
    void publish(const Release& r) { child<QLineEdit>(*window, "manifestUrl")->setText(QString::fromStdString(server.publish(r, kBase, key))); }
    QString updateStatus() { return child<QLabel>(*window, "updateStatus")->text(); }
    QString changelog() { return child<QPlainTextEdit>(*window, "changelog")->toPlainText(); }
    bool buttonsEnabled() {
        for (const char* name : {"checkUpdates", "installUpdate", "rollBack"})
            if (!child<QPushButton>(*window, name)->isEnabled()) return false;
        return true;
    }
    /// Runs a check or an install through its button and waits for the outcome.
    QString run(bool install) {
        child<QPushButton>(*window, install ? "installUpdate" : "checkUpdates")->click();
        EXPECT_FALSE(buttonsEnabled()) << "buttons are disabled while a run is in progress";
        EXPECT_TRUE(waitFor([&] { return buttonsEnabled(); }));
        return updateStatus();
    }
};

TEST(UpdateOptionsCase, FilledFromPathsAndSettings) {
    Sandbox sandbox;
    sandbox.setEnv("APPIMAGE", "/opt/Quillmoor.AppImage");
    const KeyPair key = KeyPair::make();
    const LauncherPaths paths = pathsWith(update::hexOf(key.publicKey));
    app::Settings settings;
    settings.manifestUrl = "https://example.invalid/m.json";
    settings.updateChannel = "beta";
    settings.updatesEnabled = false;
    update::Options options = makeUpdateOptions(paths, settings);
    EXPECT_EQ(options.installRoot, sandbox.installRoot());
    EXPECT_EQ(options.manifestUrl, "https://example.invalid/m.json");
    EXPECT_EQ(options.channel, "beta");
    EXPECT_EQ(options.publicKey, key.publicKey);
    EXPECT_FALSE(options.enabled);
    EXPECT_TRUE(options.protectedDirs.empty());
    EXPECT_FALSE(options.log);
    EXPECT_EQ(options.appImage, "/opt/Quillmoor.AppImage");
    EXPECT_EQ(options.ownVersion, "0.47.0");
    EXPECT_EQ(options.applicationsDir, sandbox.data() / "applications");
    settings.gameDir = "/games/crd";
    options = makeUpdateOptions(paths, settings);
    EXPECT_EQ(options.protectedDirs, std::vector<fs::path>{"/games/crd"});

    try {
        (void)makeUpdateOptions(pathsWith(), settings);
        ADD_FAILURE() << "no error without a key";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "this build has no release key compiled in; updates are unavailable");
    }
}

TEST(UpdateOptionsCase, StatusTextTable) {
    update::CheckResult result;
    result.version = "1.2";
    const std::vector<std::tuple<int, fs::path, std::string>> cases = {
        {0, {}, "Updates are disabled."},
        {1, {}, "Up to date (1.2)."},
        {2, {}, "Signed update 1.2 available."},
        {3, {}, "Installed 1.2; previous version kept for rollback."},
        {3, "/opt/Quillmoor-1.2-x86_64.AppImage",
         "Installed 1.2 as /opt/Quillmoor-1.2-x86_64.AppImage (old one kept as .bak); restart to use it."},
    };
    for (const auto& [state, appImage, text] : cases) {
        result.state = state;
        result.appImagePath = appImage;
        EXPECT_EQ(updateStatusText(result).toStdString(), text);
    }
}

TEST_F(UpdatesCase, WithoutAKeyNothingRuns) {
    window = makeLauncher(pathsWith("", server.transport()), fake);
    EXPECT_TRUE(child<QLabel>(*window, "versionLabel")->text().contains("No release key compiled in: updates unavailable."));
    child<QPushButton>(*window, "checkUpdates")->click();
    EXPECT_EQ(updateStatus(), "this build has no release key compiled in; updates are unavailable");
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_TRUE(server.fetched.empty());
}

TEST_F(UpdatesCase, SwitchedOffFetchesNothing) {
    open();
    publish(release);
    child<QCheckBox>(*window, "updatesEnabled")->setChecked(false);
    EXPECT_EQ(run(false), "Updates are disabled.");
    EXPECT_TRUE(server.fetched.empty());
    EXPECT_TRUE(changelog().isEmpty());
    EXPECT_EQ(child<QPlainTextEdit>(*window, "changelog")->placeholderText(),
              "No changelog: no updater-managed version installed yet.");
}

TEST_F(UpdatesCase, CheckInstallAndCheckAgain) {
    open();
    publish(release);
    EXPECT_EQ(run(false), "Signed update 1.0.0 available.");
    EXPECT_EQ(changelog(), "first release notes");
    EXPECT_FALSE(fs::exists(sandbox.installRoot() / "current")) << "a check installs nothing";

    EXPECT_EQ(run(true), "Installed 1.0.0; previous version kept for rollback.");
    EXPECT_EQ(update::installedVersion(sandbox.installRoot()), std::optional<std::string>("1.0.0"));
    EXPECT_TRUE(child<QLabel>(*window, "versionLabel")->text().contains(
        "Updater-managed: install 1.0.0 in " + QString::fromStdString(sandbox.installRoot().string())));
    EXPECT_EQ(run(true), "Up to date (1.0.0).");

    // A newer offer shows its changelog until the panel shows the installed one again.
    Release next = release;
    next.version = "1.1.0";
    next.changelog = "second release notes";
    publish(next);
    EXPECT_EQ(run(false), "Signed update 1.1.0 available.");
    EXPECT_EQ(changelog(), "first release notes");
    EXPECT_EQ(update::installedVersion(sandbox.installRoot()), std::optional<std::string>("1.0.0"));
}

TEST_F(UpdatesCase, ChannelIsTrimmedAndMayBeAnyText) {
    open();
    Release beta = release;
    beta.channel = "nightly";
    publish(beta);
    child<QComboBox>(*window, "channel")->setCurrentText("  nightly ");
    EXPECT_EQ(run(false), "Signed update 1.0.0 available.");
    EXPECT_EQ(window->settings.updateChannel, "nightly");
    EXPECT_FALSE(fs::exists(sandbox.config())) << "a run saves nothing";
}

TEST_F(UpdatesCase, UpdaterErrorsAreShownWithTheirPrefix) {
    open();
    publish(release);
    const std::string manifest = child<QLineEdit>(*window, "manifestUrl")->text().toStdString();
    server.bodies[manifest + ".sig"][0] ^= 1;
    EXPECT_EQ(run(true), "Update failed: manifest signature verification failed");
    EXPECT_FALSE(fs::exists(sandbox.installRoot() / "current"));
}

/// A running AppImage in the sandbox and a release that replaces it.
struct AppImageUpdateCase : UpdatesCase {
    fs::path bin = sandbox.root / "bin";
    fs::path running = bin / "Quillmoor-0.47.0-x86_64.AppImage";
    fs::path next = bin / "Quillmoor-0.48.0-x86_64.AppImage";
    AppImageUpdateCase() {
        writeScript(running, "echo old\n");
        sandbox.setEnv("APPIMAGE", running.string());
        release = Release{"0.48.0", {{"Quillmoor-0.48.0-x86_64.AppImage", "#!/bin/sh\necho new\n", true}}};
    }
};

TEST_F(AppImageUpdateCase, ReplacementSwitchesTheAppImageAndShowsRestart) {
    open();
    publish(release);
    auto* restart = child<QPushButton>(*window, "restart");
    EXPECT_TRUE(restart->isHidden());
    EXPECT_EQ(run(true).toStdString(), "Installed 0.48.0 as " + next.string() + " (old one kept as .bak); restart to use it.");
    EXPECT_FALSE(restart->isHidden());
    EXPECT_EQ(window->paths.appImage, next);
    EXPECT_STREQ(std::getenv("APPIMAGE"), next.c_str());
    EXPECT_EQ(readText(next), "#!/bin/sh\necho new\n");
}

TEST_F(AppImageUpdateCase, ClosingTheWindowDuringARunCutsTheTaskOff) {
    // The transport holds the AppImage's download until the window is being
    // destroyed; the task then finishes its replacement and its switch of
    // the AppImage, which must neither reach the freed window nor wait for it.
    std::promise<void> entered;
    std::promise<void> release_;
    std::shared_future<void> released = release_.get_future().share();
    std::atomic<bool> signalled = false;
    update::Transport inner = server.transport();
    open([&, inner](const std::string& url, uint64_t offset, uint64_t cap, const update::Sink& sink) {
        if (url.ends_with(".AppImage")) {
            if (!signalled.exchange(true)) entered.set_value();
            released.wait();
        }
        inner(url, offset, cap, sink);
    });
    publish(release);
    child<QPushButton>(*window, "installUpdate")->click();
    entered.get_future().wait();
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        release_.set_value();
    });
    window.reset();
    releaser.join();
    EXPECT_EQ(readText(next), "#!/bin/sh\necho new\n") << "the task finished its work";
    EXPECT_STREQ(std::getenv("APPIMAGE"), running.c_str()) << "the switch did not run after the window was gone";
    pump(100); // nothing queued for the window may run now
}

struct RecoveryCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    fs::path root = sandbox.installRoot();
    void makeRoot() {
        writeText(root / std::string(update::kInstallMarkerName), std::string(update::kInstallMarkerText));
        writeText(root / "current/.qz-manifest.json", R"({"version":"1.0"})");
    }
};

TEST_F(RecoveryCase, InterruptedUpdateIsRepairedBeforeTheWindowOpens) {
    makeRoot();
    writeText(root / ".journal", update::journalText("2.0"));
    const auto window = makeLauncher(pathsWith(), fake);
    EXPECT_EQ(statusOf(*window), " update recovery: abandoned interrupted update to 2.0 (staging incomplete)");
    EXPECT_FALSE(fs::exists(root / ".journal"));
}

TEST_F(RecoveryCase, RecoveryMessageFollowsAnIgnoredConfig) {
    makeRoot();
    writeText(root / ".journal", "not json");
    writeText(sandbox.config(), "[");
    const auto window = makeLauncher(pathsWith(), fake);
    const QString status = statusOf(*window);
    EXPECT_TRUE(status.startsWith("config ignored: ")) << status.toStdString();
    EXPECT_TRUE(status.endsWith(" update recovery: removed unreadable update journal")) << status.toStdString();
}

TEST_F(RecoveryCase, HeldLockIsReportedAndTheWindowOpens) {
    makeRoot();
    const update::InstallLock held(root);
    const auto window = makeLauncher(pathsWith(), fake);
    EXPECT_EQ(statusOf(*window), " update recovery failed: install root is locked by another update/launcher process");
}

TEST_F(RecoveryCase, WithoutAMarkerTheRootIsNotTouched) {
    writeText(root / ".journal", update::journalText("2.0"));
    const auto window = makeLauncher(pathsWith(), fake);
    EXPECT_EQ(statusOf(*window), "Config: " + QString::fromStdString(sandbox.config().string()));
    EXPECT_TRUE(fs::exists(root / ".journal"));
    EXPECT_FALSE(fs::exists(root / ".lock"));
}

} // namespace
} // namespace qz::launcher::test
