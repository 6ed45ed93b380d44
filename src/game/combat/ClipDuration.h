#pragma once

#include "vrx/Drm.h"

#include <optional>
#include <string_view>

namespace qz::game {

/// The length in seconds (frames x frame ticks / 3000) of the animation that
/// the object's animation list names `name`: the first list entry with
/// exactly that name whose id has an animation section in the file is
/// decoded; empty when no entry does. A malformed clip throws
/// vrx::FormatError.
std::optional<float> drmClipDuration(const vrx::Drm& drm, std::string_view name);

} // namespace qz::game
