#include "physics/engine/RayVehicle.h"

#include "base/Angles.h"
#include "physics/Layers.h"
#include "physics/engine/Body.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

namespace qz::physics {
namespace {

constexpr float kMaxSlope = 80.0f * kPi / 180.0f;  ///< steeper ground does not carry a wheel
constexpr float kMinSlipSpeed = 0.1f;              ///< m/s; slower ground speeds divide the slip by this
constexpr float kStopCorrection = 0.2f;            ///< share of a bottomed-out suspension's depth corrected per step
constexpr float kTiltCorrection = 0.2f;            ///< share of the tilt beyond the limit corrected per step

/// Impulse needed per unit of velocity change of the body's point `r`
/// (from the centre of mass) along `direction`: 1 / (m⁻¹ + (r × d) · I⁻¹ (r × d)).
float inverseEffectiveMass(const btRigidBody& rigid, const btVector3& r, const btVector3& direction) {
    const btVector3 arm = r.cross(direction);
    return rigid.getInvMass() + arm.dot(rigid.getInvInertiaTensorWorld() * arm);
}

btVector3 groundVelocity(const btCollisionObject* ground, const btVector3& point) {
    const btRigidBody* rigid = btRigidBody::upcast(ground);
    if (!rigid || rigid->isStaticObject()) return {0, 0, 0};
    return rigid->getVelocityInLocalPoint(point - rigid->getCenterOfMassPosition());
}

/// The ground takes the opposite impulse when it can move.
void pushGround(const btCollisionObject* ground, const btVector3& impulse, const btVector3& point) {
    btRigidBody* rigid = const_cast<btRigidBody*>(btRigidBody::upcast(ground));
    if (!rigid || rigid->isStaticOrKinematicObject()) return;
    rigid->applyImpulse(-impulse, point - rigid->getCenterOfMassPosition());
    rigid->activate(true);
}

/// ω moved towards 0 by at most `step`.
float braked(float omega, float step) {
    if (omega > 0.0f) return std::max(0.0f, omega - step);
    return std::min(0.0f, omega + step);
}

} // namespace

float FrictionCurve::at(float slip) const {
    if (points.empty()) return 0.0f;
    if (!(slip > points.front()[0])) return points.front()[1];
    for (size_t k = 1; k < points.size(); ++k) {
        if (slip <= points[k][0]) {
            const auto& a = points[k - 1];
            const auto& b = points[k];
            const float span = b[0] - a[0];
            return span > 0.0f ? a[1] + (b[1] - a[1]) * (slip - a[0]) / span : b[1];
        }
    }
    return points.back()[1];
}

RayVehicle::RayVehicle(Body& body, std::vector<RayWheelSettings> wheels, float maxPitchRoll)
    : body_(body), settings_(std::move(wheels)), wheels_(settings_.size()), maxPitchRoll_(maxPitchRoll) {
    for (size_t i = 0; i < settings_.size(); ++i) wheels_[i].suspensionLength = settings_[i].maxLength;
}

void RayVehicle::setInput(float right, float brake, float handBrake) {
    right_ = right;
    brake_ = brake;
    handBrake_ = handBrake;
}

btTransform RayVehicle::frame() const {
    return body_.rigid->getCenterOfMassTransform() * body_.principal.inverse();
}

btVector3 RayVehicle::wheelPosition(size_t i) const {
    return frame() * settings_.at(i).position;
}

btVector3 RayVehicle::forcePoint(size_t i) const {
    const RayWheelSettings& s = settings_.at(i);
    return s.forcePoint ? frame() * s.forcePointPosition : wheels_.at(i).contactPoint;
}

void RayVehicle::castWheel(btCollisionWorld& world, size_t i, const btTransform& f) {
    const RayWheelSettings& s = settings_[i];
    RayWheelState& w = wheels_[i];
    const btVector3 down = f.getBasis() * btVector3(0, 0, -1);
    const btVector3 from = f * s.position;
    const float reach = s.maxLength + s.radius;
    const btVector3 to = from + down * reach;
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    hit.m_collisionFilterGroup = int(1u << kLayerVehicle);
    hit.m_collisionFilterMask = kLayerMasks[kLayerVehicle];
    world.rayTest(from, to, hit);
    w.contact = false;
    w.ground = nullptr;
    w.suspensionLength = s.maxLength;
    if (!hit.hasHit() || hit.m_collisionObject == body_.rigid.get()) return;
    btVector3 normal = hit.m_hitNormalWorld;
    if (!(normal.length2() > 0.0f)) return;
    normal.normalize();
    if (normal.dot(-down) < std::cos(kMaxSlope)) return;
    w.contact = true;
    w.ground = hit.m_collisionObject;
    w.contactPoint = hit.m_hitPointWorld;
    w.contactNormal = normal;
    w.suspensionLength = hit.m_closestHitFraction * reach - s.radius; // below 0: bottomed out
}

void RayVehicle::updateAction(btCollisionWorld* world, btScalar dt) {
    btRigidBody& rigid = *body_.rigid;
    if (!world || !(dt > 0.0f) || rigid.getInvMass() <= 0.0f) return;
    const float wheelMass = settings_.empty() ? 0.0f : 1.0f / rigid.getInvMass() / float(settings_.size());
    const btTransform f = frame();
    const btVector3 up = f.getBasis() * btVector3(0, 0, 1);
    const btVector3 com = rigid.getCenterOfMassPosition();
    const auto relative = [&](const RayWheelState& w, const btVector3& point) {
        return rigid.getVelocityInLocalPoint(point - com) - groundVelocity(w.ground, point);
    };
    bool pushed = false;

    // Every wheel's suspension from the motion at the start, so that no
    // wheel sees another's push: the wheels of one axle stay alike.
    std::vector<float> impulses(settings_.size(), 0.0f);
    for (size_t i = 0; i < settings_.size(); ++i) {
        const RayWheelSettings& s = settings_[i];
        RayWheelState& w = wheels_[i];
        castWheel(*world, i, f);
        if (!w.contact) continue;
        const btVector3 push = forcePoint(i);
        const float omega = kTwoPi * s.springFrequency;
        const float k = wheelMass * omega * omega;
        const float c = 2.0f * s.springDamping * wheelMass * omega;
        const float length = std::clamp(w.suspensionLength, 0.0f, s.maxLength);
        // The ground pushes back along its normal: on a slope or under a
        // tilted body the spring's push holds the body without shoving it.
        const btVector3& normal = w.contactNormal;
        const float extending = relative(w, push).dot(normal);
        const float massUp = 1.0f / inverseEffectiveMass(rigid, push - com, normal);
        // The damper at most stops the push point: a stiffer one on a light
        // or long body would throw it back each step and set it rocking.
        const float damping = std::min(c * dt, massUp);
        float impulse = std::max(0.0f, k * (s.maxLength - length) * dt - damping * extending);
        if (w.suspensionLength < 0.0f) {
            const float after = extending + impulse / massUp;
            if (after < 0.0f) impulse += -after * massUp;
            impulse += massUp * kStopCorrection * -w.suspensionLength / dt;
        }
        w.suspensionLength = length;
        impulses[i] = impulse;
    }
    for (size_t i = 0; i < settings_.size(); ++i) {
        if (!(impulses[i] > 0.0f)) continue;
        const btVector3 push = forcePoint(i);
        const btVector3 impulse = wheels_[i].contactNormal * impulses[i];
        rigid.applyImpulse(impulse, push - com);
        pushGround(wheels_[i].ground, impulse, push);
        pushed = true;
    }

    for (size_t i = 0; i < settings_.size(); ++i) {
        const RayWheelSettings& s = settings_[i];
        RayWheelState& w = wheels_[i];
        w.steerAngle = -right_ * s.maxSteerAngle;
        // The brakes' angular impulse this step, N·m·s.
        const float brakeImpulse = std::max(0.0f, (brake_ * s.maxBrakeTorque + handBrake_ * s.maxHandBrakeTorque) * dt);
        bool gripping = false; // the tyre (and with it the brakes) worked on the ground
        if (w.contact) {
            const float impulse = impulses[i];
            const btVector3 armContact = w.contactPoint - com;
            // Tyre friction in the contact plane.
            const btQuaternion steer(btVector3(0, 0, 1), w.steerAngle);
            const btVector3 heading = f.getBasis() * quatRotate(steer, btVector3(0, -1, 0));
            btVector3 forward = heading - w.contactNormal * heading.dot(w.contactNormal);
            if (forward.length2() > 1e-12f) {
                gripping = true;
                forward.normalize();
                const btVector3 side = forward.cross(w.contactNormal).normalized();
                const float groundFriction = w.ground ? w.ground->getFriction() : 0.0f;
                btVector3 v = relative(w, w.contactPoint);
                const float along = v.dot(forward), across = v.dot(side);
                // The largest longitudinal impulse the tyre takes with its surface at `surface`.
                const auto grip = [&](float surface) {
                    const float slip = std::fabs(surface - along) / std::max(std::fabs(along), kMinSlipSpeed);
                    return std::sqrt(std::max(0.0f, s.longitudinal.at(slip)) * groundFriction) * impulse;
                };
                const float slipAngle = std::fabs(along) + std::fabs(across) > 1e-6f
                                            ? std::atan2(std::fabs(across), std::fabs(along)) * 180.0f / kPi
                                            : 0.0f;
                const float muAcross = std::sqrt(std::max(0.0f, s.lateral.at(slipAngle)) * groundFriction);

                // Brakes that can hold the wheel still against the tyre lock
                // it: the tyre stops the contact point and the wheel stays at
                // rest. Otherwise the wheel slips against them and the tyre
                // matches its surface speed to the ground.
                const float bodyInverse = inverseEffectiveMass(rigid, armContact, forward);
                const float lockedLimit = grip(0.0f);
                const float locked = std::clamp(-along / bodyInverse, -lockedLimit, lockedLimit);
                float lambda = 0.0f;
                if (brakeImpulse > 0.0f && std::fabs(locked * s.radius - w.angularVelocity * s.inertia) <= brakeImpulse) {
                    lambda = locked;
                    w.angularVelocity = 0.0f;
                } else {
                    w.angularVelocity = braked(w.angularVelocity, brakeImpulse / s.inertia);
                    const float surface = w.angularVelocity * s.radius;
                    const float limitAlong = grip(surface);
                    const float invAlong = bodyInverse + s.radius * s.radius / s.inertia;
                    lambda = std::clamp(-(along - surface) / invAlong, -limitAlong, limitAlong);
                    w.angularVelocity -= lambda * s.radius / s.inertia;
                }
                if (lambda != 0.0f) {
                    rigid.applyImpulse(forward * lambda, armContact);
                    pushGround(w.ground, forward * lambda, w.contactPoint);
                    pushed = true;
                }
                v = relative(w, w.contactPoint);
                const float limitAcross = muAcross * impulse;
                const float lateral =
                    std::clamp(-v.dot(side) / inverseEffectiveMass(rigid, armContact, side), -limitAcross, limitAcross);
                if (lateral != 0.0f) {
                    rigid.applyImpulse(side * lateral, armContact);
                    pushGround(w.ground, side * lateral, w.contactPoint);
                    pushed = true;
                }
            }
        }
        if (!gripping) w.angularVelocity = braked(w.angularVelocity, brakeImpulse / s.inertia);
        w.angle = std::fmod(w.angle + w.angularVelocity * dt, kTwoPi);
        if (w.angle < 0.0f) w.angle += kTwoPi;
    }

    // Pitch and roll limit: no turning further away from world up.
    if (maxPitchRoll_ < kPi) {
        const float tilt = std::acos(std::clamp(up.z(), -1.0f, 1.0f));
        btVector3 axis = up.cross(btVector3(0, 0, 1));
        if (tilt > maxPitchRoll_ && axis.length2() > 1e-12f) {
            axis.normalize();
            const btVector3 w = rigid.getAngularVelocity();
            const float towards = w.dot(axis);
            const float wanted = kTiltCorrection * (tilt - maxPitchRoll_) / dt;
            if (towards < wanted) {
                rigid.setAngularVelocity(w + axis * (wanted - towards));
                pushed = true;
            }
        }
    }
    if (pushed) rigid.activate(true);
}

} // namespace qz::physics
