#pragma once

#include "render/Renderer.h"

#include <memory>

namespace qz::render {

/// A new Vulkan renderer. Touches no GPU, window or driver: it only sets its
/// defaults and reads QZ_VK_CAPTURE_DIR and QZ_VK_PRESENT_STATS.
std::unique_ptr<Renderer> makeVkRenderer();

} // namespace qz::render
