#pragma once

#include "physics/model/ObjectPhysics.h"
#include "vrx/Drm.h"

#include <functional>

namespace qz::fx {

/// Reads physics model `model` of an object file: qz::physics::loadObjectPhysics
/// in the game, a fake in tests. Throws vrx::FormatError for malformed data,
/// for example "physics: model DTP <id> missing". The effect readers use its
/// segments and markers only.
using ObjectPhysicsLoader = std::function<physics::ObjectPhysics(const vrx::Drm& objectDrm, int model)>;

} // namespace qz::fx
