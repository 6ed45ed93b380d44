#pragma once

#include "vrx/Drm.h"

#include <functional>
#include <vector>

namespace qz::formats {

/// Reads the shader constants of one material section (type 10), one float
/// per constant word in register order, for the level loader's water look.
/// The scene library supplies the reader (scene::materialConstants over
/// scene::parseMaterial); the readers of this library only call it. It
/// throws vrx::FormatError for a material section that does not parse.
using MaterialConstants = std::function<std::vector<float>(const vrx::Drm::Section& material)>;

} // namespace qz::formats
