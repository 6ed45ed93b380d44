// Motorcycles ("v"): one dynamic body each with a ray vehicle for its
// wheels; the scene keeps, builds and destroys them by key and drives them
// before every update.
#include "base/Angles.h"
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/scene/ModelShape.h"
#include "physics/scene/SceneImpl.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qz::physics {
namespace {

constexpr int32_t kConsumed = INT32_MIN;
constexpr float kDefaultMass = 666.0f;
constexpr float kDefaultInertia = 106560.0f;
const glm::vec3 kDefaultCentre(0.0f, 0.0f, 20.0f);

btMatrix3x3 toBulletMatrix(const glm::mat3& m) {
    return btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

bool nonZero(const glm::vec3& v) {
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

/// The default tyre curves, or the given friction's: peak at 6 % slip (3°),
/// falling to 0.833 of it at 20 % (20°).
void frictionCurves(float f, RayWheelSettings& w) {
    if (f > 0.0f) {
        w.longitudinal.points = {{0.0f, 0.0f}, {0.06f, f}, {0.2f, 0.833f * f}};
        w.lateral.points = {{0.0f, 0.0f}, {3.0f, f}, {20.0f, 0.833f * f}};
    } else {
        w.longitudinal.points = {{0.0f, 0.0f}, {0.06f, 1.2f}, {0.2f, 1.0f}};
        w.lateral.points = {{0.0f, 0.0f}, {3.0f, 1.2f}, {20.0f, 1.0f}};
    }
}

RayWheelSettings wheelSettings(const VehicleWheelDesc& w, const glm::vec3& centre) {
    RayWheelSettings s;
    s.position = toBullet(w.position - centre) * kMetresPerUnit;
    s.maxLength = std::max(0.001f, w.suspensionLength * kMetresPerUnit);
    s.radius = std::max(0.01f, w.radius * kMetresPerUnit);
    s.width = std::max(0.01f, w.width * kMetresPerUnit);
    if (w.mass > 0.0f) s.inertia = w.mass * 0.5f * s.radius * s.radius;
    s.springFrequency = w.springFrequency;
    s.springDamping = w.springDamping;
    s.maxSteerAngle = w.maxSteerAngle;
    s.maxBrakeTorque = w.maxBrakeTorque;
    s.maxHandBrakeTorque = w.maxHandBrakeTorque;
    s.forcePoint = w.forcePointFraction > 0.0f;
    s.forcePointPosition = s.position + btVector3(0, 0, -1) * ((1.0f - w.forcePointFraction) * s.maxLength);
    frictionCurves(w.friction, s);
    return s;
}

} // namespace

bool Scene::Impl::buildVehicle(Vehicle& v, const VehicleRequest& r) {
    MassProperties m = r.desc->physics->massProperties();
    if (!(m.mass > 0.0f)) {
        m.mass = kDefaultMass;
        m.centreOfMass = kDefaultCentre;
        m.inertia = glm::mat3(kDefaultInertia);
    }
    BodySettings s;
    s.shape = makeModelShape(*r.desc->physics, m.centreOfMass);
    s.position = toBullet(glm::vec3(r.transform * glm::vec4(m.centreOfMass, 1.0f))) * kMetresPerUnit;
    s.rotation = toBullet(rotationOf(r.transform));
    s.layer = kLayerVehicle;
    s.allowSleeping = false;
    s.linearDamping = 0.0f;
    s.angularDamping = 0.0f;
    s.massMode = MassMode::Provided;
    s.mass = m.mass;
    s.inertia = toBulletMatrix(m.inertia / kUnitsPerMetreSquared);
    v.key = r.key;
    v.desc = r.desc;
    v.body = createBody(s, stableName('v', r.key), true);
    Body* body = bodies_.find(v.body);
    if (!body) return false;
    bodies_.setQuality(v.body, MotionQuality::LinearCast);
    v.centreOfMass = m.centreOfMass;
    std::vector<RayWheelSettings> wheels;
    for (const VehicleWheelDesc& w : r.desc->wheels) wheels.push_back(wheelSettings(w, m.centreOfMass));
    const float limit = r.desc->maxPitchRollAngle > 0.0f ? r.desc->maxPitchRollAngle : kPi;
    v.constraint = std::make_unique<RayVehicle>(*body, std::move(wheels), limit);
    bullet_.world->addAction(v.constraint.get());
    return true;
}

void Scene::Impl::destroyVehicle(Vehicle& v) {
    if (v.constraint) bullet_.world->removeAction(v.constraint.get());
    v.constraint.reset();
    if (v.body.valid()) destroyBody(v.body);
}

void Scene::syncVehicles(std::span<const VehicleRequest> requests) {
    Impl& impl = *impl_;
    std::vector<Vehicle> next;
    for (const VehicleRequest& r : requests) {
        auto old = std::find_if(impl.vehicles_.begin(), impl.vehicles_.end(),
                                [&](const Vehicle& v) { return v.key == r.key; });
        Vehicle* entry = nullptr;
        if (old != impl.vehicles_.end() && old->desc == r.desc) {
            next.push_back(std::move(*old));
            old->key = kConsumed;
            entry = &next.back();
        } else {
            // A changed vehicle's old body goes only after the new one exists.
            if (!r.desc || !r.desc->physics) continue;
            Vehicle built;
            if (!impl.buildVehicle(built, r)) {
                impl.destroyVehicle(built);
                continue;
            }
            next.push_back(std::move(built));
            entry = &next.back();
        }
        entry->drive = r.drive;
        entry->moveBy += r.moveBy;
        entry->addVelocity += r.addVelocity;
    }
    for (Vehicle& old : impl.vehicles_)
        if (old.key != kConsumed) impl.destroyVehicle(old);
    impl.vehicles_ = std::move(next);
}

void Scene::Impl::driveVehicles() {
    for (Vehicle& v : vehicles_) {
        Body* body = bodies_.find(v.body);
        if (!body || !v.constraint) continue;
        const VehicleDesc& g = *v.desc;
        const VehicleDrive& d = v.drive;
        RayVehicle& vehicle = *v.constraint;
        if (nonZero(v.moveBy)) {
            const BodyPose pose = bodies_.pose(v.body);
            bodies_.setPose(v.body, {pose.position + toBullet(v.moveBy) * kMetresPerUnit, pose.rotation},
                            bodies_.isDynamic(v.body));
        }
        if (nonZero(v.addVelocity)) bodies_.addLinearVelocity(v.body, toBullet(v.addVelocity) * kMetresPerUnit);
        vehicle.setInput(d.steer, d.brake, d.handBrake);

        const btQuaternion rotation = bodies_.pose(v.body).rotation;
        const btVector3 forward = quatRotate(rotation, btVector3(0, -1, 0));
        const btVector3 up = quatRotate(rotation, btVector3(0, 0, 1));
        if (d.throttle > 0.0f && !g.torqueCurve.empty()) {
            const float speed = std::fabs(bodies_.linearVelocity(v.body).dot(forward));
            const float gear = d.reverse ? g.reverseGearRatio : g.gearRatio;
            float turning = 0.0f;
            for (const VehicleWheelDesc& w : g.wheels)
                turning += w.driveShare * speed / std::max(0.01f, w.radius * kMetresPerUnit);
            const float rpm = turning * gear * 60.0f / (2.0f * kPi);
            if (rpm <= g.maxRpm) {
                float multiplier = d.torqueScale * d.throttle * gear;
                float torque = 0.0f;
                if (d.reverse) {
                    multiplier = -multiplier;
                    torque = g.reverseTorque;
                } else {
                    float r = d.rpmOverride > 0.0f ? d.rpmOverride : rpm;
                    r = std::max(r, g.minRpm);
                    const size_t n = g.torqueCurve.size();
                    // A curve without a top speed is read at its start.
                    float x = g.maxRpm > 0.0f ? std::min(r, g.maxRpm) / g.maxRpm * float(n - 1) : 0.0f;
                    if (!(x >= 0.0f)) x = 0.0f;
                    const size_t k = std::min(size_t(x), n - 1);
                    const float a = g.torqueCurve[k], b = g.torqueCurve[std::min(k + 1, n - 1)];
                    torque = (a + (b - a) * (x - float(k))) * g.maxTorque;
                }
                const auto& states = vehicle.wheels();
                for (size_t i = 0; i < g.wheels.size() && i < states.size(); ++i) {
                    const VehicleWheelDesc& w = g.wheels[i];
                    if (!(w.driveShare > 0.0f) || !states[i].contact) continue;
                    const btVector3 force =
                        forward * (w.driveShare * torque * multiplier / std::max(0.01f, w.radius * kMetresPerUnit));
                    const btVector3 at = vehicle.wheelSettings()[i].forcePoint ? vehicle.forcePoint(i) : vehicle.wheelPosition(i);
                    bodies_.addForce(v.body, force, at);
                }
            }
        }
        // Lean stabiliser: the roll rate about the forward axis is set.
        const btVector3 lateral = forward.cross(btVector3(0, 0, 1));
        if (lateral.length2() > 0.0001f) {
            const float lean = std::asin(std::clamp(up.dot(lateral / lateral.length()), -1.0f, 1.0f));
            const btVector3 w = bodies_.angularVelocity(v.body);
            bodies_.setAngularVelocity(v.body, w + (-g.leanGain * (lean + d.leanTarget) - forward.dot(w)) * forward);
        }
        if (d.yawTorque != 0.0f) bodies_.addTorque(v.body, up * d.yawTorque);
        if (d.sideForce != 0.0f)
            bodies_.addForce(v.body, quatRotate(rotation, btVector3(d.sideForce, 0, 0)), bodies_.centreOfMass(v.body));
        const auto& states = vehicle.wheels();
        if (d.forceWheel >= 0 && size_t(d.forceWheel) < states.size()) {
            const size_t i = size_t(d.forceWheel);
            const btVector3 at = states[i].contact ? states[i].contactPoint : vehicle.wheelPosition(i);
            bodies_.addForce(v.body, quatRotate(rotation, toBullet(d.wheelForce)), at);
        }
        btVector3 w = bodies_.angularVelocity(v.body);
        if (d.maxYawRate > 0.0f && std::fabs(w.z()) > d.maxYawRate) {
            w.setZ(std::copysign(d.maxYawRate, w.z()));
            bodies_.setAngularVelocity(v.body, w);
        }
        if (d.pinWheel >= 0 && size_t(d.pinWheel) < states.size() && states[size_t(d.pinWheel)].contact) {
            const btVector3 c = states[size_t(d.pinWheel)].contactPoint - bodies_.centreOfMass(v.body);
            const btVector3 lin = bodies_.linearVelocity(v.body);
            const btVector3 p = lin + bodies_.angularVelocity(v.body).cross(c);
            bodies_.setLinearVelocity(v.body, lin - btVector3(p.x(), p.y(), 0));
        }
        v.moveBy = glm::vec3(0.0f);
        v.addVelocity = glm::vec3(0.0f);
    }
}

std::optional<VehicleState> Scene::vehicleMatrix(int key) const {
    const Impl& impl = *impl_;
    for (const Vehicle& v : impl.vehicles_) {
        if (v.key != key) continue;
        VehicleState state;
        const BodyPose pose = impl.bodies_.pose(v.body);
        state.transform = glm::translate(glm::mat4(1.0f), toGlm(pose.position) * kUnitsPerMetre) *
                          glm::mat4_cast(toGlm(pose.rotation)) * glm::translate(glm::mat4(1.0f), -v.centreOfMass);
        state.velocity = toGlm(impl.bodies_.linearVelocity(v.body)) * kUnitsPerMetre;
        if (v.constraint) {
            const auto& wheels = v.constraint->wheels();
            for (size_t i = 0; i < wheels.size() && i < 32; ++i)
                if (wheels[i].contact) state.wheelContacts |= 1u << i;
            if (!wheels.empty()) state.wheelAngle = wheels.back().angle;
            state.engineRpm = v.constraint->engineRpm();
        }
        return state;
    }
    return std::nullopt;
}

} // namespace qz::physics
