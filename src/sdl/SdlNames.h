#pragma once

// Name look-ups of the platform layer's keyboard and gamepad tables. This is
// the only interface through which the project reaches those tables; no
// platform type appears here.

#include <optional>
#include <string>

namespace qz::app::sdl {

/// The scancode whose name matches `name` (case-insensitively, as the
/// platform matches), or 0 when there is none.
int scancodeFromName(const std::string& name);

/// The gamepad button (0..25) named `name` (case-insensitive), or nothing.
std::optional<int> gamepadButtonFromName(const std::string& name);

/// The gamepad axis (0..5) named `name` (case-insensitive), or nothing.
std::optional<int> gamepadAxisFromName(const std::string& name);

/// The platform's name of scancode `scancode` (1..511); empty when it has none.
std::string scancodeName(int scancode);

/// The platform's string for gamepad button `button` (0..25, the names above);
/// empty for a number outside that range.
std::string gamepadButtonName(int button);

/// The platform's string for gamepad axis `axis` (0..5); empty for another number.
std::string gamepadAxisName(int axis);

} // namespace qz::app::sdl
