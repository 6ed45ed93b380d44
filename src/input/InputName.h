#pragma once

#include "input/InputRef.h"

#include <optional>
#include <string>
#include <string_view>

namespace qz::app {

/// The input a binding name stands for, or nothing; never throws.
/// "Mouse Left", "Mouse Middle", "Mouse Right" and "Pad " + a gamepad button
/// or trigger name are matched without regard to case; every other name is a
/// key's scancode name as the platform matches it ("Left Alt", "Keypad
/// Enter"). A name beginning with "pad " is never tried as a key, and stick
/// axes cannot be named.
std::optional<InputRef> parseInputName(std::string_view name);

/// The canonical name of `input`, the form the settings file stores: a key's
/// scancode name as the platform gives it, "Mouse Left" (1), "Mouse Right"
/// (3) or "Mouse Middle" (any other button), "Pad " + the platform's string
/// of a gamepad button or axis. `parseInputName` of the result gives `input`
/// back for every input it can give.
std::string inputName(const InputRef& input);

} // namespace qz::app
