#pragma once

// The calls into the parts of the objects code not built yet: what the
// World asks of them (WorldObjectSeams, a base of World). Each part replaces
// its seams with real World members of the same names.

#include "game/world/records/Objects.h"
#include "game/world/seams/SeamCall.h"
#include "physics/model/ObjectPhysics.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// What the World asks of the objects code.
struct WorldObjectSeams {
    // --- Object models and the merged world ---
    /// The default HInfo index of a physics model; empty (or negative) for none.
    SeamCall<std::optional<int32_t>(const physics::ObjectPhysics& model)> defaultHInfo;
};

} // namespace qz::game
