#pragma once

#include "input/InputRef.h"

#include <optional>
#include <string_view>

namespace qz::app {

/// The input a binding name stands for, or nothing; never throws.
/// "Mouse Left", "Mouse Middle", "Mouse Right" and "Pad " + a gamepad button
/// or trigger name are matched without regard to case; every other name is a
/// key's scancode name as the platform matches it ("Left Alt", "Keypad
/// Enter"). A name beginning with "pad " is never tried as a key, and stick
/// axes cannot be named.
std::optional<InputRef> parseInputName(std::string_view name);

} // namespace qz::app
