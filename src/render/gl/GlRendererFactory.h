#pragma once

#include "render/Renderer.h"

#include <memory>

namespace qz::render {

/// A new OpenGL renderer. Touches no GPU, window or driver: it only sets its
/// defaults and reads QZ_VK_PRESENT_STATS.
std::unique_ptr<Renderer> makeGlRenderer();

} // namespace qz::render
