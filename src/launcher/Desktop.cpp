#include "launcher/Desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace qz::launcher {

Desktop systemDesktop() {
    Desktop desktop;
    desktop.askYesNo = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    desktop.chooseDirectory = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    };
    desktop.chooseSaveFile = [](QWidget* parent, const QString& title, const QString& proposed) {
        return QFileDialog::getSaveFileName(parent, title, proposed);
    };
    desktop.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return desktop;
}

} // namespace qz::launcher
