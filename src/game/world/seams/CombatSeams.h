#pragma once

// The calls into the melee and carried-object code, which is not built yet:
// what the World asks of it (WorldCombatSeams, a base of World). That code
// replaces each with real members of the same names.

#include "formats/anim/Pose.h"
#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <cstdint>
#include <string>

namespace qz::anim {
struct Clip;
}

namespace qz::game {

class World;
struct AnimLibrary;
struct PlayerState;

/// What the portables code reads of a hosted (carriable) object type.
struct HostedCarry {
    float radius = 0.0f;    ///< the carried object's reach, units
    uint8_t flags = 0;      ///< non-zero: the carried object pushes the player off walls
    bool stowEvent = false; ///< its "hosted_pickup" clip has an event 82 (stows the object)
};

/// What the World asks of the combat code.
struct WorldCombatSeams {
    /// Starts the "hosted_pickup" melee move on the object. Unfilled, the
    /// portables code makes the object held at once.
    SeamCall<void(int uid)> startHostedPickup;
    /// The hosted type of an object name; empty when it has none.
    SeamCall<std::optional<HostedCarry>(const std::string& name)> hostedType;
    /// Where the carried object's wall test starts, and where it is held
    /// (world space); unfilled, the portables code uses the player's position.
    SeamCall<glm::vec3()> hostedHoldPoint;
    SeamCall<glm::vec3()> hostedHoldPosition;
    /// The melee state as the "melee" member of the objects JSON, and back.
    SeamCall<nlohmann::json()> saveMelee;
    SeamCall<void(const nlohmann::json& melee)> loadMelee;
    /// Put-down, throw and vault of a carried object; consumes the buttons it uses.
    SeamCall<void(Actions& local)> handleCarried;
    /// Lets go of the carried object: thrown, or dropped with no throw, with
    /// these linear and angular velocities.
    SeamCall<void(bool thrown, glm::vec3 velocity, glm::vec3 spin)> releaseHeld;
    SeamCall<void(const Actions& local, bool interactUnused, float dt)> tickMelee;
};

} // namespace qz::game
