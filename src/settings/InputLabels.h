#pragma once

#include "input/ControlSettings.h"
#include "input/InputRef.h"

#include <string>

namespace qz::formats {
struct LocalText;
}

namespace qz::app {

/// What the screen shows for a gamepad input: one of the game font's
/// gamepad pictures (U+1800..U+180D as UTF-8), the localized words of the
/// back (entry 5072) and start (5071) buttons, or the input's name for the
/// guide button and buttons 15 and up. A trigger (axis kind) shows the left
/// trigger picture for axis 4 and the right trigger picture for any other
/// axis. Other kinds are labelled as if their code were a button number.
std::string inputLabel(const InputRef& input, const formats::LocalText& text);

/// The labels of the inputs bound to `action` in `controls`, joined by "/":
/// only gamepad inputs when `gamepad`, else only keyboard and mouse inputs.
/// Mouse buttons 1 to 3 show localized entries 5050 to 5052, Backspace shows
/// "BackSpace", other keys and mouse buttons their input name. Names that do
/// not parse are skipped; an unknown action or an empty list gives "".
std::string bindingLabel(const ControlSettings& controls, const std::string& action, bool gamepad,
                         const formats::LocalText& text);

} // namespace qz::app
