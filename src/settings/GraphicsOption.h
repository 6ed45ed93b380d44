#pragma once

#include "settings/GraphicsSettings.h"

#include <string_view>

namespace qz::app {

/// Applies one of the graphics command-line options that the game and the
/// viewer share (`--preset`, `--msaa`, `--shadows`, `--fxaa`, `--hdr`,
/// `--shaders`, `--rt`, `--rt-quality`, `--rt-lights`, `--rt-reflections`,
/// `--rt-ao`, `--rt-gi`, `--water`, `--water-detail`, `--water-color`,
/// `--ocean`, `--atmosphere`, `--shafts`, `--weather`, `--brightness`,
/// `--tonemap`, `--upscaler`, `--fsr-quality`, `--sharpness`,
/// `--frame-generation`, `--fx`, `--anti-lag`) with its `value` to
/// `graphics`. Words are stored unchecked (`resolveGraphics` validates
/// them), integers and reals are read as `integerValue` and `realValue` do.
///
/// Returns false, changing nothing, when `name` is none of these options.
/// Throws std::runtime_error, changing nothing, for a value the option's
/// syntax refuses: "<name> wants on or off" for an on/off option, "--shaders
/// wants original or generic".
bool parseGraphicsOption(GraphicsSettings& graphics, std::string_view name, const char* value);

} // namespace qz::app
