// The binding capture dialog: one key, mouse button, gamepad button or
// trigger, appended to the selected action's cell.
#include "input/InputName.h"
#include "input/InputRef.h"
#include "launcher/FormWidgets.h"
#include "launcher/Launcher.h"
#include "launcher/Text.h"
#include "sdl/SdlGamepads.h"

#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <string>
#include <utility>

namespace qz::launcher {
namespace {

/// Left and right modifier keys by the native scan code of their key event
/// (as X11 and Wayland deliver it); Qt's key code cannot tell the sides apart.
constexpr std::array<std::pair<quint32, const char*>, 6> kModifierKeyNames = {{
    {50, "Left Shift"},
    {62, "Right Shift"},
    {37, "Left Ctrl"},
    {105, "Right Ctrl"},
    {64, "Left Alt"},
    {108, "Right Alt"},
}};

/// Qt's portable key texts that the platform layer names otherwise.
constexpr std::array<std::pair<const char*, const char*>, 5> kQtToSdlKeyNames = {{
    {"Del", "Delete"},
    {"Ins", "Insert"},
    {"PgUp", "PageUp"},
    {"PgDown", "PageDown"},
    {"Enter", "Keypad Enter"},
}};

/// A trigger counts as pulled strictly beyond half of its travel.
constexpr int kTriggerThreshold = 16384;

/// The canonical name of `name` when it names an input.
std::optional<std::string> canonicalName(const std::string& name) {
    const std::optional<app::InputRef> input = app::parseInputName(name);
    if (!input) return std::nullopt;
    return app::inputName(*input);
}

class CaptureDialog : public QDialog {
public:
    CaptureDialog(QWidget* parent, const QString& label) : QDialog(parent) {
        setObjectName("captureDialog");
        setWindowTitle("Bind " + label);
        auto* layout = new QVBoxLayout(this);
        auto* prompt = new QLabel("Press a key, mouse button or gamepad button for <b>" + label + "</b>.<br>Esc cancels.");
        prompt->setTextFormat(Qt::RichText);
        layout->addWidget(prompt);
        message_ = new QLabel;
        message_->setObjectName("captureMessage");
        layout->addWidget(message_);
        app::sdl::discardEvents(); // nothing pressed before the dialog opened counts
        auto* timer = new QTimer(this);
        timer->setInterval(16);
        connect(timer, &QTimer::timeout, this, [this] { pollGamepads(); });
        timer->start();
    }

    const std::string& captured() const { return captured_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        for (const auto& [scanCode, name] : kModifierKeyNames)
            if (event->nativeScanCode() == scanCode) {
                if (const auto canonical = canonicalName(name)) capture(*canonical);
                return;
            }
        QString text = QKeySequence(event->key()).toString(QKeySequence::PortableText);
        for (const auto& [qtText, sdlName] : kQtToSdlKeyNames)
            if (text == qtText) text = sdlName;
        if (const auto canonical = canonicalName(utf8(text)))
            capture(*canonical);
        else
            message_->setText("'" + text + "' has no SDL key name; try another key.");
    }

    void mousePressEvent(QMouseEvent* event) override {
        switch (event->button()) {
        case Qt::LeftButton: capture("Mouse Left"); break;
        case Qt::RightButton: capture("Mouse Right"); break;
        case Qt::MiddleButton: capture("Mouse Middle"); break;
        default: break;
        }
    }

private:
    void capture(std::string name) {
        captured_ = std::move(name);
        accept();
    }

    void pollGamepads() {
        while (const auto event = app::sdl::pollEvent()) {
            using Kind = app::sdl::GamepadEvent::Kind;
            if (event->kind == Kind::buttonDown) {
                capture(app::inputName({app::InputKind::GamepadButton, event->code}));
                return;
            }
            const bool trigger = event->code == app::kLeftTriggerAxis || event->code == app::kRightTriggerAxis;
            if (event->kind == Kind::axisMotion && trigger && event->value > kTriggerThreshold) {
                capture(app::inputName({app::InputKind::GamepadAxis, event->code}));
                return;
            }
        }
    }

    std::string captured_;
    QLabel* message_ = nullptr;
    app::sdl::OpenGamepads gamepads_; ///< every gamepad connected when the dialog opened, closed with it
};

} // namespace

void Launcher::captureBinding() {
    QTableWidget* table = controls_.bindings;
    const int row = table->currentRow();
    if (row < 0) {
        setStatus("Select an action first.");
        return;
    }
    const QString label = table->verticalHeaderItem(row)->text();
    CaptureDialog dialog(this, label);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString name = qs(dialog.captured());
    const QTableWidgetItem* item = table->item(row, 0);
    const QString text = (item ? item->text() : QString()).trimmed();
    if (cellInputs(text).contains(name)) return;
    table->setItem(row, 0, new QTableWidgetItem(text.isEmpty() ? name : text + ", " + name));
}

} // namespace qz::launcher
