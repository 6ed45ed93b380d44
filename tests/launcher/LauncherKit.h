#pragma once

// The launcher's test kit: the Qt application (offscreen platform) and the
// gamepad subsystem of the test program, an environment sandbox with its
// own home, fake desktop answers and fake scanners, widget look-ups by
// object name, and waiting for the window's tasks.

#include "launcher/Launcher.h"
#include "launcher/LauncherPaths.h"
#include "support/process/InstallProcess.h"
#include "support/settings/SettingsFiles.h"

#include <QLabel>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// Qt strings in test messages as their text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace qz::launcher::test {

namespace fs = std::filesystem;

/// HOME inside a fresh temporary directory, the XDG variables, APPIMAGE and
/// QZ_DISABLE_UPDATES unset; every variable the sandbox changed is restored
/// and the directory removed at the end.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    /// Sets (or, with none, unsets) an environment variable until the end.
    void setEnv(const std::string& name, std::optional<std::string> value);

    fs::path root;  ///< the temporary directory
    fs::path home;  ///< root/home, the HOME
    fs::path config() const { return home / ".config/quillmoor/config.json"; }
    fs::path data() const { return home / ".local/share"; }
    fs::path logs() const { return home / ".local/state/quillmoor/logs"; }
    fs::path installRoot() const { return data() / "quillmoor/install"; }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// The leak checker's settings (LSAN_OPTIONS) for a launcher program run
/// as a child in `sandbox`, with the suppressions of what is Qt's and its
/// libraries' to free, not the launcher's (see LauncherKit.cpp).
testkit::EnvChange launcherLeakCheckEnv(const Sandbox& sandbox);

/// The paths record of the environment now, with `key` as the compiled-in
/// key text and `transport` (none: every fetch fails).
LauncherPaths pathsWith(std::string_view key = {}, update::Transport transport = {});

/// Desktop answers given by a test, with a record of what was asked.
struct FakeDesktop {
    bool answerYes = true;
    QString directory;          ///< what the directory chooser returns
    QString saveFile;           ///< what the save-file chooser returns
    std::vector<QString> questions;
    std::vector<QUrl> opened;
};

/// The window for `paths`, its desktop replaced by `fake` (which must
/// outlive it) and its scanner by one that fails the test.
std::unique_ptr<Launcher> makeLauncher(LauncherPaths paths, FakeDesktop& fake, const QString& gameDir = {});

/// The child of `window` named `name`; fails the test when there is none.
template <typename T> T* child(const QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << "no widget named " << name;
    return widget;
}

/// The status line's text.
QString statusOf(const Launcher& window);

/// Processes events until `done` holds or `timeoutMs` has passed; `done`'s value.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000);

/// Processes events for `ms` milliseconds.
void pump(int ms);

/// Writes `text` to `path` (parents made); reads a whole file back (throws
/// when it cannot be read).
inline void writeText(const fs::path& path, const std::string& text) { testkit::writeTextFile(path, text); }
inline std::string readText(const fs::path& path) { return testkit::readTextFile(path); }

/// Writes an executable shell script to `path` (parents made).
void writeScript(const fs::path& path, const std::string& body);

} // namespace qz::launcher::test
