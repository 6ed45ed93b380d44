// Crash safety: an install into the root, its recovery and an AppImage
// replacement are each killed (SIGKILL, in a forked child) after every one
// of their durable steps in turn; the recovery then leaves the old or the
// new release whole.
#include "Release.h"

#include "support/archive/Archive.h"
#include "update/AppImage.h"
#include "update/DurableFile.h"
#include "update/InstallRoot.h"
#include "update/Manifest.h"
#include "update/testing/TestHooks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::update {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::writeText;

const std::string kBase = "https://releases.invalid/r/";

// The child's countdown to its death; set after the fork, in the child only.
int killAt = 0;
int stepsSeen = 0;

void killAtStep(const char*) {
    if (++stepsSeen == killAt) ::raise(SIGKILL);
}

/// Runs `work` in a forked child that is killed right after its `n`-th
/// durable step. True when it was killed, false when it finished first.
bool runKilledAfterStep(int n, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        killAt = n;
        stepsSeen = 0;
        testing::setCrashHook(killAtStep);
        try {
            work();
        } catch (const std::exception& e) {
            ::fprintf(stderr, "child failed: %s\n", e.what());
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "step " << n << ": status " << status;
    return false;
}

fs::path withBak(fs::path path) {
    path += ".bak";
    return path;
}

bool exchangeSupported(const fs::path& dir) {
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "y");
    try {
        exchangePaths(dir / "x", dir / "y");
    } catch (const Error&) {
        return false;
    }
    fs::remove_all(dir / "x");
    fs::remove_all(dir / "y");
    return true;
}

test::Release releaseOf(const std::string& version) {
    return {version,
            {{"bin/qz-game", "game " + version + std::string(5000, 'g'), true},
             {"bin/qz-viewer", "viewer " + version, true},
             {"share/readme.txt", "readme " + version}}};
}

struct CrashCase : ::testing::Test {
    testkit::TempDir dir;
    fs::path root = dir / "install";
    test::KeyPair key = test::KeyPair::make();
    test::FakeServer server;

    void SetUp() override {
        if (!exchangeSupported(dir / "probe")) GTEST_SKIP() << "the file system refuses renameat2(RENAME_EXCHANGE)";
    }

    void install(const test::Release& release) { installInto(root, release); }

    void installInto(const fs::path& into, const test::Release& release) {
        server.publish(release, kBase, key);
        const std::string text = server.bodies[kBase + "manifest.json"];
        const std::string sig = server.bodies[kBase + "manifest.json.sig"];
        installToRoot(into, parseManifest(text), text, sig, server.transport(), {}, {});
    }

    /// A root with 0.9 as previous and 1.0 as current (installed once, then copied).
    void freshRoot() {
        const fs::path made = dir / "made-root";
        if (!fs::exists(made)) {
            installInto(made, releaseOf("0.9"));
            installInto(made, releaseOf("1.0"));
        }
        fs::remove_all(root);
        fs::copy(made, root, fs::copy_options::recursive);
    }

    /// Recovers under the lock and checks that the root holds `1.0` (with
    /// 0.9 before it) or `2.0` (with 1.0 before it), whole. Returns the
    /// version now current.
    std::string recoverAndCheck(int step) {
        std::string message;
        {
            const InstallLock lock(root);
            message = recoverInstallRoot(root);
        }
        const std::string current = installedVersion(root).value_or("none");
        const std::set<std::string> allowed =
            current == "2.0" ? std::set<std::string>{"", "completed interrupted update to 2.0"}
                             : std::set<std::string>{"", "removed incomplete staging directory",
                                                     "abandoned interrupted update to 2.0 (staging incomplete)"};
        EXPECT_TRUE(allowed.count(message)) << "step " << step << ": " << message;
        if (current == "2.0") {
            test::expectRelease(root / "current", releaseOf("2.0"));
            test::expectRelease(root / "previous", releaseOf("1.0"));
        } else {
            EXPECT_EQ(current, "1.0") << "step " << step;
            test::expectRelease(root / "current", releaseOf("1.0"));
            test::expectRelease(root / "previous", releaseOf("0.9"));
        }
        for (const char* gone : {".staging", ".journal", ".trash"}) EXPECT_FALSE(fs::exists(root / gone)) << step << gone;
        const InstallLock lock(root);
        EXPECT_EQ(recoverInstallRoot(root), "") << "step " << step;
        return current;
    }
};

