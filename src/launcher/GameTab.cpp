// The Game tab: the game directory, the language and the install scan.
#include "importer/Output.h"
#include "importer/ScanOptions.h"
#include "launcher/FormWidgets.h"
#include "launcher/Launcher.h"
#include "launcher/ScanSummary.h"
#include "launcher/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <exception>
#include <span>

namespace qz::launcher {
namespace {

/// The languages offered: codes of the game's language table, in the order
/// the selector lists them ("ja", "pt" and "en-gb" are not offered).
constexpr std::array<Choice, 10> kLanguages = {{
    {"English", "en"},
    {"French", "fr"},
    {"Italian", "it"},
    {"German", "de"},
    {"Spanish", "es"},
    {"Russian (subtitles, English text)", "ru"},
    {"Polish (subtitles, English text)", "pl"},
    {"Czech (subtitles, English text)", "cs"},
    {"Hungarian (subtitles, English text)", "hu"},
    {"Dutch", "nl"},
}};

/// The size of one archive part: 2 GiB less 1 MiB.
constexpr uint64_t kArchivePartSize = 2146435072;

/// What the scan task runs: the scanner, its exception turned into text.
ScanResult runScan(const Scanner& scanner, const std::filesystem::path& gameDir, const importer::ScanOptions& options) {
    try {
        return {scanner(gameDir, options), std::string()};
    } catch (const std::exception& e) {
        return {nlohmann::json(), e.what()};
    }
}

} // namespace

QWidget* Launcher::buildGameTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* intro = new QLabel("<b>Install / import</b> — Quillmoor reads your own legally obtained copy of the game.");
    intro->setTextFormat(Qt::RichText);
    layout->addWidget(intro);

    auto* dirRow = new QHBoxLayout;
    game_.gameDir = new QLineEdit(qs(settings.gameDir));
    game_.gameDir->setObjectName("gameDir");
    game_.gameDir->setPlaceholderText("Cairnrunner: Deepmarch install directory (contains crd.exe, bigfile.000)");
    auto* browse = new QPushButton("Browse…");
    browse->setObjectName("browse");
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = desktop.chooseDirectory(this, "Game directory", game_.gameDir->text());
        if (!chosen.isEmpty()) game_.gameDir->setText(chosen);
    });
    dirRow->addWidget(game_.gameDir, 1);
    dirRow->addWidget(browse);
    layout->addLayout(dirRow);

    auto* languageRow = new QHBoxLayout;
    game_.language = choiceCombo(kLanguages, settings.language);
    game_.language->setObjectName("language");
    languageRow->addWidget(new QLabel("Language (text, voice, subtitles):"));
    languageRow->addWidget(game_.language, 1);
    layout->addLayout(languageRow);

    game_.hashFiles = new QCheckBox("Hash every file and check the GOG hashdb (slow: reads the whole install)");
    game_.hashFiles->setObjectName("hashFiles");
    layout->addWidget(game_.hashFiles);
    game_.scanButton = new QPushButton("Scan / validate");
    game_.scanButton->setObjectName("scan");
    connect(game_.scanButton, &QPushButton::clicked, this, [this] { scan(); });
    layout->addWidget(game_.scanButton);

    game_.scanOut = new QPlainTextEdit;
    game_.scanOut->setObjectName("scanOut");
    game_.scanOut->setReadOnly(true);
    game_.scanOut->setPlaceholderText("Scan the install to detect the build and validate the archives. Read-only: "
                                      "nothing in the game directory is modified.");
    layout->addWidget(game_.scanOut, 1);
    return page;
}

std::vector<FieldView> Launcher::gameViews() {
    return {{[](const app::Settings& a, const app::Settings& b) { return a.language != b.language; },
             [this](const app::Settings& s) { selectData(game_.language, qs(s.language)); }}};
}

void Launcher::scan() {
    const QString gameDir = game_.gameDir->text().trimmed();
    if (gameDir.isEmpty()) {
        game_.scanOut->setPlainText("Pick the game directory first.");
        return;
    }
    importer::ScanOptions options;
    options.deep = false;
    options.hashFiles = game_.hashFiles->isChecked();
    options.threads = 0;
    options.partSize = kArchivePartSize;

    game_.scanButton->setEnabled(false);
    game_.scanOut->setPlainText("Scanning " + gameDir + " …");
    auto* watcher = new QFutureWatcher<ScanResult>(this);
    connect(watcher, &QFutureWatcher<ScanResult>::finished, this,
            [this, watcher, gameDir] { finishScan(watcher, gameDir); });
    watcher->setFuture(QtConcurrent::run(runScan, scanner, toPath(gameDir), options));
}

void Launcher::storeManifest(const nlohmann::json& manifest, const QString& gameDir, QString& summary) const {
    try {
        const std::filesystem::path file = importer::defaultManifestPath(manifest);
        const std::string text = manifest.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
        importer::writeOutput(file, toPath(gameDir),
                              std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        summary += concat("\nFull manifest: ", pathText(file));
    } catch (const std::exception& e) {
        summary += concat("\nManifest not stored: ", qs(e.what()));
    }
}

void Launcher::finishScan(QFutureWatcher<ScanResult>* watcher, const QString& gameDir) {
    const ScanResult result = watcher->future().result();
    watcher->deleteLater();
    game_.scanButton->setEnabled(true);
    if (!result.second.empty()) {
        game_.scanOut->setPlainText(concat("Scan failed: ", qs(result.second)));
        return;
    }
    bool validated = false;
    QString summary;
    std::string exeDigest;
    try {
        summary = scanSummary(result.first, validated);
        if (const auto exe = result.first.find("exe"); exe != result.first.end())
            exeDigest = exe->value("sha256", std::string());
    } catch (const std::exception& e) {
        game_.scanOut->setPlainText(concat("Scan summary failed: ", qs(e.what())));
        setStatus("Install has problems; see the Game tab.");
        return;
    }
    if (!exeDigest.empty()) storeManifest(result.first, gameDir, summary);
    if (validated) settings.gameDir = utf8(gameDir);
    lastScanSummary = summary;
    if (afterScan) QTimer::singleShot(100, Qt::PreciseTimer, this, [action = afterScan] { action(); });
    game_.scanOut->setPlainText(summary);
    setStatus(validated ? "Install validated; Save settings to keep this game directory."
                        : "Install has problems; see the Game tab.");
}

} // namespace qz::launcher
