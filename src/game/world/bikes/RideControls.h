#pragma once

// The ride's game logic for one tick of the ridden bike, apart from the
// World: timers, steering, the stunt machine, launch and reverse, the
// controls for the physics vehicle and the rider's clip.

#include "game/vehicle/BikeDescription.h"
#include "game/world/bikes/Bike.h"

#include <string_view>

namespace qz::game {

/// The rider's input of one tick.
struct RideInput {
    float right = 0.0f;   ///< -1 full left .. +1 full right
    float forward = 0.0f; ///< -1 pulled back .. +1 full throttle
    bool jump = false;    ///< the brake button
};

/// The wheel the engine drives: the first that does not steer; -1 when
/// every wheel steers or there is none.
int drivenBikeWheel(const BikeDescription& d);

/// One ride tick's logic on `b` (the steps before the dismount check):
/// air and landing timers, steering, the new stunt, the launch charge and
/// the reverse timer, then `controls` and `throttle` for the physics
/// vehicle. Reads the speed, airborne state and pose of the last physics
/// step.
void rideStep(Bike& b, const BikeDescription& d, const RideInput& in, float dt);

/// The rider's clip for the ride state rideStep left; all loop but
/// "motorcycle:motorcycle_jump" and "motorcycle:motorcycle_jump_land".
std::string_view riderClip(const Bike& b, const BikeDescription& d, const RideInput& in);
bool riderClipLoops(std::string_view clip);

} // namespace qz::game
