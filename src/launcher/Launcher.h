#pragma once

#include "launcher/Desktop.h"
#include "launcher/LauncherPaths.h"
#include "settings/Settings.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
template <typename T> class QFutureWatcher;

namespace qz::importer {
struct ScanOptions;
}

namespace qz::launcher {

class WindowLink;

/// The launcher's version, shown by the report and the updates tab and
/// given to the updater as its own version.
inline constexpr const char* kLauncherVersion = "0.47.0";

/// The install scanner as the Game tab calls it (`qz::importer::scan`
/// unless a test puts another in).
using Scanner = std::function<nlohmann::json(const std::filesystem::path& gameDir, const importer::ScanOptions& options)>;

/// What the scan task hands back: the manifest and an empty text, or a null
/// manifest and the scanner's error text.
using ScanResult = std::pair<nlohmann::json, std::string>;

/// One setting as the form shows it: whether two settings records differ in
/// it, and how its control shows a record's value (the rule used when the
/// page is built). The save takes over what changed in the file through it.
struct FieldView {
    std::function<bool(const app::Settings&, const app::Settings&)> differs;
    std::function<void(const app::Settings&)> show;
};

/// The launcher's window: six tabs over the shared settings file and the
/// install (Game, Graphics, Controllers, Saves, Diagnostics, Version &
/// Updates) and a bottom bar with the status line ("status") and the buttons
/// "Save settings", "Viewer" and "Play". Every handler runs on the window
/// thread; the scan and update tasks run on the global thread pool and reach
/// the window only through calls delivered here. Destroying the window cuts
/// a running update task off from it and waits for the task.
class Launcher : public QWidget {
public:
    /// Loads the settings (defaults and "config ignored: <message>" when the
    /// file is unreadable or invalid), applies `gameDir` when not empty,
    /// builds the tabs, runs the start-up recovery of the install root and
    /// sets the status line.
    Launcher(LauncherPaths paths, const QString& gameDir);
    ~Launcher() override;

    /// Takes over what another program changed in the file since the last
    /// load or save, collects the form, checks it and writes the file; false
    /// (with the reason on the status line) when nothing was written.
    bool saveSettings();
    /// Reads every tab back into `settings`.
    void collectSettings();

    // Starting programs.
    /// The executable a start outside AppImage mode runs for `name`: the
    /// install root's current/bin/`name`, the one beside the launcher, else
    /// the bare name.
    std::filesystem::path programPath(const char* name) const;
    /// Saves, then starts `name` detached with "--config <config>" and both
    /// output streams in a new log file of the logs directory.
    void startProgram(const char* name);
    /// "Play": needs a game directory, then starts qz-game.
    void play();
    /// "Restart": starts the current AppImage with no arguments and quits
    /// the event loop.
    void restart();

    // Game tab.
    /// Starts the install scan of the game directory field.
    void scan();

    // Saves tab.
    void refreshBackups();
    /// One backup of the saves directory named by the time and `suffix`;
    /// false only when a copy was attempted and failed.
    bool backupSaves(const QString& suffix);
    /// Restores the selected backup after a question and a backup.
    void restoreSelectedBackup();

    // Controllers tab.
    void fillBindings(const app::Bindings& bindings);
    void refreshGamepads();
    /// "Add input…": one capture for the selected row.
    void captureBinding();

    // Diagnostics tab.
    QString diagnosticReport() const;
    void refreshDiagnostics();
    void exportReport();

    // Version and updates tab.
    void refreshVersionPanel();
    /// Starts a check (false) or a check and install (true) in the background.
    void runUpdate(bool install);
    /// "Roll back to previous".
    void rollBack();

