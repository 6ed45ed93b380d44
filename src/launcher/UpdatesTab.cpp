// The Version & Updates tab: what the updater manages, the changelog, the
// update settings, and checks and installs on a worker thread.
#include "launcher/FormWidgets.h"
#include "launcher/Launcher.h"
#include "launcher/Text.h"
#include "launcher/UpdateOptions.h"
#include "launcher/WindowLink.h"
#include "update/AppImage.h"
#include "update/InstallRoot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <exception>

namespace qz::launcher {
namespace {

/// The "changelog" of an installed release's manifest file: empty when the
/// key is absent, none when the file cannot be read or parsed.
std::optional<QString> installedChangelog(const std::filesystem::path& root) {
    if (root.empty()) return std::nullopt;
    QFile file(pathText(root / "current" / ".qz-manifest.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const nlohmann::json manifest = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!manifest.is_object()) return std::nullopt;
    const auto changelog = manifest.find("changelog");
    if (changelog == manifest.end()) return QString();
    if (!changelog->is_string()) return std::nullopt;
    return qs(changelog->get<std::string>());
}

} // namespace

QWidget* Launcher::buildUpdatesTab() {
    auto& u = updates_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    u.versionLabel = new QLabel;
    u.versionLabel->setObjectName("versionLabel");
    u.versionLabel->setTextFormat(Qt::RichText);
    layout->addWidget(u.versionLabel);
    layout->addWidget(new QLabel("Changelog:"));
    u.changelog = new QPlainTextEdit;
    u.changelog->setObjectName("changelog");
    u.changelog->setReadOnly(true);
    layout->addWidget(u.changelog, 1);

    auto* form = new QFormLayout;
    u.enabled = new QCheckBox("Enable updates (QZ_DISABLE_UPDATES=1 also disables)");
    u.enabled->setObjectName("updatesEnabled");
    u.enabled->setChecked(settings.updatesEnabled);
    form->addRow(QString(), u.enabled);
    u.channel = new QComboBox;
    u.channel->setObjectName("channel");
    u.channel->setEditable(true);
    u.channel->addItems({"stable", "beta"});
    u.channel->setCurrentText(qs(settings.updateChannel));
    form->addRow("Channel", u.channel);
    u.manifestUrl = new QLineEdit(qs(settings.manifestUrl));
    u.manifestUrl->setObjectName("manifestUrl");
    u.manifestUrl->setPlaceholderText("https://…/manifest.json (signature: manifest.json.sig)");
    form->addRow("Manifest URL", u.manifestUrl);
    layout->addLayout(form);

    auto* row = new QHBoxLayout;
    auto* check = namedButton("Check for updates", "checkUpdates");
    auto* install = namedButton("Download && install", "installUpdate");
    auto* rollBackButton = namedButton("Roll back to previous", "rollBack");
    u.restart = namedButton("Restart", "restart");
    u.restart->hide();
    connect(check, &QPushButton::clicked, this, [this] { runUpdate(false); });
    connect(install, &QPushButton::clicked, this, [this] { runUpdate(true); });
    connect(rollBackButton, &QPushButton::clicked, this, [this] { rollBack(); });
    connect(u.restart, &QPushButton::clicked, this, [this] { restart(); });
    u.buttons = {check, install, rollBackButton};
    for (QPushButton* b : u.buttons) row->addWidget(b);
    row->addWidget(u.restart);
    row->addStretch();
    layout->addLayout(row);

    u.status = new QLabel;
    u.status->setObjectName("updateStatus");
    u.status->setWordWrap(true);
    layout->addWidget(u.status);
    return page;
}

void Launcher::collectUpdateSettings() {
    settings.updatesEnabled = updates_.enabled->isChecked();
    settings.updateChannel = utf8(updates_.channel->currentText().trimmed());
    settings.manifestUrl = utf8(updates_.manifestUrl->text().trimmed());
}

void Launcher::setUpdateStatus(const QString& text) { updates_.status->setText(text); }

void Launcher::refreshVersionPanel() {
    QString managed = "none";
    if (!paths.appImage.empty())
        managed = "AppImage " + pathText(paths.appImage) + " (self-updating)";
    else if (const auto installed = update::installedVersion(paths.installRoot))
        managed = "install " + qs(*installed) + " in " + pathText(paths.installRoot);
    updates_.versionLabel->setText(QString("<b>Quillmoor %1</b> (this launcher)<br>Updater-managed: %2<br>%3")
                                       .arg(qs(kLauncherVersion), managed.toHtmlEscaped(),
                                            paths.hasReleaseKey ? "Release signing key compiled in."
                                                                : "No release key compiled in: updates unavailable."));
    if (const auto changelog = installedChangelog(paths.installRoot)) updates_.changelog->setPlainText(*changelog);
    if (updates_.changelog->toPlainText().isEmpty())
        updates_.changelog->setPlaceholderText(!paths.appImage.empty()
                                                   ? "Check for updates to see the latest release's changelog."
                                                   : "No changelog: no updater-managed version installed yet.");
}

void Launcher::switchAppImage(const std::filesystem::path& path) {
    paths.appImage = path;
    ::setenv("APPIMAGE", path.c_str(), 1);
    updates_.restart->show();
}

void Launcher::runUpdate(bool install) {
    collectSettings();
    update::Options options;
    try {
        options = makeUpdateOptions(paths, settings);
    } catch (const std::exception& e) {
        setUpdateStatus(qs(e.what()));
        return;
    }
    const std::shared_ptr<WindowLink> link = updateLink_;
    options.log = [this, link](const std::string& line) {
        link->post([this, text = qs(line)] { setUpdateStatus(text); });
    };
    setUpdateStatus(install ? "Downloading…" : "Checking…");
    for (QPushButton* b : updates_.buttons) b->setEnabled(false);

    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        setUpdateStatus(watcher->future().result());
        watcher->deleteLater();
        for (QPushButton* b : updates_.buttons) b->setEnabled(true);
        refreshVersionPanel();
    });
    // The task owns its options; it reaches the window only through the link.
    updateTask_ = QtConcurrent::run([this, link, options = std::move(options), install]() -> QString {
        try {
            const update::CheckResult result = install ? update::installUpdate(options) : update::check(options);
            if (result.state != 0)
                link->post([this, text = qs(result.changelog)] { updates_.changelog->setPlainText(text); });
            if (!result.appImagePath.empty())
                link->call([this, path = result.appImagePath] { switchAppImage(path); });
            return updateStatusText(result);
        } catch (const std::exception& e) {
            return concat("Update failed: ", qs(e.what()));
        }
    });
    watcher->setFuture(updateTask_);
}

} // namespace qz::launcher