TEST_F(CrashCase, InstallKilledAfterEachStepRecoversToOneWholeRelease) {
    std::set<std::string> outcomes;
    int step = 1;
    for (;; ++step) {
        freshRoot();
        const bool killed = runKilledAfterStep(step, [&] { install(releaseOf("2.0")); });
        outcomes.insert(recoverAndCheck(step));
        if (!killed) break;
        ASSERT_LT(step, 100);
    }
    EXPECT_GE(step, 12); // three files staged, manifest, journal, swap steps
    EXPECT_EQ(outcomes, (std::set<std::string>{"1.0", "2.0"}));
}

TEST_F(CrashCase, RecoveryKilledAfterEachStepIsFinishedByTheNextOne) {
    // The state of a crash right after the journal was made durable.
    int journalStep = 0;
    for (int step = 1; journalStep == 0; ++step) {
        freshRoot();
        runKilledAfterStep(step, [&] { install(releaseOf("2.0")); });
        if (fs::exists(root / ".journal") && fs::exists(root / ".staging")) journalStep = step;
        ASSERT_LT(step, 100);
    }
    int step = 1;
    for (;; ++step) {
        freshRoot();
        runKilledAfterStep(journalStep, [&] { install(releaseOf("2.0")); });
        const bool killed = runKilledAfterStep(step, [&] {
            const InstallLock lock(root);
            recoverInstallRoot(root);
        });
        EXPECT_EQ(recoverAndCheck(step), "2.0");
        if (!killed) break;
        ASSERT_LT(step, 100);
    }
    EXPECT_GE(step, 5);
}

TEST_F(CrashCase, AppImageReplacementKilledAfterEachStepLeavesAWholeAppImageToStart) {
    const fs::path apps = dir / "applications";
    const fs::path bin = dir / "bin";
    const std::string oldContent = "old AppImage " + std::string(9000, 'o');
    const test::Release release{"0.48.0", {{"Quillmoor-0.48.0-x86_64.AppImage", "new AppImage " + std::string(7000, 'n'), true}}};
    const std::string& newContent = release.files[0].content;
    int step = 1;
    for (;; ++step) {
        fs::remove_all(bin);
        fs::remove_all(apps);
        const fs::path running = bin / "Quillmoor-0.47.0-x86_64.AppImage";
        writeText(running, oldContent);
        writeText(bin / "Quillmoor-0.46.0-x86_64.AppImage.bak", "older");
        const fs::path link = dir / "Quillmoor.AppImage";
        fs::remove(link);
        fs::create_symlink(running, link);
        writeText(apps / "quillmoor-0.47.0-x86_64.desktop", "[Desktop Entry]\nExec=" + running.string() + " %U\n");
        Options options;
        options.appImage = link;
        options.applicationsDir = apps;
        options.ownVersion = "0.47.0";
        options.publicKey = key.publicKey;
        options.transport = server.transport();
        options.manifestUrl = server.publish(release, kBase, key);

        const bool killed = runKilledAfterStep(step, [&] { installUpdate(options); });
        const fs::path next = bin / "Quillmoor-0.48.0-x86_64.AppImage";
        const bool oldWhole = fs::exists(running) && readText(running) == oldContent;
        const bool newWhole = fs::exists(next) && readText(next) == newContent &&
                              fs::exists(withBak(running)) && readText(withBak(running)) == oldContent;
        EXPECT_TRUE(oldWhole || newWhole) << "step " << step;
        if (fs::exists(next)) {
            EXPECT_EQ(readText(next), newContent) << step;
        }
        EXPECT_TRUE(fs::exists(link)) << "step " << step; // the link leads to a file
        // Every desktop entry starts a whole AppImage.
        for (const auto& entry : fs::directory_iterator(apps)) {
            if (entry.path().extension() != ".desktop") continue;
            const std::string text = readText(entry.path());
            const size_t exec = text.find("Exec=") + 5;
            const fs::path started = text.substr(exec, text.find(' ', exec) - exec);
            EXPECT_TRUE(fs::exists(started)) << "step " << step << ": " << text;
        }
        if (!killed) {
            EXPECT_FALSE(fs::exists(running));
            EXPECT_FALSE(fs::exists(bin / "Quillmoor-0.46.0-x86_64.AppImage.bak"));
            break;
        }
        ASSERT_LT(step, 100);
    }
    EXPECT_GE(step, 6);
}

} // namespace
} // namespace qz::update
