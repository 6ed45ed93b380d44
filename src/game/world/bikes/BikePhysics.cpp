// The ridden bike and the physics vehicle: what the physics step hands
// over, and what comes back: the pose, speed, engine and wheels, the air
// time with its landing damage, and the enemies run over.

#include "game/anim/AnimLibrary.h"
#include "game/world/bikes/Bikes.h"
#include "game/world/player/Heading.h"
#include "transform/Transforms.h"

#include <algorithm>
#include <cmath>

namespace qz::game {
namespace {

constexpr int kLandingDamageKind = 8;
constexpr float kRamReach = 160.0f;  ///< added to the target's radius
constexpr float kRamBelow = 100.0f;  ///< the hub may be this far below the target's feet
constexpr float kRamKeep = 0.7f;     ///< share of the momentum a hit leaves the bike
constexpr float kRamLoss = 0.3f;     ///< the share it takes away
constexpr int kHostile = 1;

/// The damage of a landing after a drop of `h`: nothing up to the first
/// drop height, rising to the third damage less the first at the third height.
float landingDamage(const BikeDescription& d, float h) {
    const auto part = [](float v, float from, float to) { return std::clamp((v - from) / (to - from), 0.0f, 1.0f); };
    if (h <= d.dropHeight2) return (d.dropDamage2 - d.dropDamage1) * part(h, d.dropHeight1, d.dropHeight2);
    return (d.dropDamage2 - d.dropDamage1) + (d.dropDamage3 - d.dropDamage2) * part(h, d.dropHeight2, d.dropHeight3);
}

} // namespace

std::optional<physics::VehicleRequest> Bikes::bikeVehicleRequest(const BikeView& view) {
    Bike* b = ridden();
    if (!b || b->phase != BikePhase::Ride || !view.anims || !view.anims->bike.vehicle.physics) {
        for (auto& [uid, bike] : bikes_) bike.physicsActive = false;
        return std::nullopt;
    }
    if (!b->physicsActive) settleBike(*b, view);
    const glm::vec3 at = view.unitOffset(b->unit) + b->position;
    physics::VehicleRequest r;
    r.key = b->uid;
    r.desc = &view.anims->bike.vehicle;
    r.transform = transform::worldMatrix(at, b->yaw, b->pitch, b->roll);
    r.drive = b->controls;
    r.moveBy = b->physicsActive ? at - b->physicsPosition : glm::vec3(0.0f);
    r.addVelocity = b->kick;
    b->kick = glm::vec3(0.0f);
    return r;
}

void Bikes::pullBikeFromPhysics(const physics::Scene& physics, float dt, const BikeView& view, BikeRider rider,
                                BikeHost& host, const std::vector<Damageable*>& targets) {
    const Bike* b = riddenBike();
    if (!b || b->phase != BikePhase::Ride) return;
    if (const std::optional<physics::VehicleState> vehicle = physics.vehicleMatrix(b->uid))
        takeVehicleState(*vehicle, dt, view, rider, host, targets);
}

void Bikes::takeVehicleState(const physics::VehicleState& vehicle, float dt, const BikeView& view, BikeRider rider,
                             BikeHost& host, const std::vector<Damageable*>& targets) {
    Bike* riddenNow = ridden();
    if (!riddenNow || riddenNow->phase != BikePhase::Ride || !view.anims) return;
    Bike& b = *riddenNow;
    const BikeDescription& d = view.anims->bike;

    // Pose, speed and engine.
    const glm::mat4& m = vehicle.transform;
    const glm::vec3 p(m[3]);
    const glm::vec3 f = -glm::vec3(m[1]);
    b.yaw = std::atan2(f.y, f.x);
    b.pitch = std::asin(std::clamp(f.z, -1.0f, 1.0f));
    b.roll = std::asin(std::clamp(-m[0].z / std::max(0.001f, std::cos(b.pitch)), -1.0f, 1.0f));
    b.velocity = vehicle.velocity;
    b.speed = glm::dot(f, b.velocity);
    b.rpm = std::min(d.maxRpm, std::max(d.idleRpm, d.topSpeed > 0.0f ? std::fabs(b.speed) * d.maxRpm / d.topSpeed : 0.0f));

    // Air time and landing.
    const bool touching = vehicle.wheelContacts != 0;
    if (!touching) {
        if (!b.airborne) {
            b.airTime = 0.0f;
            b.airStartZ = p.z;
        }
        if (b.airStartZ - p.z >= d.dropHeight3 && rider.health.health > 0.0f)
            host.damagePlayer(kLandingDamageKind, d.dropDamage3, p.x, p.y);
        b.airborne = true;
    } else if (b.airborne) {
        const float h = b.airStartZ - p.z;
        b.airTime = -1.0f;
        b.landTime = 0.0f;
        if (h > d.dropHeight1 && rider.health.health > 0.0f)
            host.damagePlayer(kLandingDamageKind, landingDamage(d, h), p.x, p.y);
        b.airborne = false;
    }

    // Wheels.
    const float v = b.airborne ? 0.0f : b.speed;
    const float spin = b.stunt == BikeStunt::Burnout
                           ? std::min(1.0f, b.stuntTime / std::max(0.001f, d.burnoutSpinUpTime)) * d.burnoutSpinRate
                           : 0.0f;
    b.wheelAngle = wrapAngle(b.wheelAngle + v / d.wheelRadius * dt);
    b.rearWheelAngle = wrapAngle(b.rearWheelAngle + (v / d.wheelRadius + spin) * dt);

    // Position: the ridden bike belongs to the player's unit.
    b.position = p - view.unitOffset(b.unit);
    if (!view.units.empty() && b.unit != view.currentUnit().name) {
        b.unit = view.currentUnit().name;
        b.position = p - view.unitOffset(b.unit);
    }
    b.physicsPosition = p;
    b.physicsActive = true;

    // Running enemies over: once per reach.
    std::erase_if(bikeHits_, [&](Damageable* t) { return std::find(targets.begin(), targets.end(), t) == targets.end(); });
    const glm::vec3 hub = p + rotateByYaw(b.yaw, {0.0f, d.frontWheel.y, d.wheelRadius});
    for (Damageable* t : targets) {
        if (!t || !(t->health() > 0.0f) || t->faction() != kHostile) continue;
        const glm::vec3 q = t->position();
        const float h = t->height();
        const bool inReach = glm::length(glm::vec2(hub) - glm::vec2(q)) < t->radius() + kRamReach &&
                             hub.z > q.z - kRamBelow && q.z + h > hub.z;
        if (!inReach) {
            bikeHits_.erase(t);
            continue;
        }
        if (bikeHits_.contains(t)) continue;
        const float hs = glm::length(glm::vec2(b.velocity));
        if (hs < d.ramMinSpeed) continue;
        bikeHits_.insert(t);
        DamageEvent hit;
        hit.amount = hs * d.ramDamagePerSpeed;
        hit.point = q + glm::vec3(0.0f, 0.0f, h / 2.0f);
        hit.direction = headingVector(b.yaw);
        t->applyDamage(hit);
        b.kick -= kRamLoss * b.velocity;
        b.velocity *= kRamKeep;
        b.speed *= kRamKeep;
    }

    // The rider.
    PlayerState& s = rider.state;
    s.position = p;
    s.yaw = b.yaw;
    s.bodyPitch = b.pitch;
    s.bodyRoll = b.roll;
    s.fallStartZ = p.z;
}

} // namespace qz::game
