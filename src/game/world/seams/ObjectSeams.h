#pragma once

// The calls into the parts of the objects code not built yet (object
// physics, breakables, portables, ragdolls, grapple rings): everything the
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
    /// Re-adds the script objects' collision pieces and markup after a
    /// merged rebuild, refilling objectMarkup.
    SeamCall<void()> rebuildObjectCollision;
    /// Hands the runtime the uids that travel with the player.
    SeamCall<void()> syncRuntimeCarried;
    /// The breakables' collision pieces and sources, appended by the body rebuild.
    SeamCall<void()> addBreakableCollision;
    /// Rebuilds the breakables for the loaded units.
    SeamCall<void()> refreshBreakables;

    // --- The object steps of the tick ---
    SeamCall<void(bool interactPressed)> tickPortables;
    /// The breakables' conditions and stages.
    SeamCall<void(float dt)> tickBreakables;
    /// The script objects' own joints, then their joint sounds.
    SeamCall<void(float dt)> tickObjectJoints;
    SeamCall<void(float dt)> updateJointSounds;
    SeamCall<PickupCandidate()> pickupCandidate;
    /// The breakables' uids and positions, in uid order.
    SeamCall<std::vector<std::pair<int, glm::vec3>>()> breakablePositions;
    /// A hit of `kind` on a breakable; true when the uid is a breakable.
    SeamCall<bool(int uid, int kind, bool flag)> hitBreakable;

    // --- What the autopilot reads ---
    /// The world positions of the object's use or insertion markers of
    /// marker slot `slot`; empty when it has none.
    SeamCall<std::vector<glm::vec3>(int uid, int slot)> useMarkerTransforms;
};

} // namespace qz::game
