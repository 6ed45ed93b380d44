// The launcher's diagnostic report while the newest log of a started
// program has grown to 200 MB, against `tail -n 60` of that log. The report
// reads only the end of the log, so its cost does not grow with the log.
#include "launcher/Launcher.h"
#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace qz;

constexpr size_t kLogBytes = size_t(200) << 20;

/// A home with a 200 MB log and a launcher window over it, made once.
struct ReportWindow {
    ReportWindow() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", (dir / "home").c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "APPIMAGE"}) ::unsetenv(name);
        application = std::make_unique<QApplication>(argc, argv);
        log = dir / "home/.local/state/quillmoor/logs/game-20240101-000000.log";
        fs::create_directories(log.parent_path());
        std::ofstream out(log, std::ios::binary);
        std::string line;
        for (size_t written = 0, n = 0; written < kLogBytes; written += line.size(), ++n) {
            line = "qz-game: tick " + std::to_string(n) + " streaming unit sample_unit_" + std::to_string(n % 97) +
                   " (section 12, 4096 bytes)\n";
            out << line;
        }
        window = std::make_unique<launcher::Launcher>(launcher::LauncherPaths("", {}), QString());
    }

    testkit::TempDir dir;
    int argc = 1;
    char name[16] = "qz_bench";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> application;
    fs::path log;
    std::unique_ptr<launcher::Launcher> window;
};

ReportWindow& reportWindow() {
    static ReportWindow window;
    return window;
}

void BM_DiagnosticReport(benchmark::State& state) {
    ReportWindow& w = reportWindow();
    for (auto _ : state) {
        const QString report = w.window->diagnosticReport();
        if (!report.contains("streaming unit")) state.SkipWithError("the log's tail is missing");
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_DiagnosticReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiagnosticReport_baseline(benchmark::State& state) {
    ReportWindow& w = reportWindow();
    for (auto _ : state) {
        const testkit::ProcessResult result = testkit::runProcess({"tail", "-n", "60", w.log.string()});
        if (result.exitCode != 0) state.SkipWithError("tail failed");
        benchmark::DoNotOptimize(result.out);
    }
}
BENCHMARK(BM_DiagnosticReport_baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
