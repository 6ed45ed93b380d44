// The window images of scripts/launcher-grabs: one per tab and one after a
// scan of the sample install, each a PNG that decodes and shows a window.
#include "LauncherKit.h"

#include "support/process/InstallProcess.h"

#include <QImage>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::launcher::test {
namespace {

/// The number of distinct colours of `image` (up to `limit`).
size_t colourCount(const QImage& image, size_t limit) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < limit; ++y)
        for (int x = 0; x < image.width() && colours.size() < limit; ++x) colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST(LauncherGrabs, EveryImageDecodesAndIsNotBlank) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    Sandbox sandbox;
    const fs::path out = sandbox.root / "grabs";
    const testkit::ProcessResult result =
        testkit::runProcess({QZ_GRAB_SCRIPT, out.string(), QZ_BUILD_DIR}, {launcherLeakCheckEnv(sandbox)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> names = {"tab-0-game.png",        "tab-1-graphics.png", "tab-2-controllers.png",
                                            "tab-3-saves.png",       "tab-4-diagnostics.png", "tab-5-updates.png",
                                            "scan-sample.png"};
    std::vector<QImage> images;
    for (const std::string& name : names) {
        const QImage image(QString::fromStdString((out / name).string()));
        ASSERT_FALSE(image.isNull()) << name << " does not decode";
        EXPECT_GE(image.width(), 600) << name;
        EXPECT_GE(image.height(), 400) << name;
        EXPECT_GE(colourCount(image, 16), 16u) << name << " is blank";
        images.push_back(image);
    }
    for (size_t i = 1; i < 6; ++i) EXPECT_NE(images[i], images[0]) << names[i] << " shows the first tab";
    EXPECT_NE(images[6], images[0]) << "the scan's output is in the image";
}

/// Writes an executable shell script.
void writeScript(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    writeText(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

/// A build directory with stand-ins for the two programs the script runs:
/// the launcher writes its own path into every --grab file, the sample
/// writer makes its directory.
void fakeBuild(const fs::path& build) {
    writeScript(build / "src/tools/launcher/qz-launcher",
                "while [ $# -gt 0 ]; do if [ \"$1\" = --grab ]; then echo \"$0\" > \"$2\"; shift; fi; shift; done\n");
    writeScript(build / "tests/support/qz-make-sample", "mkdir -p \"$1\"\n");
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LauncherGrabs, TheScriptFindsTheBuildScriptsRunMade) {
    // Each case plays in a checkout of its own holding a copy of the script
    // and fake builds, run from a directory outside it, with xvfb-run
    // standing in on the PATH.
    Sandbox sandbox;
    const fs::path bin = sandbox.root / "bin";
    writeScript(bin / "xvfb-run",
                "while [ $# -gt 0 ]; do case \"$1\" in -a) shift ;; -s) shift 2 ;; *) break ;; esac; done\n"
                "exec \"$@\"\n");
    const char* path = std::getenv("PATH");
    struct Case {
        const char* name;
        std::vector<std::string> builds;     ///< fake builds made in the checkout
        std::optional<std::string> envBuild; ///< QZ_BUILD_DIR
        std::vector<std::string> args;       ///< after OUTDIR; "CHECKOUT" stands for the checkout
        int exitCode;
        std::string used; ///< the build whose launcher made the grabs, or the error's start
    };
    const Case cases[] = {
        {"scripts/run's build", {"build-run"}, std::nullopt, {}, 0, "build-run"},
        {"scripts/run's before scripts/test's", {"build-test", "build-run", "build"}, std::nullopt, {}, 0, "build-run"},
        {"scripts/test's", {"build-test", "build"}, std::nullopt, {}, 0, "build-test"},
        {"QZ_BUILD_DIR, relative to the checkout", {"build-run", "mine"}, "mine", {}, 0, "mine"},
        {"QZ_BUILD_DIR is not built", {"build-run"}, "mine", {}, 1,
         "launcher-grabs: CHECKOUT/mine/src/tools/launcher/qz-launcher is not built"},
        {"a build named", {"build-run", "other"}, std::nullopt, {"CHECKOUT/other"}, 0, "other"},
        {"nothing built", {}, std::nullopt, {}, 1,
         "launcher-grabs: no build in CHECKOUT holds qz-launcher and qz-make-sample"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path checkout = sandbox.root / ("checkout" + std::to_string(n++));
        fs::create_directories(checkout / "scripts");
        fs::copy_file(QZ_GRAB_SCRIPT, checkout / "scripts/launcher-grabs");
        for (const std::string& b : c.builds) fakeBuild(checkout / b);
        const auto inCheckout = [&](std::string text) {
            if (const size_t at = text.find("CHECKOUT"); at != std::string::npos)
                text.replace(at, 8, checkout.string());
            return text;
        };
        std::vector<std::string> argv = {(checkout / "scripts/launcher-grabs").string(), "grabs"};
        for (const std::string& a : c.args) argv.push_back(inCheckout(a));
        const fs::path cwd = checkout / "elsewhere";
        fs::create_directories(cwd);
        const std::string searchPath = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
        const testkit::ProcessResult r =
            testkit::runProcess(argv, {{"PATH", searchPath}, {"QZ_BUILD_DIR", c.envBuild}}, cwd);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        if (c.exitCode == 0) {
            const fs::path launcher = checkout / c.used / "src/tools/launcher/qz-launcher";
            EXPECT_EQ(readWhole(cwd / "grabs/tab-0-game.png"), launcher.string() + "\n") << c.name;
            EXPECT_EQ(readWhole(cwd / "grabs/scan-sample.png"), readWhole(cwd / "grabs/tab-0-game.png")) << c.name;
        } else {
            EXPECT_EQ(r.err.substr(0, inCheckout(c.used).size()), inCheckout(c.used)) << c.name;
            EXPECT_FALSE(fs::exists(cwd / "grabs")) << c.name;
        }
    }
}

TEST(LauncherGrabs, TheUsageNamesTheBuildsItLooksIn) {
    const testkit::ProcessResult help = testkit::runProcess({QZ_GRAB_SCRIPT, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: scripts/launcher-grabs OUTDIR [BUILD_DIR]\n", 0), 0u) << help.out;
    for (const char* named : {"$QZ_BUILD_DIR", "build-run (scripts/run's)", "build-test"})
        EXPECT_NE(help.out.find(named), std::string::npos) << named;
    const std::vector<std::string> wrongs[] = {
        {QZ_GRAB_SCRIPT}, {QZ_GRAB_SCRIPT, "out", "--bogus"}, {QZ_GRAB_SCRIPT, "a", "b", "c"}};
    for (const std::vector<std::string>& wrong : wrongs) {
        const testkit::ProcessResult r = testkit::runProcess(wrong);
        EXPECT_EQ(r.exitCode, 2) << wrong.back();
        EXPECT_NE(r.err.find("usage: scripts/launcher-grabs OUTDIR [BUILD_DIR]"), std::string::npos) << wrong.back();
    }
}

} // namespace
} // namespace qz::launcher::test
