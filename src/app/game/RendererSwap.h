#pragma once

// Switching between the OpenGL and the Vulkan renderer while the game runs:
// the new renderer in a new window first, then the old one retired and the
// render scene uploaded again; on failure the old one goes on and the
// setting is put back.

#include "app/frame/SceneRefresh.h"
#include "render/DisplayStart.h"
#include "settings/OptionChoices.h"
#include "settings/Options.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qz::app {

/// The renderer kind the unit streamer reads as its SPIR-V warm-up mode:
/// kWarmNone for OpenGL, kWarmVulkan, or kWarmVulkanRayQuery with ray
/// tracing running (supported by the device and a ray-tracing mode asked
/// for; units are then prepared for it).
int rendererKindOf(const std::string& kindName, const render::RtStatus& status, int32_t rtMode);

/// Makes a window; null with the platform's error text in `error`.
using WindowMaker = std::function<std::unique_ptr<sdl::SdlWindow>(const sdl::WindowSpec&, std::string& error)>;

/// What a swap reads and writes, held by reference (owned by main).
struct RendererSwapContext {
    std::optional<std::string>& pending; ///< engaged: the renderer setting to restore on failure
    Options& options;                    ///< its renderer setting is the one asked for
    const render::RendererFactory& factory;
    render::RenderWindow& display;       ///< the current renderer, window and kind name
    std::atomic<int>& rendererKind;
    RenderSceneState& scene;             ///< uploaded again; its mesh indices rebuilt
    OptionChoices& menuChoices;          ///< the options menu's renderer choice and capability flags
    OptionChoices& appliedChoices;       ///< the menu's applied-settings snapshot
    uint64_t ticks = 0;                  ///< the World's tick count, for the log line
    WindowMaker makeWindow;              ///< empty: sdl::SdlWindow::create
    std::function<void(const std::string&)> log; ///< each line; empty: stderr
};

/// Runs the swap when `pending` is engaged and always leaves it disengaged.
/// A renderer of the kind already running is destroyed unused (no window,
/// no line). Otherwise a new window at the options' size with the new
/// renderer's flags, its init, then the old renderer's shutdown, the
/// retained-scene record emptied, the old window closed, vsync, the kind
/// written atomically, the scene uploaded (its warnings kept with the load
/// warnings) and the mesh indices rebuilt; "qz-game: tick <t> renderer
/// swapped to <describe>". On failure "qz-game: <asked> renderer
/// unavailable: <why>; keeping <kind>", the setting restored and the menu's
/// renderer choice set to it. Either way the menu's capability flags follow
/// the current renderer and the applied snapshot takes the menu's state.
/// True when the renderer was replaced.
bool swapRenderer(RendererSwapContext& c);

} // namespace qz::app
