#include "input/CompiledBindings.h"

#include "input/ActionNames.h"
#include "input/InputName.h"

#include <stdexcept>

namespace qz::app {
namespace {

int32_t stickIndex(const std::string& word) {
    if (word == "left") return 0;
    if (word == "right") return 1;
    return -1;
}

} // namespace

CompiledBindings compileBindings(const ControlSettings& controls) {
    CompiledBindings compiled;
    compiled.mouseSensitivity = controls.mouseSensitivity;
    compiled.invertY = controls.invertY;
    compiled.invertX = controls.invertX;
    compiled.moveStick = stickIndex(controls.moveStick);
    compiled.lookStick = stickIndex(controls.lookStick);
    compiled.inputs.reserve(actionNames.size());
    for (std::string_view action : actionNames) {
        std::vector<InputRef>& list = compiled.inputs.emplace_back();
        const auto it = controls.bindings.find(std::string(action));
        if (it == controls.bindings.end()) continue;
        for (const std::string& name : it->second) {
            const auto input = parseInputName(name);
            if (!input)
                throw std::runtime_error("control '" + std::string(action) + "': unknown input '" + name + "'");
            list.push_back(*input);
        }
    }
    return compiled;
}

} // namespace qz::app
