// The Saves tab: time-stamped backups of the saves directory and restores.
#include "launcher/FormWidgets.h"
#include "launcher/Launcher.h"
#include "launcher/Text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace qz::launcher {
namespace {

namespace fs = std::filesystem;

/// Whether `dir` is missing or holds nothing.
bool isEmptyOrMissing(const fs::path& dir) {
    std::error_code error;
    if (!fs::exists(dir, error)) return true;
    return fs::is_directory(dir, error) && fs::is_empty(dir, error);
}

/// Copies the content of `from` into `to` (created with its parents).
void copyContent(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

/// The names of the sub-directories of `dir` (links to directories count),
/// newest time stamp first; none when it cannot be listed.
std::vector<std::string> backupNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (std::error_code kind; it->is_directory(kind)) names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

} // namespace

QWidget* Launcher::buildSavesTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Save directory: " + pathText(paths.saves) + "\nBackups: " + pathText(paths.saveBackups) +
                                 "\n(Quillmoor's own saves; the original game's saves are never touched.)"));
    backups_ = new QListWidget;
    backups_->setObjectName("backups");
    layout->addWidget(backups_, 1);

    auto* row = new QHBoxLayout;
    auto* backUp = namedButton("Back up now", "backUp");
    auto* restore = namedButton("Restore selected…", "restore");
    auto* open = namedButton("Open save folder", "openSaves");
    connect(backUp, &QPushButton::clicked, this, [this] { backupSaves(QString()); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreSelectedBackup(); });
    connect(open, &QPushButton::clicked, this, [this] { openFolder(paths.saves); });
    row->addWidget(backUp);
    row->addWidget(restore);
    row->addWidget(open);
    row->addStretch();
    layout->addLayout(row);
    refreshBackups();
    return page;
}

void Launcher::openFolder(const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (error) {
        setStatus("Could not create " + pathText(dir) + ": " + qs(error.message()));
        return;
    }
    desktop.openUrl(QUrl::fromLocalFile(pathText(dir)));
}

void Launcher::refreshBackups() {
    backups_->clear();
    const std::vector<std::string> names = backupNames(paths.saveBackups);
    if (names.empty()) backups_->addItem("(no backups yet)");
    for (const std::string& name : names) backups_->addItem(qs(name));
}

bool Launcher::backupSaves(const QString& suffix) {
    if (isEmptyOrMissing(paths.saves)) {
        setStatus("Nothing to back up: save directory is empty.");
        return true;
    }
    const std::string base = utf8(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + suffix);
    fs::path target = paths.saveBackups / base;
    std::error_code error;
    for (int counter = 2; fs::exists(fs::symlink_status(target, error)); ++counter)
        target = paths.saveBackups / (base + "-" + std::to_string(counter));
    bool copied = true;
    try {
        copyContent(paths.saves, target);
        setStatus(concat("Saves backed up to ", pathText(target)));
    } catch (const std::exception& e) {
        setStatus(concat("Backup failed: ", qs(e.what())));
        copied = false;
    }
    refreshBackups();
    return copied;
}

void Launcher::restoreSelectedBackup() {
    const QListWidgetItem* item = backups_->currentItem();
    const QString name = item ? item->text() : QString();
    const fs::path source = paths.saveBackups / utf8(name);
    std::error_code error;
    if (!item || name.isEmpty() || !fs::is_directory(source, error)) {
        setStatus("Select a backup first.");
        return;
    }
    if (!desktop.askYesNo(this, "Restore saves",
                          "Replace the current saves with backup " + name + "?\nThe current saves are backed up first."))
        return;
    if (!backupSaves("-before-restore")) return;
    try {
        fs::remove_all(paths.saves);
        copyContent(source, paths.saves);
        setStatus(concat("Restored saves from ", name));
    } catch (const std::exception& e) {
        setStatus(concat("Restore failed: ", qs(e.what())));
    }
    refreshBackups();
}

} // namespace qz::launcher
