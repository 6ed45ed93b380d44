#pragma once

#include "scene/model/Light.h"
#include "vrx/Drm.h"

#include <optional>

namespace qz::formats {

/// Reads the light DTP at `section` of `drm` into a scene light. Only what the
/// record holds is filled (kind, shadow, colour, radius, params, ramp, curve,
/// cookie); the caller adds the placement, and every other member keeps its
/// initial value. Empty when the kind word is neither 0 nor 1. Throws
/// FormatError "section <index>: read past end at <offset>" for a read outside
/// the section; a light DTP of either kind needs at least 5197 bytes, since
/// the shadow byte at 5196 is read for every kind.
std::optional<scene::Light> parseLight(const vrx::Drm& drm, unsigned section);

} // namespace qz::formats
