#pragma once

#include "app/settings/WorldSettings.h"
#include "app/menu/Menu.h"
#include "settings/OptionChoices.h"
#include "settings/Options.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace qz::render {
class Renderer;
}
namespace qz::app::sdl {
class SdlWindow;
}

namespace qz::app {

/// The display members of `options` as one record.
DisplaySettings displaySettings(const Options& options);

/// Copies the control options the options menu shows into `menu`: the
/// invert and vibration flags, the sensitivity step (2.5 x log2(sensitivity)
/// + 5, rounded, 0..10; also written to `sensitivityMemo`) and the stick
/// layout labels with the index of the controls' pair ("CUSTOM", index 4,
/// appended when no named layout matches).
void syncOptionsMenu(const Options& options, Menu& menu, int32_t& sensitivityMemo);

/// Fills the availability flags of `choices` from the running renderer:
/// ray tracing from its ray-tracing status, FSR and anti-lag from its own
/// queries. Called after optionChoices and after every renderer switch.
void fillRendererAvailability(OptionChoices& choices, const render::Renderer& renderer);

/// What applyGraphicsChoices reads and writes, held by reference (owned by
/// the game application).
struct GraphicsContext {
    Options& options;
    Menu& menu;                   ///< its `choices` are applied
    OptionChoices& committed;     ///< the choices last applied
    bool& effects;                ///< the effects switch
    WorldSettings world;          ///< its field of view; its tick counter for the log
    render::Renderer& renderer;   ///< vertical sync
    sdl::SdlWindow& window;       ///< full screen and size
    std::optional<std::string>& pendingRenderer; ///< the renderer to switch away from
    bool& graphicsDirty;          ///< the settings file must take the graphics
    std::ostream& log;            ///< the standard error stream in the game
};

/// Turns the menu's choices into settings words, resolves them, and on
/// success applies them to the options, the window, the renderer and the
/// World, commits them and logs one "graphics:" line. When they do not
/// resolve, logs "qz-game: graphics settings: <why>" and puts the menu's
/// choices back to the committed ones, changing nothing else.
void applyGraphicsChoices(GraphicsContext& context);

} // namespace qz::app
