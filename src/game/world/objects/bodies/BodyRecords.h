#pragma once

// The object bodies' records: where an attached collision piece comes from
// and the hinge a grapple ring turns on.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::game {

/// Where one collision piece attached to the World's collision mesh comes
/// from (parallel to the attached pieces, same index). The piece's world
/// transform is base x motion x local.
struct PieceSource {
    int32_t uid = 0;        ///< the owning script object (or breakable)
    int32_t segment = 0;    ///< the model segment the piece's mesh was made from
    int32_t joint = -1;     ///< the scene hinge moving the piece, -1 none
    glm::mat4 base{1.0f};   ///< the object's placement when the piece was made
    glm::mat4 local{1.0f};  ///< the segment's rest matrix
    int32_t section = -1;   ///< the uber section whose model it is, -1 the object's own
    int32_t axis = 0;       ///< the pieceAxes_ entry moving it: 0 own model, 1 second model
};

/// The first hinge of an object's instance physics records turning at
/// least 1 degree (what grappleRingHinge answers): pivot, axis (world
/// space) and its two limits (radians).
struct RingHinge {
    glm::vec3 pivot{0.0f};
    glm::vec3 axis{0.0f, 0.0f, 1.0f};
    float low = 0.0f;
    float high = 0.0f;
};

} // namespace qz::game
