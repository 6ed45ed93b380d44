#pragma once

#include "render/Renderer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qz::render {

/// Makes a renderer without touching a GPU: `vulkan` true the Vulkan back
/// end, false the OpenGL back end. Never returns null.
using RendererFactory = std::function<std::unique_ptr<Renderer>(bool vulkan)>;

/// Picks and prepares a renderer by name ("auto", "opengl" or "vulkan",
/// compared exactly). "auto" tries Vulkan, then OpenGL, and writes the
/// fallback into `note`; an explicit name tries only that back end. Returns
/// a renderer whose prepare succeeded, with `chosen` "vulkan" or "opengl",
/// or null with the reason in `error`. At most one renderer is alive inside
/// the call at any time. An empty factory throws std::bad_function_call.
std::unique_ptr<Renderer> chooseRenderer(std::string_view name, const RendererFactory& factory,
                                         std::string& chosen, std::string& note,
                                         std::string& error);

/// The one-line ray-tracing summary of the status overlay and the exit
/// report. `rtMode` is 0, 1 or 2 and `raysPerPixel` the frame's value.
std::string formatRtStatus(const RtStatus& status, uint8_t rtMode, int32_t raysPerPixel);

} // namespace qz::render
