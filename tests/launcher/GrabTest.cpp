// The window images of scripts/launcher-grabs: one per tab and one after a
// scan of the sample install, each a PNG that decodes and shows a window.
#include "LauncherKit.h"

#include "support/process/InstallProcess.h"

#include <QImage>

#include <set>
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
    // Qt's X11 platform opens a D-Bus connection that libdbus keeps for the
    // life of the process; that is not the launcher's to free.
    writeText(sandbox.root / "lsan.supp", "leak:libdbus-1.so\n");
    const testkit::ProcessResult result = testkit::runProcess(
        {QZ_GRAB_SCRIPT, out.string(), QZ_BUILD_DIR}, {{"LSAN_OPTIONS", "suppressions=" + (sandbox.root / "lsan.supp").string()}});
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

} // namespace
} // namespace qz::launcher::test