    /// Run 100 ms after each scan that returned a manifest.
    std::function<void()> afterScan;
    LauncherPaths paths;         ///< the window's copy of the program's paths
    app::Settings settings;      ///< the working settings the form edits
    app::Settings savedSettings; ///< the file as last loaded or saved
    QString startupStatus;       ///< messages gathered while the window was built
    QString lastScanSummary;     ///< summary of the last scan that returned a manifest
    Desktop desktop = systemDesktop(); ///< question boxes, choosers, desktop opens
    Scanner scanner;             ///< the install scanner (`qz::importer::scan`)

private:
    QWidget* buildGameTab();
    QWidget* buildGraphicsTab();
    QWidget* buildControllersTab();
    QWidget* buildSavesTab();
    QWidget* buildDiagnosticsTab();
    QWidget* buildUpdatesTab();
    QWidget* buildBottomBar();
    void loadSettingsFile(const QString& gameDir);
    void recoverInstallRoot();
    void finishScan(QFutureWatcher<ScanResult>* watcher, const QString& gameDir);
    void storeManifest(const nlohmann::json& manifest, const QString& gameDir, QString& summary) const;
    void openFolder(const std::filesystem::path& dir);
    void setStatus(const QString& text);
    void setUpdateStatus(const QString& text);
    void switchAppImage(const std::filesystem::path& path);
    void rollBackAppImage();
    void rollBackInstallRoot();
    void collectGraphics();
    void collectUpdateSettings();
    void collectControls();
    void showTakeOverFromFile(const app::Settings& file);
    std::vector<FieldView> gameViews();
    std::vector<FieldView> graphicsViews();
    std::vector<FieldView> controlViews();

    QTabWidget* tabs_ = nullptr;
    QLabel* statusLine_ = nullptr;

    struct GameControls {
        QLineEdit* gameDir = nullptr;
        QComboBox* language = nullptr;
        QCheckBox* hashFiles = nullptr;
        QPushButton* scanButton = nullptr;
        QPlainTextEdit* scanOut = nullptr;
    } game_;

    struct GraphicsControls {
        QComboBox* renderer = nullptr;
        QSpinBox* width = nullptr;
        QSpinBox* height = nullptr;
        QComboBox* resolutionPresets = nullptr;
        QCheckBox* fullscreen = nullptr;
        QDoubleSpinBox* fov = nullptr;
        QCheckBox* vsync = nullptr;
        QLineEdit* drm = nullptr;
        QComboBox* preset = nullptr;
        QComboBox* rt = nullptr;
        QComboBox* rtQuality = nullptr;
        QCheckBox* rtLights = nullptr;
        QCheckBox* rtReflections = nullptr;
        QCheckBox* rtAo = nullptr;
        QCheckBox* rtGi = nullptr;
        QComboBox* msaa = nullptr;
        QComboBox* shadows = nullptr;
        QComboBox* shaders = nullptr;
        QComboBox* water = nullptr;
        QComboBox* waterDetail = nullptr;
        QComboBox* waterColor = nullptr;
        QComboBox* atmosphere = nullptr;
        QComboBox* lightShafts = nullptr;
        QComboBox* cineDof = nullptr;
        QComboBox* weather = nullptr;
        QComboBox* tonemap = nullptr;
        QDoubleSpinBox* brightness = nullptr;
        QComboBox* upscaler = nullptr;
        QComboBox* fsrQuality = nullptr;
        QDoubleSpinBox* sharpness = nullptr;
        QCheckBox* frameGeneration = nullptr;
        QCheckBox* antiLag = nullptr;
    } graphics_;

    struct ControllerControls {
        QTableWidget* bindings = nullptr;
        QDoubleSpinBox* sensitivity = nullptr;
        QCheckBox* invertY = nullptr;
        QCheckBox* invertX = nullptr;
        QCheckBox* vibration = nullptr;
        QComboBox* moveStick = nullptr;
        QComboBox* lookStick = nullptr;
        QListWidget* gamepads = nullptr;
    } controls_;

    QListWidget* backups_ = nullptr;
    QPlainTextEdit* diagnostics_ = nullptr;

    struct UpdateControls {
        QLabel* versionLabel = nullptr;
        QPlainTextEdit* changelog = nullptr;
        QCheckBox* enabled = nullptr;
        QComboBox* channel = nullptr;
        QLineEdit* manifestUrl = nullptr;
        QList<QPushButton*> buttons; ///< check, install, roll back: disabled while a task runs
        QPushButton* restart = nullptr;
        QLabel* status = nullptr;
    } updates_;

    std::shared_ptr<WindowLink> updateLink_; ///< the running update task's way to the window
    QFuture<QString> updateTask_;            ///< the last update task started
};

} // namespace qz::launcher
