#pragma once

#include "scene/model/Irradiance.h"

#include <glm/vec2.hpp>

#include <span>

namespace qz::formats {

/// Moves the coefficients of `probe` (an element of `probes`) toward the
/// point (xy, z) using its neighbours: writes into `out` the change along x
/// (from the neighbour with the largest positive projection of the point
/// along x) blended with the change along y (from a different neighbour and
/// that one's own neighbour toward the point's x). With `vertical` set it
/// returns the neighbour, other than those two, with the largest positive
/// projection along z; otherwise, or without one, null. A probe without
/// neighbours leaves `out` untouched. Neighbour indices outside `probes`
/// are ignored. Reads only; never fails; allocates nothing.
const IrradianceProbe* irradianceDelta(std::span<const IrradianceProbe> probes,
                                       const IrradianceProbe& probe, std::span<float, 27> out,
                                       bool vertical, glm::vec2 xy, float z);

} // namespace qz::formats
