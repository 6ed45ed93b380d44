#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace qz::launcher {

/// What the launcher asks of the desktop: question boxes, file choosers and
/// opening folders. The window holds one set; the defaults (`systemDesktop`)
/// are Qt's standard dialogs and desktop services, and tests put their own
/// answers in.
struct Desktop {
    /// A yes/no question box titled `title`; true only for Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> askYesNo;
    /// A directory chooser (directories only) with `caption`, starting in
    /// `start`; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start)> chooseDirectory;
    /// A save-file chooser titled `title`, proposing `proposed`, with no
    /// filter; empty when cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed)> chooseSaveFile;
    /// Asks the desktop to open `url` (a local folder).
    std::function<void(const QUrl& url)> openUrl;
};

/// Qt's message box, file dialogs and desktop services.
Desktop systemDesktop();

} // namespace qz::launcher
