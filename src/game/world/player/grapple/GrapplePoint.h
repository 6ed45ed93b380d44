#pragma once

// A place the grapple hook can catch, as the grapple choice offers it.

#include <glm/vec3.hpp>

#include <cstdint>
#include <string_view>

namespace qz::game {

/// The grapple's sight line starts this far above the player's feet, units.
inline constexpr float kGrappleSightHeight = 375.0f;

/// What the grapple does with a point.
enum class GrappleKind : uint8_t {
    Ceiling = 0, ///< rope: swing, climb and lower
    Wall = 1,    ///< rope: rappel on the wall
    Post = 2,    ///< rope, as a ceiling point
    Mounted = 3, ///< the object is pulled
};

/// The probe name of a grapple kind ("ceiling", "wall", "post", "mounted");
/// "" for any other value.
constexpr std::string_view grappleKindName(uint8_t kind) {
    switch (kind) {
    case 0: return "ceiling";
    case 1: return "wall";
    case 2: return "post";
    case 3: return "mounted";
    default: return "";
    }
}

/// One grapple point.
struct GrapplePoint {
    int32_t uid = 0;             ///< the script object the point belongs to
    glm::vec3 position{0.0f};    ///< world space in a chosen point, units
    uint8_t kind = 0;            ///< GrappleKind
    float range = 0.0f;          ///< reach from the grapple origin, units; <= 0 the library's grappleRange
    float ropeLimit = 0.0f;      ///< the longest rope, units; <= 0 the library's grappleMaxRope
    int32_t part = 0;            ///< the uber-object part the point hangs on; <= 0 none
    friend bool operator==(const GrapplePoint&, const GrapplePoint&) = default;
};

} // namespace qz::game
