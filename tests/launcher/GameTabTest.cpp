// The Game tab's install scan through a scanner seam: what is scanned, what
// is shown, stored and reported, and what runs afterwards.
#include "LauncherKit.h"

#include "importer/ScanOptions.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <future>
#include <mutex>

namespace qz::launcher::test {
namespace {

using nlohmann::json;

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

json validManifest(const std::string& gameDir, const std::string& sha256 = kDigest) {
    json exe = {{"build", "gog-2010"}, {"path", "crd.exe"}};
    if (!sha256.empty()) exe["sha256"] = sha256;
    return {{"game_dir", gameDir}, {"exe", exe}, {"files", json::array()}};
}

struct GameTabCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    std::unique_ptr<Launcher> window = makeLauncher(pathsWith(), fake);
    std::mutex mutex;
    std::vector<std::pair<fs::path, importer::ScanOptions>> calls; ///< what the scanner was given

    /// Installs a scanner that records its call and returns `manifest` (or throws `error`).
    void scannerGives(json manifest, std::string error = {}) {
        window->scanner = [this, manifest, error](const fs::path& dir, const importer::ScanOptions& options) {
            std::lock_guard lock(mutex);
            calls.emplace_back(dir, options);
            if (!error.empty()) throw std::runtime_error(error);
            return manifest;
        };
    }
    QString scanOut() { return child<QPlainTextEdit>(*window, "scanOut")->toPlainText(); }
    QPushButton* scanButton() { return child<QPushButton>(*window, "scan"); }
    /// Types `dir` into the field, clicks "Scan / validate" and waits for the result.
    void scan(const QString& dir) {
        child<QLineEdit>(*window, "gameDir")->setText(dir);
        scanButton()->click();
        ASSERT_TRUE(waitFor([&] { return scanButton()->isEnabled(); }));
    }
    fs::path storedManifest() const { return sandbox.data() / "quillmoor/manifests/0123456789abcdef.json"; }
};

TEST_F(GameTabCase, EmptyDirectoryStartsNoScan) {
    scannerGives(validManifest("/g"));
    scan("   ");
    EXPECT_EQ(scanOut(), "Pick the game directory first.");
    EXPECT_TRUE(calls.empty());
}

TEST_F(GameTabCase, ValidatedScanSetsTheTrimmedDirectoryInMemoryAndStoresTheManifest) {
    const json manifest = validManifest("/games/crd");
    scannerGives(manifest);
    child<QCheckBox>(*window, "hashFiles")->setChecked(true);
    scan("  /games/crd \t");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "/games/crd");
    const importer::ScanOptions& options = calls[0].second;
    EXPECT_FALSE(options.deep);
    EXPECT_TRUE(options.hashFiles);
    EXPECT_EQ(options.threads, 0u);
    EXPECT_EQ(options.partSize, 2146435072u);
    EXPECT_TRUE(options.nameLists.empty());

    EXPECT_EQ(window->settings.gameDir, "/games/crd");
    EXPECT_FALSE(fs::exists(sandbox.config())) << "the settings file is written only by Save settings";
    EXPECT_EQ(statusOf(*window), "Install validated; Save settings to keep this game directory.");
    EXPECT_EQ(readText(storedManifest()), manifest.dump(1));
    EXPECT_TRUE(scanOut().startsWith("VALIDATION: OK\nGame directory: /games/crd\n"));
    EXPECT_TRUE(scanOut().endsWith("\nFull manifest: " + QString::fromStdString(storedManifest().string())));
    EXPECT_EQ(window->lastScanSummary, scanOut());

    // A second scan of the same build overwrites the same file.
    json second = validManifest("/games/crd2");
    scannerGives(second);
    scan("/games/crd2");
    EXPECT_EQ(readText(storedManifest()), second.dump(1));
}

TEST_F(GameTabCase, ProblemsLeaveTheDirectoryAndStillRunTheActionAfterTheScan) {
    json manifest = validManifest("/games/crd");
    manifest["exe"]["build"] = "unknown";
    scannerGives(manifest);
    window->settings.gameDir = "/before";
    std::atomic<int> runs = 0;
    QElapsedTimer sinceClick;
    qint64 ranAfterMs = -1;
    window->afterScan = [&] {
        ++runs;
        ranAfterMs = sinceClick.elapsed();
    };
    sinceClick.start();
    scan("/games/crd");
    EXPECT_EQ(statusOf(*window), "Install has problems; see the Game tab.");
    EXPECT_EQ(window->settings.gameDir, "/before");
    EXPECT_TRUE(scanOut().startsWith("VALIDATION: PROBLEMS\n  - crd.exe is not a known build (unsupported edition?)"));
    EXPECT_TRUE(waitFor([&] { return runs == 1; }, 5000));
    // Measured from before the click, so that a busy machine, which only
    // makes it later, never fails this.
    EXPECT_GE(ranAfterMs, 100) << "the action waits 100 ms after the scan";
}

