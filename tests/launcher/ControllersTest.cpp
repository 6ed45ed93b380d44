// The Controllers tab (bindings table, options, gamepads seen) and the
// binding capture dialog, with a virtual gamepad of the platform layer.
#include "LauncherKit.h"

#include "input/ActionNames.h"
#include "input/Bindings.h"
#include "sdl/SdlGamepads.h"
#include "settings/SettingsFile.h"
#include "support/process/VirtualGamepad.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <regex>

namespace qz::launcher::test {
namespace {

constexpr int kJumpRow = 6;

struct ControllersCase : ::testing::Test {
    Sandbox sandbox;
    FakeDesktop fake;
    std::unique_ptr<Launcher> window = makeLauncher(pathsWith(), fake);

    QTableWidget* table() { return child<QTableWidget>(*window, "bindings"); }
    QString cell(int row) { return table()->item(row, 0)->text(); }
    void setCell(int row, const QString& text) { table()->item(row, 0)->setText(text); }
    std::vector<std::string> collected(const std::string& action) {
        window->collectSettings();
        return window->settings.controls.bindings.at(action);
    }
    QStringList gamepadLines() {
        QStringList lines;
        auto* list = child<QListWidget>(*window, "gamepads");
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }

    /// "Add input…" on `row`, with `input` given to the dialog once it is
    /// open; the cell's text afterwards.
    QString capture(int row, const std::function<void(QDialog&)>& input) {
        table()->setCurrentCell(row, 0);
        QTimer::singleShot(0, [input] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no capture dialog";
                return;
            }
            QTimer::singleShot(15000, dialog, &QDialog::reject); // never hang the test
            input(*dialog);
        });
        child<QPushButton>(*window, "addInput")->click();
        return cell(row);
    }
};

void pressKey(QWidget& dialog, int key, quint32 nativeScanCode = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, nativeScanCode, 0, 0);
    QApplication::sendEvent(&dialog, &press);
}

TEST_F(ControllersCase, OneRowPerActionWithItsLabel) {
    ASSERT_EQ(table()->rowCount(), 35);
    EXPECT_EQ(table()->verticalHeaderItem(0)->text(), "Forward");
    EXPECT_EQ(table()->verticalHeaderItem(34)->text(), "Manual aim / focused fire");
    EXPECT_EQ(table()->verticalHeaderItem(33)->text(), "Menu PDA task");
    const app::Bindings& defaults = app::defaultBindings();
    for (int row = 0; row < 35; ++row) {
        QStringList names;
        for (const std::string& name : defaults.at(std::string(app::actionNames[size_t(row)])))
            names << QString::fromStdString(name);
        EXPECT_EQ(cell(row), names.join(", ")) << row;
    }
}

TEST_F(ControllersCase, CellsAreSplitAtCommasAndTrimmed) {
    setCell(kJumpRow, "W, ,  Space  ,");
    EXPECT_EQ(collected("jump"), (std::vector<std::string>{"W", "Space"}));
    setCell(kJumpRow, " , ,, ");
    EXPECT_TRUE(collected("jump").empty());
    setCell(kJumpRow, "W,W");
    EXPECT_EQ(collected("jump"), (std::vector<std::string>{"W", "W"}));
}

TEST_F(ControllersCase, ClearEmptiesOnlyTheSelectedRowAndResetRefillsAll) {
    const QString forward = cell(0);
    child<QPushButton>(*window, "clearInputs")->click();
    EXPECT_EQ(cell(kJumpRow).isEmpty(), false) << "no row selected: nothing happens";
    table()->setCurrentCell(kJumpRow, 0);
    child<QPushButton>(*window, "clearInputs")->click();
    EXPECT_TRUE(cell(kJumpRow).isEmpty());
    EXPECT_EQ(cell(0), forward);
    setCell(0, "Q");
    child<QPushButton>(*window, "resetBindings")->click();
    EXPECT_EQ(cell(0), forward);
    EXPECT_FALSE(cell(kJumpRow).isEmpty());
    window.reset();
    EXPECT_FALSE(fs::exists(sandbox.config())) << "nothing is written until a save";
}

TEST_F(ControllersCase, OptionsAreShownAndCollected) {
    app::Settings stored;
    stored.controls.mouseSensitivity = 2.5f;
    stored.controls.invertX = true;
    stored.controls.vibration = false;
    stored.controls.moveStick = "right";
    stored.controls.lookStick = "none";
    app::saveSettings(sandbox.config(), stored);
    window = makeLauncher(pathsWith(), fake);
    window->collectSettings();
    EXPECT_EQ(window->settings.controls, stored.controls);
}

