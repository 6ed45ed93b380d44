#pragma once

// State of the level's interactive objects that the world holds for the
// objects code: breakables, portables, physics primitives,
// interaction spots. Value types named here without fields are the
// objects code's to fill; its operations are seams/ObjectSeams.h until it is
// built.

#include "physics/model/ObjectPhysics.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// A sound an uber joint asks for this tick.
struct SoundRequest {
    std::string sound;
    int idA = 0;
    int idB = 0;
    glm::vec3 position{0.0f};
    bool flag = false;
};

/// The breakable objects: their three maps and fields (saved as
/// "breakables" in the objects JSON).
struct Breakables {};
/// The per-tick list of the object step.
struct ObjectBodies {};
/// A saved primitive state waiting for its object.
struct PendingPrimitive {};
/// A world-space physics primitive of a script object.
struct WorldPrimitive {};
/// A hit the player took from an object's hazard primitive.
struct HazardHit {
    int uid = 0;
    float amount = 0.0f;
    std::uint64_t tick = 0;
};
/// Weapon data of an object name, for the weapon native.
struct ObjectWeaponData {};
struct Portable {
    int32_t uid = 0;    ///< the object's uid
    uint8_t stowed = 0; ///< set while the player has the object stowed
};

/// Where an inserted portable object sits.
struct Insertion {
    int32_t receiverUid = 0;  ///< the object it sits in
    int32_t markupIndex = -1; ///< the pole markup item the object tick made for it, -1 none
    int32_t section = -1;     ///< the receiver's uber section holding it, -1 the receiver's own model
};

/// An entry of objectPairs; the merged-world rebuild resets `index`.
struct ObjectPair {
    int index = -1;
    int value = 0;
};

/// The interaction spot the player holds.
struct Interaction {
    int uid = 0;
    int part = -1;
    int spotKind = 0;
    glm::vec3 spotDirection{0.0f};
    glm::vec3 anchorOffset{0.0f};
    bool anchored = false;
    bool hammerSpot = false;
    int spotValue = -1;
    int8_t aligned = -1; ///< -1 undecided
    bool angleRecorded = false;
    float startAngle = 0.0f;
};
/// The movable section driven this tick.
struct PushTarget {
    int uid = 0;
    int section = -1;
    glm::vec3 position{0.0f};
};
/// The joint driven this tick and its value before the object step.
struct JointDrive {
    int uid = 0;
    int joint = -1;
    float startValue = 0.0f;
};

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

/// The first hinge of an object's instance physics records turning at
/// least 1 degree (what grappleRingHinge answers): pivot, axis (world
/// space) and its two limits (radians).
struct RingHinge {
    glm::vec3 pivot{0.0f};
    glm::vec3 axis{0.0f, 0.0f, 1.0f};
    float low = 0.0f;
    float high = 0.0f;
};

/// The objects code's per-uid maps (held, inserted, slides, inserted
/// sections, placed, section offsets, markup carriers, model physics, uber
/// section parents, pending uber JSON), saved in the objects JSON.
struct ObjectMaps {};

} // namespace qz::game