TEST_F(GameTabCase, FailedScanChangesNothingButTheOutput) {
    scannerGives(json(), "not a directory: /nowhere");
    const QString status = statusOf(*window);
    bool ran = false;
    window->afterScan = [&ran] { ran = true; };
    scan("/nowhere");
    EXPECT_EQ(scanOut(), "Scan failed: not a directory: /nowhere");
    EXPECT_EQ(statusOf(*window), status);
    EXPECT_TRUE(window->lastScanSummary.isEmpty());
    pump(200);
    EXPECT_FALSE(ran);
}

TEST_F(GameTabCase, ManifestWithoutDigestIsShownButNotStored) {
    json withEmptyDigest = validManifest("/g");
    withEmptyDigest["exe"]["sha256"] = "";
    for (const json& manifest : {validManifest("/g", ""), withEmptyDigest}) {
        scannerGives(manifest);
        scan("/g");
        EXPECT_TRUE(scanOut().startsWith("VALIDATION: OK")) << scanOut().toStdString();
        EXPECT_FALSE(scanOut().contains("Full manifest")) << scanOut().toStdString();
        EXPECT_FALSE(fs::exists(sandbox.data() / "quillmoor/manifests"));
    }
}

TEST_F(GameTabCase, ManifestThatCannotBeStoredSaysWhy) {
    scannerGives(validManifest("/g"));
    sandbox.setEnv("HOME", std::nullopt);
    scan("/g");
    EXPECT_TRUE(scanOut().endsWith("\nManifest not stored: neither XDG_DATA_HOME nor HOME is set")) << scanOut().toStdString();
    EXPECT_FALSE(scanOut().contains("Full manifest"));

    sandbox.setEnv("HOME", sandbox.home.string());
    writeText(sandbox.data() / "quillmoor/manifests", "a file in the directory's place");
    scan("/g");
    EXPECT_TRUE(scanOut().contains("\nManifest not stored: ")) << scanOut().toStdString();
    EXPECT_EQ(statusOf(*window), "Install validated; Save settings to keep this game directory.");
}

TEST_F(GameTabCase, ManifestIsNeverStoredInsideTheGameDirectory) {
    // A data directory inside the install: the scan stays read-only there.
    const fs::path game = sandbox.root / "game";
    writeText(game / "crd.exe", "MZ");
    const auto before = [&] {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::recursive_directory_iterator(game)) entries.push_back(entry.path());
        return entries;
    };
    const std::vector<fs::path> entries = before();
    scannerGives(validManifest(game.string()));
    sandbox.setEnv("XDG_DATA_HOME", (game / "data").string());
    scan(QString::fromStdString(game.string()));
    const fs::path refused = game / "data/quillmoor/manifests/0123456789abcdef.json";
    EXPECT_TRUE(scanOut().endsWith("\nManifest not stored: refusing to write inside the game directory: " +
                                   QString::fromStdString(refused.string())))
        << scanOut().toStdString();
    EXPECT_EQ(before(), entries);
    EXPECT_EQ(statusOf(*window), "Install validated; Save settings to keep this game directory.");
}

TEST_F(GameTabCase, ManifestOfAnotherShapeIsReportedInTheOutput) {
    json manifest = validManifest("/g");
    manifest["archives"] = "not a list";
    scannerGives(manifest);
    scan("/g");
    EXPECT_EQ(scanOut(), "Scan summary failed: install manifest: archives is not an array");
    EXPECT_EQ(statusOf(*window), "Install has problems; see the Game tab.");
}

TEST_F(GameTabCase, ButtonIsDisabledWhileTheScanRunsAndTheStartDirectoryIsReported) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    window->scanner = [released](const fs::path& dir, const importer::ScanOptions&) {
        released.wait();
        return validManifest(dir.string());
    };
    auto* field = child<QLineEdit>(*window, "gameDir");
    field->setText("/games/first");
    scanButton()->click();
    EXPECT_FALSE(scanButton()->isEnabled());
    EXPECT_EQ(scanOut(), "Scanning /games/first …");
    field->setText("/games/second");
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return scanButton()->isEnabled(); }));
    EXPECT_EQ(window->settings.gameDir, "/games/first");
}

TEST_F(GameTabCase, BrowseReplacesTheFieldUnlessCancelled) {
    auto* field = child<QLineEdit>(*window, "gameDir");
    field->setText("/old");
    fake.directory = "";
    child<QPushButton>(*window, "browse")->click();
    EXPECT_EQ(field->text(), "/old");
    fake.directory = "/chosen";
    child<QPushButton>(*window, "browse")->click();
    EXPECT_EQ(field->text(), "/chosen");
}

} // namespace
} // namespace qz::launcher::test
