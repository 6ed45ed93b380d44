#pragma once

// The object the player may pick up and the spot he would take it by: what
// the objects answer and the combat's carrying asks for.

#include <optional>
#include <vector>

namespace qz::game {

/// An interaction spot of an object model (the objects code's pickup test).
struct InteractionSpot {
    int kind = 0;          ///< 1 handle to hold, 8 use point
    int value = 0;         ///< marker or handle number
    int directionMode = 0; ///< 2: facing given by a model marker
    float angle = 0.0f;    ///< radians
    std::vector<int> items;
};

/// What pickupCandidate answers: the object, the model part and its spot.
struct PickupCandidate {
    int uid = 0;
    int part = -1;
    std::optional<InteractionSpot> spot;
};

} // namespace qz::game
