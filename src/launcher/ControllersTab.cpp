// The Controllers tab: bindings, mouse and stick options, the gamepads seen.
#include "input/ActionNames.h"
#include "input/Bindings.h"
#include "launcher/FormWidgets.h"
#include "launcher/Launcher.h"
#include "launcher/Text.h"
#include "sdl/SdlGamepads.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <map>
#include <string_view>

namespace qz::launcher {
namespace {

using app::Settings;

/// Row labels of the bindings table, by action name.
const std::map<std::string_view, const char*>& actionLabels() {
    static const std::map<std::string_view, const char*> kActionLabels = {
        {"forward", "Forward"},
        {"back", "Back"},
        {"left", "Left"},
        {"right", "Right"},
        {"walk", "Walk (hold)"},
        {"sprint", "Sprint (hold; swim faster)"},
        {"jump", "Jump"},
        {"drop", "Crouch / roll / drop"},
        {"interact", "Interact"},
        {"draw", "Draw / holster"},
        {"fire", "Fire weapon"},
        {"aim", "Target lock (draws)"},
        {"switch", "Change target"},
        {"weapon", "Change weapon"},
        {"heal", "Use health pack"},
        {"grapple", "Grapple"},
        {"save", "Quick save"},
        {"load", "Quick load"},
        {"hint", "Hint"},
        {"answer", "Answer"},
        {"pda", "PDA"},
        {"light", "Utility light"},
        {"grenade", "Grenade / throw"},
        {"recenter", "Recenter camera"},
        {"camera", "Field camera"},
        {"pause", "Pause"},
        {"menu_up", "Menu up"},
        {"menu_down", "Menu down"},
        {"menu_left", "Menu left"},
        {"menu_right", "Menu right"},
        {"menu_accept", "Menu select"},
        {"menu_back", "Menu back"},
        {"menu_delete", "Menu delete / unmap"},
        {"menu_alt", "Menu PDA task"},
        {"manual_aim", "Manual aim / focused fire"},
    };
    return kActionLabels;
}

QString actionLabel(std::string_view action) {
    const auto& labels = actionLabels();
    const auto found = labels.find(action);
    return found == labels.end() ? qs(action) : qs(found->second);
}

constexpr std::array<Choice, 3> kSticks = {{{"Left stick", "left"}, {"Right stick", "right"}, {"None", "none"}}};

QComboBox* makeStickCombo(const std::string& current) { return choiceCombo(kSticks, current); }

} // namespace

QWidget* Launcher::buildControllersTab() {
    auto& c = controls_;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("Controls for qz-game (also GAME OPTIONS > CONTROL / GAMEPAD CONFIGURATION in the game):"));

    c.bindings = new QTableWidget(int(app::actionNames.size()), 1);
    c.bindings->setObjectName("bindings");
    c.bindings->setHorizontalHeaderLabels({"Inputs (comma-separated)"});
    c.bindings->horizontalHeader()->setStretchLastSection(true);
    c.bindings->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.bindings->setSelectionMode(QAbstractItemView::SingleSelection);
    for (size_t row = 0; row < app::actionNames.size(); ++row)
        c.bindings->setVerticalHeaderItem(int(row), new QTableWidgetItem(actionLabel(app::actionNames[row])));
    layout->addWidget(c.bindings, 3);