TEST_F(ControllersCase, GamepadsListTheirNameTypeAndGuid) {
    EXPECT_EQ(gamepadLines(), QStringList{"No gamepads detected. Connect one and press Refresh."});
    {
        testkit::VirtualGamepad named("Test Pad");
        testkit::VirtualGamepad unnamed("");
        child<QPushButton>(*window, "refreshGamepads")->click();
        const QStringList lines = gamepadLines();
        ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
        const std::regex line("(Test Pad|unnamed)  \\[virtual\\]  guid [0-9a-f]{32}");
        for (const QString& text : lines) EXPECT_TRUE(std::regex_match(text.toStdString(), line)) << text.toStdString();
        EXPECT_TRUE(lines[0].startsWith("Test Pad"));
        EXPECT_TRUE(lines[1].startsWith("unnamed"));
    }
    child<QPushButton>(*window, "refreshGamepads")->click();
    EXPECT_EQ(gamepadLines().size(), 1);

    app::sdl::shutDown();
    child<QPushButton>(*window, "refreshGamepads")->click();
    EXPECT_TRUE(gamepadLines().value(0).startsWith("SDL gamepad subsystem unavailable: "));
    ASSERT_TRUE(app::sdl::initGamepads());
}

TEST_F(ControllersCase, CaptureWithoutARowAsksForOne) {
    table()->setCurrentCell(-1, -1);
    window->captureBinding();
    EXPECT_EQ(statusOf(*window), "Select an action first.");
}

TEST_F(ControllersCase, KeysAndMouseButtonsTable) {
    struct Case {
        const char* name;
        QString before;
        std::function<void(QDialog&)> input;
        QString after;
    };
    const auto key = [](int code, quint32 native = 0) { return [=](QDialog& d) { pressKey(d, code, native); }; };
    const auto mouse = [](Qt::MouseButton button) { return [=](QDialog& d) { QTest::mouseClick(&d, button); }; };
    const std::vector<Case> cases = {
        {"a key into an empty cell", "", key(Qt::Key_Space), "Space"},
        {"appended after the trimmed text", " W ", key(Qt::Key_Space), "W, Space"},
        {"already bound: the cell stays as it is", " W ,Space  ", key(Qt::Key_Space), " W ,Space  "},
        {"Return is SDL's Return", "", key(Qt::Key_Return), "Return"},
        {"Qt's Del is SDL's Delete", "", key(Qt::Key_Delete), "Delete"},
        {"Qt's Enter is the keypad's", "", key(Qt::Key_Enter), "Keypad Enter"},
        {"right Alt by its native scan code", "", key(Qt::Key_Alt, 108), "Right Alt"},
        {"left Ctrl whatever the key code", "", key(Qt::Key_A, 37), "Left Ctrl"},
        {"a letter alone, without its modifier", "", [](QDialog& d) { pressKey(d, Qt::Key_W, 25, Qt::ControlModifier); }, "W"},
        {"left mouse button", "", mouse(Qt::LeftButton), "Mouse Left"},
        {"right mouse button", "W", mouse(Qt::RightButton), "W, Mouse Right"},
        {"middle mouse button", "", mouse(Qt::MiddleButton), "Mouse Middle"},
        {"Escape changes nothing", "W", key(Qt::Key_Escape), "W"},
        {"a back button is ignored",
         "W",
         [](QDialog& d) {
             QTest::mouseClick(&d, Qt::BackButton);
             EXPECT_TRUE(d.isVisible());
             pressKey(d, Qt::Key_Escape);
         },
         "W"},
        {"a key without an SDL name keeps the dialog open",
         "",
         [](QDialog& d) {
             pressKey(d, Qt::Key_yen);
             EXPECT_TRUE(d.isVisible());
             EXPECT_EQ(child<QLabel>(d, "captureMessage")->text(), "'¥' has no SDL key name; try another key.");
             pressKey(d, Qt::Key_Tab);
         },
         "Tab"},
    };
    for (const Case& c : cases) {
        setCell(kJumpRow, c.before);
        EXPECT_EQ(capture(kJumpRow, c.input), c.after) << c.name;
    }
}

TEST_F(ControllersCase, GamepadButtonsAndTriggersPastHalfAreCaptured) {
    testkit::VirtualGamepad pad("Test Pad");
    setCell(kJumpRow, "");
    EXPECT_EQ(capture(kJumpRow,
                      [&pad](QDialog& d) {
                          EXPECT_EQ(pad.setAxis(0, 32000), 32000); // a stick never captures
                          EXPECT_EQ(pad.setAxis(5, 16384), 16384); // exactly half is not past it
                          pump(100);
                          EXPECT_TRUE(d.isVisible());
                          EXPECT_EQ(pad.setAxis(5, 16385), 16385);
                      }),
              "Pad righttrigger");
    pad.setAxis(5, 0);
    EXPECT_EQ(capture(kJumpRow, [&pad](QDialog&) { pad.setButton(0, true); }), "Pad righttrigger, Pad a");
    pad.setButton(0, false);
    EXPECT_EQ(capture(kJumpRow, [&pad](QDialog&) { pad.setAxis(4, 20000); }), "Pad righttrigger, Pad a, Pad lefttrigger");
}

TEST_F(ControllersCase, APressBeforeTheDialogOpensDoesNotCount) {
    testkit::VirtualGamepad pad("Test Pad");
    pad.setButton(1, true); // queued before the dialog
    setCell(kJumpRow, "");
    EXPECT_EQ(capture(kJumpRow,
                      [](QDialog& d) {
                          pump(100);
                          EXPECT_TRUE(d.isVisible());
                          if (d.isVisible()) pressKey(d, Qt::Key_Escape);
                      }),
              "");
}

} // namespace
} // namespace qz::launcher::test
