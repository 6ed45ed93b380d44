#include "input/Bindings.h"

namespace qz::app {

const Bindings& defaultBindings() {
    static const Bindings table = {
        {"forward", {"W", "Up"}},
        {"back", {"S", "Down"}},
        {"left", {"A", "Left"}},
        {"right", {"D", "Right"}},
        {"walk", {"Left Alt"}},
        {"sprint", {"Left Shift", "Pad leftshoulder"}},
        {"jump", {"Space", "Pad a"}},
        {"drop", {"Left Ctrl", "Pad b"}},
        {"interact", {"E", "Pad y"}},
        {"draw", {"X"}},
        {"fire", {"Mouse Left", "H", "Pad righttrigger"}},
        {"aim", {"Mouse Right", "G", "Pad lefttrigger"}},
        {"switch", {}},
        {"weapon", {"R", "Pad dpright"}},
        {"heal", {"V", "Pad dpup"}},
        {"grapple", {"Q", "Pad x"}},
        {"save", {"F5"}},
        {"load", {"F9"}},
        {"hint", {"F2"}},
        {"answer", {"F3"}},
        {"pda", {"Tab", "Pad back"}},
        {"light", {"F", "Pad dpleft"}},
        {"grenade", {"CapsLock", "Pad rightshoulder"}},
        {"recenter", {"Q", "Pad leftstick"}},
        {"camera", {"T", "Pad dpdown"}},
        {"pause", {"Escape", "Pad start"}},
        {"menu_up", {"Up", "W", "Pad dpup"}},
        {"menu_down", {"Down", "S", "Pad dpdown"}},
        {"menu_left", {"Left", "A", "Pad dpleft"}},
        {"menu_right", {"Right", "D", "Pad dpright"}},
        {"menu_accept", {"Return", "Keypad Enter", "Space", "Pad a"}},
        {"menu_back", {"Escape", "Pad b", "Pad start"}},
        {"menu_delete", {"Backspace", "Delete", "Pad y"}},
        {"menu_alt", {"E", "Pad x"}},
        {"manual_aim", {"Z", "Pad rightstick"}},
    };
    return table;
}

const Bindings& formerDefaultBindings() {
    static const Bindings table = {
        {"walk", {"Left Shift", "Right Shift", "Pad leftshoulder"}},
        {"sprint", {"Left Alt", "Pad leftstick"}},
        {"drop", {"Left Ctrl", "Right Ctrl", "C", "Pad b"}},
        {"interact", {"E", "Pad x"}},
        {"draw", {"F", "Pad y"}},
        {"fire", {"Mouse Left", "Pad righttrigger"}},
        {"aim", {"Mouse Right", "Pad lefttrigger"}},
        {"switch", {"Q", "Pad rightstick"}},
        {"weapon", {"X", "Pad dpright"}},
        {"heal", {"H", "Pad dpup"}},
        {"grapple", {"G", "Pad rightshoulder"}},
        {"hint", {"T"}},
        {"answer", {"Y"}},
        {"pda", {"Tab"}},
        {"light", {"L", "Pad dpleft"}},
        {"grenade", {"R", "Pad dpdown"}},
    };
    return table;
}

bool isFormerDefault(std::string_view action, const std::vector<std::string>& inputs) {
    const Bindings& former = formerDefaultBindings();
    if (const auto it = former.find(std::string(action)); it != former.end() && it->second == inputs) return true;
    if (action == "switch") return inputs == std::vector<std::string>{"Z", "Pad rightstick"};
    if (action == "pda") return inputs == std::vector<std::string>{"1"};
    return false;
}

} // namespace qz::app