    auto* buttons = new QHBoxLayout;
    auto* add = namedButton("Add input…", "addInput");
    auto* clear = namedButton("Clear", "clearInputs");
    auto* reset = namedButton("Reset all to defaults", "resetBindings");
    connect(add, &QPushButton::clicked, this, [this] { captureBinding(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        const int row = controls_.bindings->currentRow();
        if (row >= 0) controls_.bindings->setItem(row, 0, new QTableWidgetItem(QString()));
    });
    connect(reset, &QPushButton::clicked, this, [this] { fillBindings(app::defaultBindings()); });
    buttons->addWidget(add);
    buttons->addWidget(clear);
    buttons->addWidget(reset);
    buttons->addStretch();
    layout->addLayout(buttons);

    const app::ControlSettings& cs = settings.controls;
    auto* mouseRow = new QHBoxLayout;
    c.sensitivity = new QDoubleSpinBox;
    c.sensitivity->setObjectName("mouseSensitivity");
    c.sensitivity->setRange(0.1, 10.0);
    c.sensitivity->setSingleStep(0.1);
    c.invertY = namedCheckBox("Invert look Y (mouse and right stick)", "invertY");
    c.invertX = namedCheckBox("Invert look X", "invertX");
    c.vibration = namedCheckBox("Gamepad vibration", "vibration");
    mouseRow->addWidget(new QLabel("Mouse sensitivity"));
    mouseRow->addWidget(c.sensitivity);
    mouseRow->addWidget(c.invertY);
    mouseRow->addWidget(c.invertX);
    mouseRow->addWidget(c.vibration);
    mouseRow->addStretch();
    layout->addLayout(mouseRow);

    auto* stickRow = new QHBoxLayout;
    c.moveStick = makeStickCombo(cs.moveStick);
    c.moveStick->setObjectName("moveStick");
    c.lookStick = makeStickCombo(cs.lookStick);
    c.lookStick->setObjectName("lookStick");
    stickRow->addWidget(new QLabel("Move with"));
    stickRow->addWidget(c.moveStick);
    stickRow->addWidget(new QLabel("Look with"));
    stickRow->addWidget(c.lookStick);
    stickRow->addStretch();
    layout->addLayout(stickRow);
    for (const FieldView& field : controlViews()) field.show(settings); // the bindings table too

    layout->addWidget(new QLabel("Gamepads seen by SDL3 (the game uses the first one, then whichever presses next):"));
    c.gamepads = new QListWidget;
    c.gamepads->setObjectName("gamepads");
    layout->addWidget(c.gamepads, 1);
    auto* refresh = namedButton("Refresh", "refreshGamepads");
    connect(refresh, &QPushButton::clicked, this, [this] { refreshGamepads(); });
    layout->addWidget(refresh, 0, Qt::AlignLeft);
    refreshGamepads();
    return page;
}

void Launcher::fillBindings(const app::Bindings& bindings) {
    for (size_t row = 0; row < app::actionNames.size(); ++row) {
        QStringList names;
        for (const std::string& name : bindings.at(std::string(app::actionNames[row]))) names << qs(name);
        controls_.bindings->setItem(int(row), 0, new QTableWidgetItem(names.join(", ")));
    }
}

void Launcher::refreshGamepads() {
    QListWidget* list = controls_.gamepads;
    list->clear();
    if (!app::sdl::gamepadsAvailable()) {
        list->addItem(concat("SDL gamepad subsystem unavailable: ", qs(app::sdl::lastError())));
        return;
    }
    const std::vector<app::sdl::GamepadInfo> pads = app::sdl::listGamepads();
    for (const app::sdl::GamepadInfo& pad : pads)
        list->addItem(QString("%1  [%2]  guid %3")
                          .arg(pad.name.empty() ? QString("unnamed") : qs(pad.name), qs(pad.type), qs(pad.guid)));
    if (pads.empty()) list->addItem("No gamepads detected. Connect one and press Refresh.");
}

std::vector<FieldView> Launcher::controlViews() {
    const ControllerControls& c = controls_;
    const auto check = [](QCheckBox* box, bool app::ControlSettings::*member) {
        return FieldView{[member](const Settings& a, const Settings& b) { return a.controls.*member != b.controls.*member; },
                         [box, member](const Settings& s) { box->setChecked(s.controls.*member); }};
    };
    const auto stick = [](QComboBox* combo, std::string app::ControlSettings::*member) {
        return FieldView{[member](const Settings& a, const Settings& b) { return a.controls.*member != b.controls.*member; },
                         [combo, member](const Settings& s) { selectData(combo, qs(s.controls.*member)); }};
    };
    return {
        {[](const Settings& a, const Settings& b) { return a.controls.mouseSensitivity != b.controls.mouseSensitivity; },
         [box = c.sensitivity](const Settings& s) { box->setValue(s.controls.mouseSensitivity); }},
        check(c.invertY, &app::ControlSettings::invertY),
        check(c.invertX, &app::ControlSettings::invertX),
        check(c.vibration, &app::ControlSettings::vibration),
        stick(c.moveStick, &app::ControlSettings::moveStick),
        stick(c.lookStick, &app::ControlSettings::lookStick),
        {[](const Settings& a, const Settings& b) { return a.controls.bindings != b.controls.bindings; },
         [this](const Settings& s) { fillBindings(s.controls.bindings); }},
    };
}

void Launcher::collectControls() {
    const ControllerControls& c = controls_;
    app::ControlSettings& cs = settings.controls;
    for (size_t row = 0; row < app::actionNames.size(); ++row) {
        const QTableWidgetItem* item = c.bindings->item(int(row), 0);
        std::vector<std::string> inputs;
        for (const QString& name : cellInputs(item ? item->text() : QString())) inputs.push_back(utf8(name));
        cs.bindings[std::string(app::actionNames[row])] = std::move(inputs);
    }
    cs.mouseSensitivity = float(c.sensitivity->value());
    cs.invertY = c.invertY->isChecked();
    cs.invertX = c.invertX->isChecked();
    cs.vibration = c.vibration->isChecked();
    cs.moveStick = currentValue(c.moveStick);
    cs.lookStick = currentValue(c.lookStick);
}

} // namespace qz::launcher
