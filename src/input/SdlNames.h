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

} // namespace qz::app::sdl
