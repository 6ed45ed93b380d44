#pragma once

// State of the level's interactive objects that the world holds for the
// objects code: breakables, portables, physics primitives,
// interaction spots. Value types named here without fields are the
// objects code's to fill.

#include "collision/CollisionPiece.h"
#include "game/world/combat/PickupCandidate.h"
#include "game/world/objects/breakables/BreakableData.h"
#include "physics/model/ObjectPhysics.h"

#include <glm/mat4x4.hpp>

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

/// Where a breakable is in its life: whole, counting a timed stage down,
/// or in pieces (final).
enum class BreakablePhase : uint8_t { Intact = 0, Breaking = 1, Broken = 2 };

/// A placed breakable object of a loaded unit.
struct BreakableInstance {
    std::string unit;         ///< the unit it was placed in
    std::string object;       ///< the object name
    glm::mat4 transform{1.0f}; ///< T(unit origin) x placement; its translation is the position
    std::shared_ptr<const BreakableData> data; ///< never null
};

/// The run-time state of a breakable uid (kept while its unit is unloaded).
struct BreakableState {
    BreakablePhase phase = BreakablePhase::Intact;
    int32_t hitsLeft = 0;  ///< matching hits still needed
    int32_t stage = -1;    ///< the stage that runs or last ran, -1 none
    float timer = 0.0f;    ///< 1/30 s units left of a running stage
    float idleTime = 0.0f; ///< hold stages: 1/30 s units since the player last touched it
};

/// Where one collision piece attached to the World's collision mesh comes
/// from (parallel to the attached pieces, same index). The piece's world
/// transform is base x motion x local.
struct PieceSource {
    int32_t uid = 0;        ///< the owning script object (or breakable)
    int32_t segment = 0;    ///< the model segment the piece's mesh was made from
    int32_t joint = -1;     ///< the scene hinge moving the piece, -1 none
    glm::mat4 base{1.0f};   ///< the object's placement when the piece was made
    glm::mat4 local{1.0f};  ///< the segment's rest matrix
    int32_t section = -1;   ///< the uber section whose model it is, -1 the object's own
    int32_t axis = 0;       ///< the pieceAxes_ entry moving it: 0 own model, 1 second model
};

/// An animation clip a script object or one of its uber sections plays
/// (what the effects view follows).
struct ObjectClip {
    int32_t uid = 0;
    std::string model;        ///< the object's model name
    std::string clip;         ///< the clip's name
    double time = 0.0;        ///< seconds played
    double duration = 0.0;    ///< seconds, frameCount x frameTicks / 3000
    bool loop = false;
    glm::mat4 transform{1.0f}; ///< world transform of the object or section
    int32_t section = -1;     ///< the uber section, -1 the object itself
};

/// A damaging primitive of a placed object or uber section.
struct HazardPrimitive {
    int32_t uid = 0;
    int32_t section = -1;       ///< the uber section, -1 the object's own model
    int32_t bone = 0;           ///< the primitive's segment
    uint8_t shape = 0;          ///< 0 sphere, 1 box, 2 capsule along its local Z
    glm::vec3 size{0.0f};       ///< full box extents
    float radius = 0.0f;
    float length = 0.0f;        ///< capsule length between its cap centres
    float damage = 0.0f;
    bool hurtsWhenStill = false;
    glm::vec3 lastPosition{0.0f};
    bool lastValid = false;
    glm::mat4 local{1.0f};      ///< T(position) x R(rotation) in the segment
    glm::mat4 boneOffset{1.0f}; ///< the segment's rest matrix
    int32_t piece = -1;         ///< index into the piece sources, -1 none
    glm::mat4 world{1.0f};
    bool worldValid = false;
};
/// A hit the player took from an object's hazard primitive.
struct HazardHit {
    int uid = 0;
    float amount = 0.0f;
    std::uint64_t tick = 0;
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

/// The first hinge of an object's instance physics records turning at
/// least 1 degree (what grappleRingHinge answers): pivot, axis (world
/// space) and its two limits (radians).
struct RingHinge {
    glm::vec3 pivot{0.0f};
    glm::vec3 axis{0.0f, 0.0f, 1.0f};
    float low = 0.0f;
    float high = 0.0f;
};

/// The last tick's sound state of one sounding joint, keyed by (uid, joint).
struct JointSoundState {
    float value = 0.0f;
    float speed = 0.0f;
    bool valid = false;    ///< value and speed hold the last tick's
    uint8_t endStop = 0;   ///< 0 between the stops, 1 at the lower, 2 at the upper
    float idleTime = 1e9f; ///< seconds since the joint last moved
};

/// What the object-markup refresh keeps: the carried items' slots in the
/// merged markup list and their carriers' transforms, both keyed by
/// (uid, markup id). Markup ids of 1000 and above are breakable pieces'.
inline constexpr int32_t kBreakableMarkupBase = 1000;

} // namespace qz::game
