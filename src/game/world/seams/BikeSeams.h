#pragma once

// The calls into the motorcycle code (parking, mounting, riding), which is
// not built yet: what the World asks of it (WorldBikeSeams, a base of
// World) and what the game program asks (ProgramBikeSeams, held in the
// program's GameSeams). The motorcycle code replaces each with real members
// or functions of the same names.

#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>

namespace qz::game {

struct Bike;
class World;

/// What the World asks of the motorcycle code.
struct WorldBikeSeams {
    /// One step of the motorcycles with the unedited actions; true while the player rides.
    SeamCall<bool(const Actions& actions, float dt)> tickBikes;
    SeamCall<void(int bike, std::uint32_t instance, int marker)> placeBike;
    SeamCall<void(int bike)> mountBike;
    /// The model matrix of motorcycle `uid` between the previous and the
    /// current tick (`alpha` 0..1, used as a float; 1 the current tick);
    /// empty without such a bike or while its unit is not loaded.
    SeamCall<std::optional<glm::mat4>(int uid, double alpha)> bikeTransform;
    /// Puts a parked bike on the ground of the merged collision.
    SeamCall<void(Bike& bike)> settleBike;
    /// Where the player must stand to start mounting bike `uid`; empty when
    /// the uid is not a bike, it has no transform or mount clip, or it is busy.
    SeamCall<std::optional<glm::vec3>(int uid)> bikeMountSpot;
};

/// What the game program asks of the motorcycle code.
struct ProgramBikeSeams {
    /// The ridden motorcycle's state (0 parked, 1 mount, 2 ride, 3 dismount).
    SeamCall<int(const World& world)> bikeState;
    /// The ridden motorcycle's current throttle (0 to 1).
    SeamCall<float(const World& world)> bikeThrottle;
};

} // namespace qz::game
