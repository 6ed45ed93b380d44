#pragma once

#include "input/Bindings.h"

#include <string>

namespace qz::app {

/// The key, mouse and gamepad bindings and the stick and mouse options (the
/// `controls` object of the settings file).
struct ControlSettings {
    /// The default controls: every action with its default inputs, the
    /// options at their defaults.
    ControlSettings();

    /// Inputs bound to each action. Its key set is the set of known actions
    /// (the settings file may only name these).
    Bindings bindings;
    float mouseSensitivity = 1.0f;   ///< mouse look factor, 0.1..10
    bool invertY = false;            ///< inverted vertical look
    std::string moveStick = "left";  ///< gamepad stick that moves: "left", "right" or "none"
    std::string lookStick = "right"; ///< gamepad stick that looks: "left", "right" or "none"
    bool invertX = false;            ///< inverted horizontal look
    bool vibration = true;           ///< gamepad rumble

    friend bool operator==(const ControlSettings&, const ControlSettings&) = default;
};

} // namespace qz::app
