#pragma once

// State of the level's interactive objects that the world holds for the
// objects code: uber objects, breakables, portables, physics primitives,
// interaction spots. Value types named here without fields are the
// objects code's to fill.

#include "physics/model/ObjectPhysics.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <memory>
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
/// Object data of a model, loaded once from "pc-w\<name>.drm".
struct ModelData {};
/// Weapon data of an object name, for the weapon native.
struct ObjectWeaponData {};
struct Portable {
    int32_t uid = 0;    ///< the object's uid
    uint8_t stowed = 0; ///< set while the player has the object stowed
};

/// An entry of objectPairs; the merged-world rebuild resets `index`.
struct ObjectPair {
    int index = -1;
    int value = 0;
};

/// One joint's state of an uber object (hinge or slider).
struct UberJointState {};
/// The joint states of one uber object, by joint index.
struct UberJoints {
    std::map<int, UberJointState> joints;
};

/// The interaction spot the player holds.
struct Interaction {
    int uid = 0;
    int part = 0;
    int spotKind = 0;
    glm::vec3 spotDirection{0.0f};
    glm::vec3 anchorOffset{0.0f};
    bool anchored = false;
    bool hammerSpot = false;
    int spotValue = 0;
    int8_t aligned = 0;
    bool angleRecorded = false;
    float startAngle = 0.0f;
};
/// The movable section driven this tick.
struct PushTarget {
    int uid = 0;
    int section = 0;
    glm::vec3 position{0.0f};
};
/// The joint driven this tick and its value before the object step.
struct JointDrive {
    int uid = 0;
    int joint = 0;
    float startValue = 0.0f;
};

/// The objects code's per-uid maps (held, inserted, slides, inserted
/// sections, placed, section offsets, markup carriers, model physics, uber
/// section parents, pending uber JSON), saved in the objects JSON.
struct ObjectMaps {};

} // namespace qz::game
