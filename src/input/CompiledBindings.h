#pragma once

#include "input/ControlSettings.h"
#include "input/InputRef.h"

#include <cstdint>
#include <vector>

namespace qz::app {

/// The bindings in the form used every tick.
struct CompiledBindings {
    /// One list per binding action, in the order of `actionNames` (35 lists
    /// once compiled), each in the order of the names in the bindings.
    std::vector<std::vector<InputRef>> inputs;
    float mouseSensitivity = 1.0f; ///< mouse look factor
    bool invertY = false;          ///< inverted vertical look
    bool invertX = false;          ///< inverted horizontal look
    int32_t moveStick = 0;         ///< 0 left stick, 1 right stick, -1 none
    int32_t lookStick = 1;         ///< 0 left stick, 1 right stick, -1 none

    friend bool operator==(const CompiledBindings&, const CompiledBindings&) = default;
};

/// Compiles `controls`. Throws std::runtime_error "control '<action>':
/// unknown input '<name>'" for the first name that does not parse. Actions
/// the bindings leave out get an empty list; unknown action names are ignored.
CompiledBindings compileBindings(const ControlSettings& controls);

} // namespace qz::app
