// The diagnostic report: its lines, the settings file, the last scan, the
// newest log's tail; the export; the tail reader itself.
#include "LauncherKit.h"

#include "launcher/LogTail.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtGlobal>

#include <regex>
#include <sys/time.h>

namespace qz::launcher::test {
namespace {

constexpr const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

std::vector<std::string> linesOf(const QString& text) {
    std::vector<std::string> lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
}

/// Writes `count` numbered lines ("line 1" ...) to `path`.
void writeLines(const fs::path& path, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
    writeText(path, text);
}

void setTime(const fs::path& path, long seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

struct ReportCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    std::unique_ptr<Launcher> window;
    std::vector<std::string> report() { return linesOf(window->diagnosticReport()); }
};

TEST_F(ReportCase, HeaderLinesNameVersionsProgramsAndTheUpdater) {
    sandbox.setEnv("XDG_SESSION_TYPE", std::nullopt);
    window = makeLauncher(pathsWith(), fake);
    const std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Quillmoor diagnostic report, \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("Launcher 0\\.47\\.0, Qt " + std::string(qVersion()) +
                                                      ", SDL 2\\.\\d+\\.\\d+")))
        << lines[1];
    EXPECT_TRUE(lines[2].starts_with("OS: ")) << lines[2];
    EXPECT_EQ(lines[3], "Session:  / offscreen");
    EXPECT_EQ(lines[4], "Game: qz-game");
    EXPECT_EQ(lines[5], "Viewer: qz-viewer");
    EXPECT_EQ(lines[6], "Updater: installed none at " + sandbox.installRoot().string() + ", NO release key compiled in");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "--- config (" + sandbox.config().string() + ") ---");
    EXPECT_EQ(lines[9], "(not saved yet)");
    EXPECT_EQ(lines[10], "--- last import scan ---");
    EXPECT_EQ(lines[11], "(none this session)");
    EXPECT_EQ(lines[12], "--- newest log: (none) ---");
}

TEST_F(ReportCase, InstalledVersionKeySettingsFileAndScanSummary) {
    sandbox.setEnv("XDG_SESSION_TYPE", "wayland");
    writeText(sandbox.installRoot() / "current/.qz-manifest.json", R"({"version":"1.2.3"})");
    writeText(sandbox.config(), "{\n  \"game_dir\": \"/g\"\n}\n");
    window = makeLauncher(pathsWith(kKey), fake);
    window->lastScanSummary = "VALIDATION: OK\nGame directory: /g";
    const std::vector<std::string> lines = report();
    EXPECT_EQ(lines[3], "Session: wayland / offscreen");
    EXPECT_EQ(lines[6], "Updater: installed 1.2.3 at " + sandbox.installRoot().string() + ", release key compiled in");
    const std::vector<std::string> rest(lines.begin() + 9, lines.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"{", "  \"game_dir\": \"/g\"", "}", "", "--- last import scan ---",
                                              "VALIDATION: OK", "Game directory: /g", "--- newest log: (none) ---"}));
}

TEST_F(ReportCase, NewestLogTailTable) {
    window = makeLauncher(pathsWith(), fake);
    const fs::path logs = sandbox.logs();
    writeLines(logs / "game-20240101-000000.log", 61);
    setTime(logs / "game-20240101-000000.log", 2000);
    writeLines(logs / "viewer-20230101-000000.log", 10);
    setTime(logs / "viewer-20230101-000000.log", 1000);
    writeLines(logs / "notes.LOG", 3);
    setTime(logs / "notes.LOG", 9000);
    std::vector<std::string> lines = report();
    ASSERT_EQ(lines[12], "--- newest log: " + (logs / "game-20240101-000000.log").string() + " ---");
    const std::vector<std::string> tail(lines.begin() + 13, lines.end());
    ASSERT_EQ(tail.size(), 60u);
    EXPECT_EQ(tail.front(), "line 2");
    EXPECT_EQ(tail.back(), "line 61");

    setTime(logs / "viewer-20230101-000000.log", 3000);
    lines = report();
    EXPECT_EQ(lines.size(), 13u + 10u);
    EXPECT_EQ(lines[13], "line 1");
    EXPECT_EQ(lines.back(), "line 10");
}

