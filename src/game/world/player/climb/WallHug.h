#pragma once

// The wall hug's corner clips.

#include <string>

namespace qz::game {

/// The corner clip of a wall-hug shuffle round a bend of `deg` degrees
/// (the turn in degrees plus 180): concave 70 to 110, convex 250 to 290,
/// each in its 70, 90 or 110 variant; "" for any other bend.
std::string wallHugCornerClip(float deg);

} // namespace qz::game
