// Starting qz-game and qz-viewer, and restarting the launcher after an
// AppImage switch.
#include "launcher/Launcher.h"
#include "launcher/Text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace qz::launcher {
namespace {

namespace fs = std::filesystem;

bool mayExecute(const fs::path& file) { return !file.empty() && ::access(file.c_str(), X_OK) == 0; }

/// Creates a new, empty log file for a start of `shortName` now:
/// logs/<short>-yyyyMMdd-HHmmss.log, or with "-2", "-3", ... appended to the
/// stem when a start in the same second made that one. Throws
/// std::runtime_error "cannot create <path>: <reason>".
fs::path createLogFile(const fs::path& logs, const std::string& shortName) {
    const std::string stem = shortName + "-" + utf8(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
    for (int counter = 1;; ++counter) {
        const fs::path log = logs / (counter == 1 ? stem + ".log" : stem + "-" + std::to_string(counter) + ".log");
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return log;
        }
        if (errno != EEXIST) throw std::runtime_error("cannot create " + log.string() + ": " + std::strerror(errno));
    }
}

} // namespace

fs::path Launcher::programPath(const char* name) const {
    std::vector<fs::path> candidates;
    if (paths.appImage.empty() && !paths.installRoot.empty())
        candidates.push_back(paths.installRoot / "current" / "bin" / name);
    candidates.push_back(toPath(QCoreApplication::applicationDirPath()) / name);
    for (const fs::path& candidate : candidates)
        if (mayExecute(candidate)) return candidate;
    return name;
}

void Launcher::startProgram(const char* name) {
    if (!saveSettings()) return;
    const std::string shortName = std::string(name).substr(3);
    fs::path log;
    try {
        fs::create_directories(paths.logs);
        log = createLogFile(paths.logs, shortName);
    } catch (const std::exception& e) {
        setStatus(concat("Could not start ", qs(name)) + concat(": no log file: ", qs(e.what())));
        return;
    }
    const bool fromAppImage = mayExecute(paths.appImage);
    const fs::path program = fromAppImage ? paths.appImage : programPath(name);
    QStringList arguments;
    if (fromAppImage) arguments << qs(shortName);
    arguments << "--config" << pathText(paths.config);

    // Both streams append to the one file, so neither overwrites the other.
    QProcess process;
    process.setProgram(pathText(program));
    process.setArguments(arguments);
    process.setStandardOutputFile(pathText(log), QIODevice::Append);
    process.setStandardErrorFile(pathText(log), QIODevice::Append);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        setStatus(concat("Could not start ", pathText(program)));
        return;
    }
    setStatus(QString("Started %1 (pid %2), log %3").arg(qs(name), QString::number(pid), pathText(log)));
}

void Launcher::play() {
    collectSettings();
    if (settings.gameDir.empty()) {
        setStatus("Pick the game directory on the Game tab first.");
        return;
    }
    startProgram("qz-game");
}

void Launcher::restart() {
    QProcess process;
    // No arguments: the new launcher finds its settings where a plain start
    // does, whatever --config this one was given.
    process.setProgram(pathText(paths.appImage));
    if (process.startDetached()) {
        QCoreApplication::exit(0);
        return;
    }
    setUpdateStatus(concat("Could not start ", pathText(paths.appImage)));
}

} // namespace qz::launcher