TEST_F(ReportCase, EqualTimesKeepTheFirstLogListed) {
    window = makeLauncher(pathsWith(), fake);
    for (const char* name : {"a.log", "b.log", "c.log"}) {
        writeLines(sandbox.logs() / name, 1);
        setTime(sandbox.logs() / name, 5000);
    }
    const fs::path first = fs::directory_iterator(sandbox.logs())->path();
    EXPECT_EQ(report()[12], "--- newest log: " + first.string() + " ---");
}

TEST_F(ReportCase, ShownOnceTheWindowRunsAndOnRefresh) {
    window = makeLauncher(pathsWith(), fake);
    auto* view = child<QPlainTextEdit>(*window, "diagnostics");
    EXPECT_TRUE(waitFor([&] { return !view->toPlainText().isEmpty(); }, 5000));
    window->lastScanSummary = "VALIDATION: OK";
    child<QPushButton>(*window, "refreshDiagnostics")->click();
    EXPECT_TRUE(view->toPlainText().contains("--- last import scan ---\nVALIDATION: OK\n"));
}

TEST_F(ReportCase, ExportWritesTheReportOrSaysWhyNot) {
    window = makeLauncher(pathsWith(), fake);
    const QString before = statusOf(*window);
    fake.saveFile = "";
    child<QPushButton>(*window, "exportReport")->click();
    EXPECT_EQ(statusOf(*window), before) << "cancelled: nothing changes";

    const fs::path target = sandbox.root / "report.txt";
    fake.saveFile = QString::fromStdString(target.string());
    child<QPushButton>(*window, "exportReport")->click();
    EXPECT_EQ(statusOf(*window), "Report written to " + fake.saveFile);
    std::vector<std::string> written = linesOf(QString::fromStdString(readText(target)));
    std::vector<std::string> expected = report();
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(std::vector(written.begin() + 1, written.end()), std::vector(expected.begin() + 1, expected.end()));

    fake.saveFile = QString::fromStdString((sandbox.root / "missing-dir/report.txt").string());
    child<QPushButton>(*window, "exportReport")->click();
    EXPECT_EQ(statusOf(*window), "Could not write " + fake.saveFile);
}

TEST_F(ReportCase, OpenLogsFolderCreatesIt) {
    window = makeLauncher(pathsWith(), fake);
    child<QPushButton>(*window, "openLogs")->click();
    EXPECT_TRUE(fs::is_directory(sandbox.logs()));
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_EQ(fake.opened[0].toLocalFile().toStdString(), sandbox.logs().string());
}

TEST(LogTail, LinesTable) {
    Sandbox sandbox;
    const fs::path file = sandbox.root / "t.log";
    const std::string longLine(150000, 'x'); // spans several read blocks
    struct Case {
        std::string text;
        size_t count;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", 2, {}},
        {"\n", 2, {""}},
        {"a", 2, {"a"}},
        {"a\n", 2, {"a"}},
        {"a\nb", 1, {"b"}},
        {"a\n\nb\n", 2, {"", "b"}},
        {"a\nb\nc\n", 2, {"b", "c"}},
        {"a\nb\nc\n", 5, {"a", "b", "c"}},
        {"a\r\nb\r\n", 1, {"b\r"}},
        {"a\nb\n", 0, {}},
        {longLine + "\n" + longLine + "\nend", 2, {longLine, "end"}},
        {"first\n" + longLine, 1, {longLine}},
    };
    for (const Case& c : cases) {
        writeText(file, c.text);
        const auto lines = tailLines(file, c.count);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.lines) << c.text.substr(0, 40) << " / " << c.count;
    }
    EXPECT_FALSE(tailLines(sandbox.root / "missing.log", 60).has_value());
    EXPECT_FALSE(tailLines(sandbox.root, 60).has_value());
    EXPECT_FALSE(newestLog(sandbox.root / "missing").has_value());
}

} // namespace
} // namespace qz::launcher::test
