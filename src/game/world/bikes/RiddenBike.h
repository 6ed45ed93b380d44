#pragma once

// What the game program reads of the ridden motorcycle (the tick log and
// the engine sound).

#include "game/world/bikes/Bikes.h"

namespace qz::game {

/// The ridden bike's phase (0 parked, 1 mount, 2 ride, 3 dismount); 0 when
/// the player rides nothing.
inline int bikeState(const Bikes& bikes) {
    const Bike* b = bikes.riddenBike();
    return b ? int(b->phase) : 0;
}

/// The ridden bike's drive amount of the last tick, 0 to 1; 0 when the
/// player rides nothing.
inline float bikeThrottle(const Bikes& bikes) {
    const Bike* b = bikes.riddenBike();
    return b ? b->throttle : 0.0f;
}

} // namespace qz::game
