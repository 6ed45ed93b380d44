#pragma once

#include "render/Renderer.h"

#include <memory>

namespace qz::render {

/// The renderer factory handed to chooseRenderer: `vulkan` true makes a new
/// Vulkan renderer, false a new OpenGL renderer. Construction touches no
/// GPU, window or driver; it only sets defaults and reads QZ_VK_CAPTURE_DIR
/// (Vulkan) and QZ_VK_PRESENT_STATS (both). Never returns null.
std::unique_ptr<Renderer> createRenderer(bool vulkan);

} // namespace qz::render
