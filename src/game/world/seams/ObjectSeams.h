#pragma once

// The calls into the objects code (object physics, uber objects,
// breakables, portables, ragdolls), which is not built yet: everything the
// World asks of it (WorldObjectSeams, a base of World). The objects code
// replaces the base with real World members of the same names.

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

namespace qz::formats {
struct UberObject;
}
namespace qz::script {
struct Object;
}

namespace qz::game {

/// What the World asks of the objects code.
struct WorldObjectSeams {
    // --- Object models and the merged world ---
    /// The physics model of an object name, loaded once.
    SeamCall<std::shared_ptr<const physics::ObjectPhysics>(const std::string& model)> objectPhysics;
    /// The default HInfo index of a physics model; empty (or negative) for none.
    SeamCall<std::optional<int32_t>(const physics::ObjectPhysics& model)> defaultHInfo;
    /// Re-adds the script objects' collision pieces and markup after a
    /// merged rebuild, refilling objectMarkup.
    SeamCall<void()> rebuildObjectCollision;
    /// Hands the runtime the uids that travel with the player.
    SeamCall<void()> syncRuntimeCarried;
    /// Creates the physics bodies of the objects that need them.
    SeamCall<void()> addObjectBodies;
    /// The number of instance physics records (compared with the moving instances).
    SeamCall<std::size_t()> instancePhysicsCount;

    // --- The object steps of the tick ---
    SeamCall<void(bool interactPressed)> tickPortables;
    SeamCall<void(float worldDt)> tickObjects;
    SeamCall<void(bool snap)> syncRagdolls;
    SeamCall<PickupCandidate()> pickupCandidate;
    SeamCall<void(int uid)> useObject;
    SeamCall<void(int uid, int kind, float amount)> damageUberObject;
    /// The breakables' uids and positions, in uid order.
    SeamCall<std::vector<std::pair<int, glm::vec3>>()> breakablePositions;
    SeamCall<void(int uid, int kind, bool flag)> hitBreakable;

    // --- Uber objects ---
    /// The uber data of a script object (made on first use); null for an
    /// object without uber data. Sections: `model` is the static model
    /// index, `linkedByte` the HInfo index (-1 none).
    SeamCall<const formats::UberObject*(const script::Object& object)> uberObject;
    /// The posed bone matrices of an uber section's model.
    SeamCall<std::vector<glm::mat4>(int uid, int section)> uberSectionBones;
    /// Section `section` of uber object `uid` relative to the object's
    /// placement; empty when it has none. Sets `hidden` (when not null) to
    /// the section's hidden flag.
    SeamCall<std::optional<glm::mat4>(int uid, int section, bool* hidden)> uberSectionTransform;
    /// The skinning matrices of the section's posed model.
    SeamCall<std::optional<std::vector<glm::mat4>>(int uid, int section)> uberSectionPose;
    /// The offset of the body that carries an uber object's root section;
    /// null when the object has none (no engaged three-axis joint).
    SeamCall<const glm::vec3*(int uid)> uberRootOffset;
    /// Whether the uber object's grapple is switched off.
    SeamCall<bool(int uid)> uberGrappleOff;
    SeamCall<int(int uid)> uberConditionSetCount;
    SeamCall<bool(int uid, int set)> uberConditionsMet;
    SeamCall<int(int uid)> uberCommandCount;
    SeamCall<bool(int uid, int command)> runUberCommand;
    /// Switches a section of the held object (kind 20 engage, 21 release);
    /// true when it switched.
    SeamCall<bool(int uid, int part, int kind, int spotKind)> triggerUberSection;
    /// The grapple pull's root drive: (speed, force) for this mass, strength and resistance.
    SeamCall<std::pair<float, float>(float mass, glm::vec2 strength, float resistance)> grapplePullRate;
    /// Drives the movable root section of a pulled object.
    SeamCall<void(int uid, glm::vec4 drive)> driveUberRoot;
    /// The movable section a model part lies on; -1 when none.
    SeamCall<int(int uid, int part)> uberSectionForPart;
    /// The model part a section hangs from.
    SeamCall<int(int uid, int section)> uberSectionParent;
    /// The spot marker's transform on the part's physics model at the
    /// section's transform (modelMarkerTransform over uberSectionPhysics and
    /// objectSectionTransform); empty without model or transform.
    SeamCall<std::optional<glm::mat4>(int uid, int part, int marker)> spotMarkerTransform;
    SeamCall<bool(int uid)> hasGrappleRing;
    SeamCall<std::optional<RingHinge>(int uid)> grappleRingHinge;
    /// The model part the last grapple target of the object names (among
    /// the loaded units' grapple targets); -1 when none.
    SeamCall<int(int uid)> grappleTargetPart;
    /// The root section's mass and its resistance to a pull.
    SeamCall<std::pair<float, float>(int uid)> uberRootResistance;

    // --- What the autopilot reads ---
    /// The world positions of the object's use or insertion markers of
    /// marker slot `slot`; empty when it has none.
    SeamCall<std::vector<glm::vec3>(int uid, int slot)> useMarkerTransforms;
};

} // namespace qz::game
