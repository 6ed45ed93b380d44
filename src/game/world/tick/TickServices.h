#pragma once

// Operations the world tick, the damage rules and the script natives call
// in parts of the game that are not built yet: the motorcycle, carried
// objects, the combat and grenade steps, the objects step and uber objects,
// the enemy step and water. Each is a SeamCall under the
// callee's own name: it does nothing (and answers false, 0 or nothing)
// until its part fills it.

#include "collision/CollisionMesh.h"
#include "collision/MarkupItem.h"
#include "game/world/seams/Combat.h"
#include "game/world/seams/Enemies.h"
#include "game/world/seams/SeamCall.h"
#include "input/Actions.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qz::game {

struct Bike;

/// A grapple target the movement code offers to the grapple button.
struct GrappleTarget {
    int uid = 0;
    glm::vec3 point{0.0f}; ///< world space
    int kind = 0;          ///< 3: the object is pulled towards the player
    int value = 0;         ///< the target's fourth value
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

/// What the enemies see of the player for one step.
struct EnemyTarget {
    glm::vec3 position{0.0f};
    bool alive = false;
    float height = 0.0f; ///< world units
    float radius = 0.0f; ///< world units
    bool inWater = false;
};

/// The damage callback the enemy step receives: (amount, source, kind) ->
/// whether the damage was applied.
using PlayerDamage = std::function<bool(float amount, glm::vec3 source, int kind)>;

/// The services of the parts not built yet, grouped by the part that owns them.
struct TickServices {
    // --- Motorcycle ---
    /// One step of the motorcycles with the unedited actions; true while the player rides.
    SeamCall<bool(const Actions& actions, float dt)> tickBikes;
    SeamCall<void(int bike, std::uint32_t instance, int marker)> placeBike;
    SeamCall<void(int bike)> mountBike;
    /// The bike's world transform between the previous and this tick; empty
    /// while its unit is not loaded.
    SeamCall<std::optional<glm::mat4>(const Bike& bike, float alpha)> bikeTransform;

    // --- Player movement ---
    SeamCall<std::optional<GrappleTarget>()> offeredGrappleTarget;

    // --- Combat and weapons ---
    /// Put-down, throw and vault of a carried object; consumes the buttons it uses.
    SeamCall<void(Actions& local)> handleCarried;
    SeamCall<bool()> canHeadShot;
    SeamCall<void(const Actions& local, bool interactUnused, float dt)> tickMelee;
    SeamCall<void(const Actions& local, float dt)> tickCombat;
    SeamCall<void(const Actions& local, float dt)> tickGrenades;
    /// Knocks the player over with this horizontal push.
    SeamCall<void(float x, float y)> knockPlayer;

    // --- Objects and uber objects ---
    SeamCall<void(bool interactPressed)> tickPortables;
    SeamCall<void(float worldDt)> tickObjects;
    SeamCall<void(bool snap)> syncRagdolls;
    /// The number of instance physics records (compared with the moving instances).
    SeamCall<std::size_t()> instancePhysicsCount;
    SeamCall<std::optional<glm::mat4>(int markup)> markupCarrierTransform;
    SeamCall<PickupCandidate()> pickupCandidate;
    SeamCall<void(int uid)> useObject;
    SeamCall<std::optional<glm::mat4>(int uid, int marker)> objectMarkerTransform;
    SeamCall<void(int uid, int kind, float amount)> damageUberObject;
    /// The breakables' uids and positions, in uid order.
    SeamCall<std::vector<std::pair<int, glm::vec3>>()> breakablePositions;
    SeamCall<void(int uid, int kind, bool flag)> hitBreakable;
    /// Whether the uber object's grapple is switched off.
    SeamCall<bool(int uid)> uberGrappleOff;
    /// The offset of the uber object's movable root section.
    SeamCall<std::optional<glm::vec3>(int uid)> uberRootOffset;
    /// Creates the uber state of an object on first use; false without one.
    SeamCall<bool(int uid)> uberObject;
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
    /// The first hinge of the object's instance physics records turning at
    /// least 1 degree: pivot, axis (world space) and its two limits (radians).
    struct RingHinge {
        glm::vec3 pivot{0.0f};
        glm::vec3 axis{0.0f, 0.0f, 1.0f};
        float low = 0.0f;
        float high = 0.0f;
    };
    SeamCall<std::optional<RingHinge>(int uid)> grappleRingHinge;
    /// The model part the last grapple target of the object names (among
    /// the loaded units' grapple targets); -1 when none.
    SeamCall<int(int uid)> grappleTargetPart;
    /// The root section's mass and its resistance to a pull.
    SeamCall<std::pair<float, float>(int uid)> uberRootResistance;

    // --- Enemies ---
    SeamCall<void(const collision::CollisionMesh& collision, const EnemyTarget& target, const PlayerDamage& damage,
                  float worldDt)>
        tickEnemies;
    SeamCall<void(ai::Enemy& enemy, int mode)> setEnemyMode;
    SeamCall<void(ai::Enemy& enemy, const DamageEvent& event)> damageEnemy;
    SeamCall<void(ai::Generator& generator)> fireGenerator;
    SeamCall<void(ai::Enemy& enemy, int route)> setRoute;
    /// Loads the placements, generators and guards kept back under `uid`.
    SeamCall<void(int uid)> loadUnitPlacements;

    // --- Water ---
    SeamCall<void(float worldDt)> tickWaterDamage;
    SeamCall<void(float worldDt)> tickWater;
    /// The wave height over a water volume at `xy` and time `t` (seconds).
    SeamCall<float(const formats::MarkupItem& volume, glm::vec2 xy, double t)> waveHeight;
};

} // namespace qz::game
