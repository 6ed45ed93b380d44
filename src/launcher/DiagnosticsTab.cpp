// The Diagnostics tab: a plain-text report for problem reports.
#include "launcher/FormWidgets.h"
#include "launcher/Launcher.h"
#include "launcher/LogTail.h"
#include "launcher/Text.h"
#include "sdl/SdlGamepads.h"
#include "update/InstallRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QtGlobal>

#include <cstdlib>

namespace qz::launcher {
namespace {

QString environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? qs(value) : QString();
}

/// The settings file's whole text, or "(not saved yet)".
QString configText(const std::filesystem::path& config) {
    QFile file(pathText(config));
    if (!file.open(QIODevice::ReadOnly)) return "(not saved yet)";
    return QString::fromUtf8(file.readAll());
}

} // namespace

QWidget* Launcher::buildDiagnosticsTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    diagnostics_ = new QPlainTextEdit;
    diagnostics_->setObjectName("diagnostics");
    diagnostics_->setReadOnly(true);
    layout->addWidget(diagnostics_, 1);
    auto* row = new QHBoxLayout;
    auto* refresh = namedButton("Refresh", "refreshDiagnostics");
    auto* exportButton = namedButton("Export report…", "exportReport");
    auto* openLogs = namedButton("Open logs folder", "openLogs");
    connect(refresh, &QPushButton::clicked, this, [this] { refreshDiagnostics(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportReport(); });
    connect(openLogs, &QPushButton::clicked, this, [this] { openFolder(paths.logs); });
    row->addWidget(refresh);
    row->addWidget(exportButton);
    row->addWidget(openLogs);
    row->addStretch();
    layout->addLayout(row);
    return page;
}

QString Launcher::diagnosticReport() const {
    QStringList lines;
    lines << "Quillmoor diagnostic report, " + QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const app::sdl::Version sdl = app::sdl::linkedVersion();
    lines << QString("Launcher %1, Qt %2, SDL %3.%4.%5")
                 .arg(qs(kLauncherVersion), qs(qVersion()), QString::number(sdl.major), QString::number(sdl.minor),
                      QString::number(sdl.micro));
    lines << "OS: " + QSysInfo::prettyProductName() + ", kernel " + QSysInfo::kernelVersion() + ", " +
                 QSysInfo::currentCpuArchitecture();
    lines << "Session: " + environment("XDG_SESSION_TYPE") + " / " + QGuiApplication::platformName();
    lines << concat("Game: ", pathText(programPath("qz-game")));
    lines << concat("Viewer: ", pathText(programPath("qz-viewer")));
    const std::optional<std::string> installed = update::installedVersion(paths.installRoot);
    lines << "Updater: installed " + qs(installed.value_or("none")) + " at " + pathText(paths.installRoot) +
                 (paths.hasReleaseKey ? ", release key compiled in" : ", NO release key compiled in");
    lines << "\n--- config (" + pathText(paths.config) + ") ---";
    lines << configText(paths.config);
    lines << "--- last import scan ---";
    lines << (lastScanSummary.isEmpty() ? QString("(none this session)") : lastScanSummary);
    const std::optional<std::filesystem::path> log = newestLog(paths.logs);
    lines << "--- newest log: " + (log ? pathText(*log) : QString("(none)")) + " ---";
    if (log)
        if (const auto tail = tailLines(*log, kReportTailLines))
            for (const std::string& line : *tail) lines << qs(line);
    return lines.join("\n");
}

void Launcher::refreshDiagnostics() { diagnostics_->setPlainText(diagnosticReport()); }

void Launcher::exportReport() {
    const QString proposed = QDir::homePath() + "/quillmoor-report-" +
                             QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".txt";
    const QString path = desktop.chooseSaveFile(this, "Export diagnostic report", proposed);
    if (path.isEmpty()) return;
    const QByteArray report = diagnosticReport().toUtf8();
    QFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    written = written && file.write(report) == report.size();
    written = written && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    setStatus(written ? concat("Report written to ", path) : concat("Could not write ", path));
}

} // namespace qz::launcher
