#pragma once

#include "app/menu/Menu.h"
#include "settings/ButtonLabels.h"
#include "input/InputRecording.h"
#include "input/InputState.h"
#include "formats/text/LocalText.h"
#include "sdl/InputEvent.h"
#include "settings/Options.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qz::app {

/// The platform's name of an opened gamepad by record id; empty when it
/// has none.
using GamepadName = std::function<std::string(uint32_t id)>;

/// Everything the input handler reads and writes, held by reference (but
/// the tick counter, a copy: the World does not tick while events are
/// handled); all of it is owned by the main loop (or the menus) and
/// outlives the handler.
struct InputContext {
    InputRecorder* recorder = nullptr;   ///< the input recording; null when none is made
    const uint64_t& inputTick;           ///< ticks whose input has been formed
    InputState& state;
    Menu& menu;                          ///< screens, capture state, device name, slots
    GamepadName gamepadName;             ///< the opened gamepads' names
    const std::optional<formats::LocalText>& text; ///< the localized text in force
    bool& labelGamepad;                  ///< binding labels show gamepad glyphs
    ButtonLabels& buttonLabels;          ///< rebuilt with the menu's binding rows when labels change
    bool& overlay;                       ///< the main loop draws its overlay
    int32_t& waterDebug;                 ///< the water debug view, 0..5
    Options& options;                    ///< `controls` and `compiledBindings`
    glm::vec2& mouseDelta;               ///< summed motion, consumed by applyMouseLook
    std::function<void()> applySettings;
    std::function<void(int input)> runMenuAction; ///< menu input 0..7
    std::function<std::vector<save::SlotInfo>()> listSlots;
    uint64_t worldTicks = 0;             ///< the World's tick counter when the context was made (ticks)
    std::ostream& log;                   ///< the standard error stream in the game
};

/// Sets the menus' device name: the active gamepad's name ("Gamepad" when
/// the platform gives none), or localized text entry 7 when no gamepad is
/// active (empty without a text).
void refreshInputDeviceName(const InputContext& context);

/// Handles one keyboard, mouse or gamepad event, live or replayed: writes
/// it to the recording, keeps the input state and the active gamepad,
/// switches the label device, handles the F1 (overlay) and F7 (water debug
/// view) keys, sums mouse motion outside menus, and turns presses into menu
/// input: rebinding while the controls menu captures, menu navigation while
/// a menu shows, the pause menu in game.
void handleInputEvent(InputContext& context, const InputEvent& event);

} // namespace qz::app
