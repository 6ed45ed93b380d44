#pragma once

#include "physics/Vehicles.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace qz::game {

/// What a motorcycle is doing.
enum class BikePhase : uint8_t {
    Parked = 0,   ///< standing, no rider
    Mount = 1,    ///< the player plays the mount animation onto it
    Ride = 2,     ///< ridden; its pose comes from the physics vehicle
    Dismount = 3, ///< the player plays the dismount animation off it
};

/// The stunt a ridden motorcycle performs.
enum class BikeStunt : uint8_t { None = 0, Burnout = 1, Powerslide = 2, Donut = 3 };

/// The name the system prints for phase value `phase`: "parked", "mount",
/// "ride", "dismount"; "unknown" above 3. The saved vehicle state, the tick
/// log and the "bike.phase" probe all use it.
const char* bikePhaseName(int phase);

/// The input a new bike hands the physics vehicle: no wheel named and a
/// drive scale of 1.
inline physics::VehicleDrive idleBikeControls() {
    physics::VehicleDrive drive;
    drive.forceWheel = -1;
    drive.pinWheel = -1;
    drive.torqueScale = 1.0f;
    return drive;
}

/// One motorcycle of the world, keyed by the uid of the level object that
/// placed it. The defaults are those of a new bike.
struct Bike {
    int uid = 0;               ///< the map key and the uid of its script object
    std::string unit;          ///< the unit it belongs to, empty for none yet
    glm::vec3 position{0.0f};  ///< relative to its unit's offset: the origin between the wheels on the ground line
    float yaw = 0.0f;          ///< radians; it travels along (cos yaw, sin yaw)
    float pitch = 0.0f;        ///< nose up, radians
    float roll = 0.0f;         ///< lean, radians
    float speed = 0.0f;        ///< signed along the heading, units per second; negative rolls backwards
    float steer = 0.0f;        ///< steering angle, radians
    float wheelAngle = 0.0f;   ///< front wheel rotation, radians in [-pi, pi)
    float rearWheelAngle = 0.0f; ///< rear wheel rotation, radians in [-pi, pi)
    glm::vec3 velocity{0.0f};  ///< world velocity the physics vehicle reported, units per second
    bool airborne = false;     ///< no wheel touches the ground
    float airStartZ = 0.0f;    ///< world z where it left the ground
    float airTime = -1.0f;     ///< seconds since it left the ground; -1 not counting
    float landTime = -1.0f;    ///< seconds since it last landed; -1 not counting
    float brakeTime = 0.0f;    ///< seconds the current brake has been held
    float rpm = 0.0f;          ///< engine revolutions per minute
    float throttle = 0.0f;     ///< drive amount of the last tick, 0..1
    float launchCharge = 0.0f; ///< seconds of launch charge held
    float launchTime = -1.0f;  ///< seconds since a launch was released; -1 none
    float launchRpm = 0.0f;    ///< engine rpm held for the launch
    float reverseTime = 0.0f;  ///< seconds pulled back at walking pace
    BikeStunt stunt = BikeStunt::None;
    float stuntTime = 0.0f;    ///< seconds in the current stunt state (also while none)
    int8_t stuntDir = 0;       ///< +1 or -1: side of the last hard steer; 0 before any
    /// This tick's input for the physics vehicle.
    physics::VehicleDrive controls = idleBikeControls();
    glm::vec3 kick{0.0f};      ///< velocity change (units per second) the next physics step applies once
    glm::vec3 physicsPosition{0.0f}; ///< world position the physics vehicle reported last
    bool physicsActive = false; ///< a physics vehicle exists for it
    BikePhase phase = BikePhase::Parked;
    double phaseTime = 0.0;    ///< seconds since the current mount or dismount began
    /// The pose at the start of the current tick (drawing interpolates from it).
    glm::vec3 prevPosition{0.0f}; ///< world space
    float prevYaw = 0.0f;
    float prevPitch = 0.0f;
    float prevRoll = 0.0f;
    float prevSteer = 0.0f;
    float prevWheelAngle = 0.0f;
    float prevRearWheelAngle = 0.0f;
};

/// Makes the bike's current pose its previous-tick pose, with `world` its
/// world position (drawing then shows it without interpolation).
inline void keepPreviousPose(Bike& b, glm::vec3 world) {
    b.prevPosition = world;
    b.prevYaw = b.yaw;
    b.prevPitch = b.pitch;
    b.prevRoll = b.roll;
    b.prevSteer = b.steer;
    b.prevWheelAngle = b.wheelAngle;
    b.prevRearWheelAngle = b.rearWheelAngle;
}

/// A placement of the ridden bike asked for while it was ridden, carried
/// out when the ride ends other than by a dismount.
struct PendingBikePlacement {
    int bikeUid = 0;
    uint32_t instanceUid = 0; ///< the script object to move the bike to
    int marker = -1;          ///< that object's marker; negative: the object itself
    bool pending = false;
    uint64_t tick = 0;        ///< the World's tick count when it was asked for
};

} // namespace qz::game
