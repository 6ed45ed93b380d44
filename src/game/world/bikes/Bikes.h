#pragma once

// The motorcycles of the world: the bike table and the ridden bike, parking
// and mounting, the bikes' step early in the tick, the hand-over to and from
// the physics vehicle, and the "vehicles" object of the world state.
//
// Reads (through BikeView): the loaded units and their offsets, the merged
// collision, the animation library (the rider's clips and the bike's
// description), the script objects, the physics scene's vehicle result.
// Changes: its own state; the player's state and weapon draw (BikeRider);
// the damage-takers it runs over; the world's messages; through BikeHost the
// player's health, the unit streaming's focus and the camera.

#include "game/combat/Damageable.h"
#include "game/world/bikes/Bike.h"
#include "game/world/bikes/BikeSurroundings.h"
#include "input/Actions.h"
#include "physics/Scene.h"
#include "physics/Vehicles.h"

#include <nlohmann/json.hpp>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace qz::game {

/// The motorcycles known to the world, keyed by uid, and the one the
/// player rides.
class Bikes {
public:
    // --- Reading ---
    /// The motorcycle table, by uid.
    const std::map<int, Bike>& table() const { return bikes_; }
    /// Bike `uid`; null when there is none.
    const Bike* find(int uid) const;
    /// The uid of the ridden bike, 0 when the player rides none.
    int riding() const { return riding_; }
    /// The bike the player rides; null when none.
    const Bike* riddenBike() const;
    /// Mounts so far (the player's and the scripts'), a count.
    int mounts() const { return mounts_; }
    /// A unit entry asked the next tick to import the level's bikes.
    bool importPending() const { return bikeImportPending_; }
    /// The interact button at the previous bike step (after a restore: held).
    bool interactHeld() const { return interactHeld_; }
    /// The placement of the ridden bike asked for while it was ridden.
    const PendingBikePlacement& pendingBikePlacement() const { return pendingBikePlacement_; }
    /// The targets the ridden bike is running over; one stays until it
    /// leaves the bike's reach, so it is hit once per reach.
    const std::set<Damageable*>& bikeHits() const { return bikeHits_; }

    /// Puts a bike's wheels on the ground of the merged collision: its
    /// pitch and height follow the two wheels' ground points; nothing
    /// changes unless both wheels find ground facing up.
    void settleBike(Bike& bike, const BikeView& view) const;
    /// The model matrix of bike `uid` at `alpha` (used as a float; 0 the
    /// previous tick, 1 the current one); empty for an unknown uid, a bike
    /// whose unit is not loaded, or a bike not ridden whose object is hidden.
    std::optional<glm::mat4> bikeTransform(int uid, double alpha, const BikeView& view) const;
    /// Where the player must stand for the mount clip to end on the seat of
    /// parked bike `uid`, world units; empty without the mount clip, the
    /// bike or its transform.
    std::optional<glm::vec3> bikeMountSpot(int uid, const BikeView& view) const;

    // --- Bikes coming and going ---
    /// Adds `bike` under its uid unless a bike has that uid already.
    void add(Bike bike);
    /// Asks the next tick to import the level's bikes (a unit was entered).
    void requestImport() { bikeImportPending_ = true; }
    /// Whether an import was asked for; the request is taken.
    bool takeImportRequest();
    /// After the unit set changed: every bike's previous-tick position, yaw,
    /// pitch and roll become its current ones (drawing shows it without
    /// interpolation).
    void keepPoses(const BikeView& view);
    /// Stands bike `uid` at world `position` heading `yaw` (radians), level,
    /// without interpolation, as a cinematic's end state leaves it; false
    /// (and nothing changes) for a bike without a transform.
    bool standBike(int uid, glm::vec3 position, float yaw, const BikeView& view);

    // --- Script operations ---
    /// Moves bike `bikeUid` to script object `instanceUid`, or to the
    /// object's marker `marker` (negative: the object itself), parked on the
    /// ground; recorded for later while the player rides it.
    void placeBike(int bikeUid, std::uint32_t instanceUid, int marker, const BikeView& view,
                   const PlayerState& player, BikeHost& host);
    /// Puts the player on bike `uid` at once, riding; "mount: bike <uid> not
    /// loaded" in `messages` when it cannot.
    void mountBike(int uid, const BikeView& view, BikeRider rider, BikeHost& host, std::vector<std::string>& messages);

    // --- The tick ---
    /// The bikes' step early in the tick: the previous-tick poses, the
    /// start of a mount, the mount and dismount clips and the ride's
    /// controls and rider clip; true when it wrote the player state.
    bool tickBikes(const Actions& actions, float dt, const BikeView& view, BikeRider rider, BikeHost& host);
    /// The ridden bike as the physics step hands it to the physics vehicle;
    /// empty when no bike is ridden under physics (then every bike leaves
    /// the physics). Settles a bike entering physics and consumes its kick.
    std::optional<physics::VehicleRequest> bikeVehicleRequest(const BikeView& view);
    /// Takes the physics vehicle's result of `physics` into the ridden bike
    /// and the player; `targets` are the damage-takers it may run over (read live: the list may change under the call).
    void pullBikeFromPhysics(const physics::Scene& physics, float dt, const BikeView& view, BikeRider rider,
                             BikeHost& host, const std::vector<Damageable*>& targets);
    /// pullBikeFromPhysics with the vehicle's state given: pose, speed,
    /// rpm and wheels, air time and landing damage, ramming.
    void takeVehicleState(const physics::VehicleState& vehicle, float dt, const BikeView& view, BikeRider rider,
                          BikeHost& host, const std::vector<Damageable*>& targets);

    // --- The saved state ---
    /// The "vehicles" object of the world state.
    nlohmann::json save(const BikeView& view) const;
    /// Applies a "vehicles" object; std::runtime_error "vehicle state is not
    /// an object", "vehicle state: ..." or the JSON library's error, and then
    /// nothing has changed.
    void restore(const nlohmann::json& state, const BikeView& view);

    // --- Test set-up only (production code changes bikes by the operations above) ---
    /// Test only: bike `uid`, added with the new-bike defaults when absent.
    Bike& bikeForTest(int uid);
    /// Test only: makes `uid` (0 none) the ridden bike without a mount.
    void setRidingForTest(int uid) { riding_ = uid; }
    /// Test only: sets the mount count.
    void setMountsForTest(int mounts) { mounts_ = mounts; }

private:
    Bike* ridden();

    bool bikeImportPending_ = false;           ///< a unit entry asks the next tick for its bikes
    std::map<int, Bike> bikes_;                ///< the motorcycle table, by uid
    int riding_ = 0;                           ///< uid of the ridden bike, 0 none
    int mounts_ = 0;                           ///< mounts so far
    std::set<Damageable*> bikeHits_;           ///< the targets being run over
    bool interactHeld_ = false;                ///< the interact button at the previous bike step
    PendingBikePlacement pendingBikePlacement_; ///< a placement of the ridden bike asked for while it was ridden
};

} // namespace qz::game
