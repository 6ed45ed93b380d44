// keygen killed at any moment: while a key file is being written (a
// file-size limit whose SIGXFSZ ends the process at a chosen byte) and after
// each of its durable steps (the updater's crash hook). Either both new key
// files are in place and belong together, or there is no release.key and a
// second keygen makes the pair.
#include "SignTool.h"

#include "support/archive/Archive.h"
#include "tools/sign/SignTool.h"
#include "update/testing/TestHooks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qz::tools::sign {
namespace {

namespace fs = std::filesystem;
using test::readText;

/// Runs qz-sign in this process; its exit code.
int signTool(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream o, e;
    const int code = runSignTool(args, "", o, e);
    if (out) *out = o.str();
    return code;
}

/// Runs `work` in a forked child that `prepare` has set up; the signal that
/// ended the child, or 0 when it exited (with 0, else the test fails).
int signalOfChild(const std::function<void()>& prepare, const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        prepare();
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return 0;
}

void keygenIn(const fs::path& keys) { signTool({"keygen", "--dir", keys.string()}); }

/// The names in `dir`, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Checks that `keys` holds a whole pair that belongs together: release.pub.hex
/// is the public half of release.key.
void expectWholePair(const fs::path& keys) {
    std::string derived;
    ASSERT_EQ(signTool({"pubkey", "--dir", keys.string()}, &derived), 0);
    EXPECT_EQ(readText(keys / "release.pub.hex"), derived);
}

/// After a killed keygen: no release.key, or a whole pair. Then a second
/// keygen either makes the pair or (when the first one got that far) finds it.
void expectOldOrNewPair(const fs::path& keys) {
    if (fs::exists(fs::symlink_status(keys / "release.key"))) {
        expectWholePair(keys);
        EXPECT_EQ(signTool({"keygen", "--dir", keys.string()}), 1);
    } else {
        EXPECT_EQ(signTool({"keygen", "--dir", keys.string()}), 0);
    }
    expectWholePair(keys);
    EXPECT_EQ(namesIn(keys), (std::vector<std::string>{"release.key", "release.pub.hex"}));
}

TEST(KeygenKilled, WhileWritingAKeyFileLeavesNoSecretKey) {
    // A limit of 0 bytes ends the run at the secret key's first byte; 64 lets
    // the secret key (64 bytes) through and ends it at the public key's last
    // byte (65).
    for (const rlim_t limit : {rlim_t(0), rlim_t(64)}) {
        SCOPED_TRACE("killed past byte " + std::to_string(limit));
        const testkit::TempDir dir;
        const fs::path keys = dir / "keys";
        const auto killedPastLimit = [limit] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            std::signal(SIGXFSZ, SIG_DFL);
        };
        ASSERT_EQ(signalOfChild(killedPastLimit, [&] { keygenIn(keys); }), SIGXFSZ);
        EXPECT_FALSE(fs::exists(fs::symlink_status(keys / "release.key")));
        expectOldOrNewPair(keys);
    }
}

// The child's countdown to its death; set after the fork, in the child only.
int killAt = 0;
int stepsSeen = 0;

void killAtStep(const char*) {
    if (++stepsSeen == killAt) ::raise(SIGKILL);
}

TEST(KeygenKilled, AfterEachDurableStepLeavesTheOldStateOrTheWholePair) {
    int killed = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        const testkit::TempDir dir;
        const fs::path keys = dir / "keys";
        const auto killAfterStep = [step] {
            killAt = step;
            stepsSeen = 0;
            update::testing::setCrashHook(killAtStep);
        };
        if (signalOfChild(killAfterStep, [&] { keygenIn(keys); }) == 0) break;
        ++killed;
        expectOldOrNewPair(keys);
        if (HasFailure()) break;
    }
    // Written, written, renamed, synced, renamed, synced.
    EXPECT_EQ(killed, 6);
}

} // namespace
} // namespace qz::tools::sign
