#include "launcher/Launcher.h"

#include "importer/Scan.h"
#include "input/InputName.h"
#include "launcher/FormWidgets.h"
#include "launcher/Text.h"
#include "launcher/WindowLink.h"
#include "settings/ResolveGraphics.h"
#include "settings/SettingsFile.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QIcon>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>
#include <utility>

namespace qz::launcher {

Launcher::Launcher(LauncherPaths launcherPaths, const QString& gameDir)
    : QWidget(nullptr), paths(std::move(launcherPaths)), scanner(importer::scan),
      updateLink_(std::make_shared<WindowLink>(this)) {
    setWindowTitle("Quillmoor Launcher");
    setWindowIcon(QIcon::fromTheme("quillmoor"));
    loadSettingsFile(gameDir);

    tabs_ = new QTabWidget;
    tabs_->addTab(buildGameTab(), "Game");
    tabs_->addTab(buildGraphicsTab(), "Graphics");
    tabs_->addTab(buildControllersTab(), "Controllers");
    tabs_->addTab(buildSavesTab(), "Saves");
    tabs_->addTab(buildDiagnosticsTab(), "Diagnostics");
    QTimer::singleShot(0, this, [this] { refreshDiagnostics(); });
    tabs_->addTab(buildUpdatesTab(), "Version && Updates");
    refreshVersionPanel();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buildBottomBar());
    resize(900, 640);

    recoverInstallRoot();
    setStatus(startupStatus.isEmpty() ? concat("Config: ", pathText(paths.config)) : startupStatus);
}

Launcher::~Launcher() {
    // The update task refers to the window; cut it off, then let it end.
    updateLink_->cut();
    updateTask_.waitForFinished();
}

void Launcher::loadSettingsFile(const QString& gameDir) {
    try {
        savedSettings = app::loadSettings(paths.config);
        settings = savedSettings;
    } catch (const std::exception& e) {
        startupStatus = concat("config ignored: ", qs(e.what()));
        settings = savedSettings = app::Settings();
    }
    if (!gameDir.isEmpty()) settings.gameDir = utf8(gameDir);
}

QWidget* Launcher::buildBottomBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    statusLine_ = new QLabel;
    statusLine_->setObjectName("status");
    statusLine_->setWordWrap(true);
    row->addWidget(statusLine_, 1);

    auto* save = new QPushButton("Save settings");
    save->setObjectName("saveSettings");
    connect(save, &QPushButton::clicked, this, [this] { saveSettings(); });
    auto* viewer = new QPushButton("Viewer");
    viewer->setObjectName("viewer");
    viewer->setToolTip("Start qz-viewer (debug fly camera over the start level / DRM)");
    connect(viewer, &QPushButton::clicked, this, [this] { startProgram("qz-viewer"); });
    auto* playButton = new QPushButton("Play");
    playButton->setObjectName("play");
    playButton->setToolTip("Start qz-game at the main menu (New Game starts chapter 0)");
    playButton->setDefault(true);
    connect(playButton, &QPushButton::clicked, this, [this] { play(); });
    row->addWidget(save);
    row->addWidget(viewer);
    row->addWidget(playButton);
    return bar;
}

void Launcher::setStatus(const QString& text) { statusLine_->setText(text); }

void Launcher::collectSettings() {
    settings.gameDir = utf8(game_.gameDir->text().trimmed());
    collectGraphics();
    collectUpdateSettings();
    collectControls();
    settings.language = currentValue(game_.language);
}

// Game directory, start level and updates are not among the views: what the
// form holds of them is saved whatever the file says.
void Launcher::showTakeOverFromFile(const app::Settings& file) {
    std::vector<FieldView> views = graphicsViews();
    for (FieldView& view : controlViews()) views.push_back(std::move(view));
    for (FieldView& view : gameViews()) views.push_back(std::move(view));
    for (const FieldView& view : views)
        if (view.differs(file, savedSettings)) view.show(file);
    if (file.graphics.effects != savedSettings.graphics.effects) settings.graphics.effects = file.graphics.effects;
}

namespace {

/// The form's first input name that names no input, as the save's error.
void checkBindings(const app::Bindings& bindings) {
    for (const auto& [action, inputs] : bindings)
        for (const std::string& name : inputs)
            if (!app::parseInputName(name)) throw std::runtime_error("control " + action + ": unknown input '" + name + "'");
}

/// The `game` object of `from` (which the launcher shows only `language` of).
void takeGameObject(const app::Settings& from, app::Settings& to) {
    to.sfxVolume = from.sfxVolume;
    to.musicVolume = from.musicVolume;
    to.cinematicVolume = from.cinematicVolume;
    to.subtitles = from.subtitles;
    to.reticles = from.reticles;
    to.helperButtons = from.helperButtons;
    to.trainingText = from.trainingText;
    to.language = from.language;
    to.tailoring = from.tailoring;
}

} // namespace

bool Launcher::saveSettings() {
    try {
        const app::Settings file = app::loadSettings(paths.config);
        takeGameObject(file, settings);
        showTakeOverFromFile(file);
    } catch (const std::exception&) {
        // An unreadable or invalid file is simply replaced by the form.
    }
    collectSettings();
    try {
        (void)app::resolveGraphics(settings.graphics);
        checkBindings(settings.controls.bindings);
    } catch (const std::exception& e) {
        setStatus(concat("Not saved: ", qs(e.what())));
        return false;
    }
    try {
        app::saveSettings(paths.config, settings);
    } catch (const std::exception& e) {
        setStatus(concat("Saving config failed: ", qs(e.what())));
        return false;
    }
    savedSettings = settings;
    setStatus(concat("Saved ", pathText(paths.config)));
    return true;
}

} // namespace qz::launcher
