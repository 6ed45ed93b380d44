#pragma once

#include "settings/GraphicsSettings.h"
#include "settings/ResolvedGraphics.h"

namespace qz::app {

/// Validates `settings` and decides what every unset choice means under the
/// chosen preset. Pure; words are compared exactly and case-sensitively.
/// Throws std::runtime_error whose message names the first choice that is
/// not accepted (for example "rt needs the enhanced preset").
ResolvedGraphics resolveGraphics(const GraphicsSettings& settings);

} // namespace qz::app
