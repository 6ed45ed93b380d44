#pragma once

#include "physics/Vehicles.h"
#include "physics/model/ObjectPhysics.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qz::game {

/// One wheel record of the motorcycle's vehicle data, with the sphere and
/// marker of the physics model that place it.
struct BikeWheel {
    float a = 0.0f;          ///< wheel value a: the suspension length
    float b = 0.0f;          ///< wheel value b: the tyre friction
    float c = 0.0f;          ///< wheel value c: brake torque per unit of the wheel's mass share
    float d = 0.0f;          ///< wheel value d: hand-brake torque per unit of the mass share
    float driveShare = 0.0f; ///< share of the engine force
    float e = 0.0f;          ///< wheel value e: the spring frequency over wheelSetupA
    int32_t flags = 0;       ///< bit 0: the wheel steers
    uint8_t sphereId = 0;    ///< the physics model's sphere (by its param) that is this wheel
    glm::vec3 position{0.0f}; ///< model space: the sphere's x and y, the marker's z
    float radius = 0.0f;     ///< the sphere's radius
    float mass = 0.0f;       ///< the sphere's mass value
};

/// The motorcycle's physics and ride description: tuning from the game's
/// vehicle data in the system's units (world units per second, radians,
/// seconds), the wheels, the physics model and the physics vehicle's
/// description derived from them, and a few fixed values.
struct BikeDescription {
    float topSpeed = 0.0f;        ///< world units per second
    float slowSpeed = 0.0f;       ///< walking pace: below it pulling back reverses and no input holds the bike
    float steerFadeStart = 0.0f;  ///< fraction of topSpeed where steering starts to narrow
    float maxSteerSlow = 0.0f;    ///< steering range at low speed, radians
    float maxSteerFast = 0.0f;    ///< steering range at high speed, radians
    float steerRateSlow = 0.0f;   ///< radians per second
    float steerRateFast = 0.0f;   ///< radians per second
    float brakeRampTime = 0.0f;   ///< seconds for the brake to reach full strength
    float maxLean = 0.0f;         ///< lean limit of the physics vehicle, radians
    float idleRpm = 0.0f;         ///< engine speeds of the three torque points
    float midRpm = 0.0f;
    float maxRpm = 0.0f;
    float idleTorque = 0.0f;      ///< engine torque at those speeds
    float midTorque = 0.0f;
    float maxTorque = 0.0f;
    float reverseTopSpeed = 0.0f; ///< world units per second
    float reverseRatioNum = 0.0f; ///< factors of the reverse ratio
    float reverseRatioDen = 0.0f;
    float engineValue = 0.0f;     ///< handed to the physics vehicle
    float reverseDelay = 0.0f;    ///< seconds of pulling back at walking pace before reverse engages
    float launchRpmStart = 0.0f;
    float launchRpmEnd = 0.0f;
    float launchChargeTime = 0.0f;
    float launchDuration = 0.0f;
    float launchBoost = 0.0f;
    float wheelSetupA = 0.0f;     ///< factors of the wheel setups
    float wheelSetupB = 0.0f;
    float wheelSetupC = 0.0f;
    std::vector<BikeWheel> wheels; ///< in slot order; at least one in a loaded description
    std::shared_ptr<physics::ObjectPhysics> physicsModel; ///< the bike's model without the wheel spheres
    /// The physics vehicle's description: `physics` points into physicsModel;
    /// see loadBikePhysics for how each field is derived.
    physics::VehicleDesc vehicle;
    float dropHeight1 = 0.0f, dropHeight2 = 0.0f, dropHeight3 = 0.0f; ///< landing heights
    float dropDamage1 = 0.0f, dropDamage2 = 0.0f, dropDamage3 = 0.0f; ///< landing damages
    glm::vec3 frontWheel{0.0f, -206.6f, 104.1f}; ///< rest position of the front wheel bone (forward is -y)
    glm::vec3 rearWheel{0.0f, 256.8f, 98.8f};    ///< rest position of the rear wheel bone
    float wheelRadius = 104.0f;                   ///< mean height of the two wheel bones
    float rideLean = 0.0f;        ///< lean into turns, radians
    float rideLeanSpeed = 0.0f;   ///< fraction of topSpeed where the lean is full
    float airControl1 = 0.0f;
    float airControl2 = 0.0f;
    uint8_t stuntFlags = 0;       ///< bit 0: donuts allowed; bit 2: wheels get the hand-brake term
    float handBrakeRampTime = 0.0f;
    float burnoutSpinUpTime = 0.0f;
    float burnoutSpinRate = 0.0f; ///< radians per second
    float powerslideMinSpeed = 0.0f;
    float powerslideLean = 0.0f;
    float powerslideBrakeRampTime = 0.0f;
    glm::vec3 powerslidePush{0.0f};
    float powerslideRiseTime = 0.0f;
    float powerslideHoldTime = 0.0f;
    float powerslideFadeTime = 0.0f;
    float donutPush = 0.0f;
    float donutPushRampTime = 0.0f;
    float donutLean = 0.0f;
    float stuntMaxTurnRate = 2.5f;  ///< radians per second; not read from the data
    float mountRadius = 250.0f;     ///< not read from the data
    float dismountMaxSpeed = 200.0f; ///< not read from the data
    float ramMinSpeed = 800.0f;     ///< not read from the data
    float ramDamagePerSpeed = 0.5f; ///< not read from the data
};

/// The vehicle constant of the physics vehicle's lean help (its leanGain),
/// not read from the data.
inline constexpr float kBikeVehicleConstant = 3.0f;

/// The description the game holds before (and without) "pc-w\motorcycle.drm":
/// the built-in tuning, no wheels, no physics model, a vehicle description
/// that is all zero but its lean gain.
BikeDescription builtInBikeDescription();

/// Reads the motorcycle's description from its section file: the vehicle
/// record of the bike kind (mark 0xB00B, type 1) that the ObjectBase's slot
/// at 0xC8 leads to, its default tuning record and up to four wheels, the
/// physics model 0, the wheel bones of the first chain of nine or more bones;
/// derives the drive ratios, the torque curve and the wheel setups. Throws
/// vrx::FormatError "motorcycle: ..." or "motorcycle data: read past section
/// end", and the physics model reader's errors; nothing is returned then.
BikeDescription loadBikePhysics(const vrx::Drm& drm);

/// Bounded reads of the vehicle data; each throws vrx::FormatError
/// "motorcycle data: read past section end" when offset + the value's size
/// exceeds the section (the sum taken in 64 bits).
int32_t readBikeI32(const vrx::Drm::Section& section, uint32_t offset);
float readBikeFloat(const vrx::Drm::Section& section, uint32_t offset);
uint8_t readBikeU8(const vrx::Drm::Section& section, uint32_t offset);

/// The target of the relocated slot at `slotOffset` of section `section`;
/// empty when the slot is not relocated.
std::optional<vrx::Pointer> readBikePointer(const vrx::Drm& drm, unsigned section, uint32_t slotOffset);

} // namespace qz::game
