#pragma once

// SEAM: the object physics model reader of qz::physics is not part of this
// tree yet. Until it is, the effect readers receive it as a callable of its
// own signature, and this header declares the least of its result that they
// read. When qz::physics::loadObjectPhysics exists, include its header
// instead of this one and pass the function itself wherever an
// ObjectPhysicsLoader is asked for.

#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace qz::physics {

/// The parts of one physics model of an object that effects read.
struct ObjectPhysics {
    /// One named point of a segment.
    struct Marker {
        int32_t segment = 0;     ///< index of the segment that carries it
        uint16_t id = 0;         ///< the number by which effects ask for it
        glm::vec3 position{0.0f}; ///< in segment space
        glm::vec3 angles{0.0f};   ///< rotations about X, Y and Z, radians
    };

    std::vector<glm::mat4> segments; ///< model-space rest matrix of each segment, in file order
    std::vector<Marker> markers;     ///< in file order of segments
};

} // namespace qz::physics

namespace qz::fx {

/// qz::physics::loadObjectPhysics: (object file, model index) -> model
/// `model` of the object. Throws vrx::FormatError for malformed data, for
/// example "physics: model DTP <id> missing".
using ObjectPhysicsLoader = std::function<physics::ObjectPhysics(const vrx::Drm& objectDrm, int model)>;

} // namespace qz::fx
