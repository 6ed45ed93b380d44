// Joint-driven bodies ("f"): dynamic bodies that only translate, held to the
// world by a six-degree-of-freedom constraint whose limits and motors follow
// the objects code's target every step.
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/scene/ModelShape.h"
#include "physics/scene/SceneImpl.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qz::physics {
namespace {

constexpr uint64_t kConsumed = ~uint64_t(0);
constexpr float kForceScale = 30.0f * 60.0f;
constexpr float kDefaultMass = 666.0f;
constexpr float kPartSphere = 0.05f;
constexpr float kFriction = 0.2f;

bool sameDescription(const DrivenBody& body, const DrivenBodyTarget& target) {
    return body.model == target.model && body.transform == target.placement && body.requestedMass == target.mass;
}

} // namespace

void Scene::Impl::buildDrivenBody(DrivenBody& d, DrivenBodyTarget& r) {
    glm::vec3 c(0.0f);
    float modelMass = 0.0f;
    if (r.model) {
        const MassProperties m = r.model->massProperties();
        c = m.centreOfMass;
        modelMass = m.mass;
    }
    d.mass = r.mass > 0.0f ? r.mass : modelMass > 0.0f ? modelMass : kDefaultMass;
    d.origin = glm::vec3(r.placement * glm::vec4(c, 1.0f));

    BodySettings s;
    s.shape = r.model ? makeModelShape(*r.model, c) : makeSphere(kPartSphere);
    s.position = toBullet(d.origin) * kMetresPerUnit;
    s.rotation = toBullet(rotationOf(r.placement));
    s.layer = kLayerDriven;
    s.translationOnly = true;
    s.quality = MotionQuality::LinearCast;
    s.allowSleeping = true;
    s.friction = kFriction;
    s.linearDamping = 0.0f;
    s.angularDamping = 0.0f;
    s.massMode = MassMode::Provided;
    s.mass = d.mass;
    s.inertia = btMatrix3x3::getIdentity();
    d.body = createBody(s, stableName('f', d.key), true);

    if (Body* body = bodies_.find(d.body)) {
        const btTransform frame(btQuaternion::getIdentity(), toBullet(d.origin) * kMetresPerUnit);
        const btTransform inBody = body->rigid->getCenterOfMassTransform().inverse() * frame;
        d.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*bullet_.fixed, *body->rigid, frame, inBody);
        for (int axis = 0; axis < 6; ++axis) d.constraint->setLimit(axis, 1.0f, -1.0f); // all free
        bullet_.world->addConstraint(d.constraint.get());
    }
    placeDrivenBody(d, r);
    driveDrivenBody(d, r);
}

void Scene::Impl::placeDrivenBody(DrivenBody& d, const DrivenBodyTarget& r) {
    bodies_.setCentreOfMassPosition(d.body, toBullet(d.origin + r.offset) * kMetresPerUnit, true);
    bodies_.setLinearVelocity(d.body, toBullet(r.velocity) * (30.0f * kMetresPerUnit));
    d.lastPosition = r.offset;
    d.lastVelocity = r.velocity;
    d.restoredAt.reset();
}

void Scene::Impl::destroyDrivenBody(DrivenBody& d) {
    if (d.constraint) removeConstraint(d.constraint.get());
    if (d.body.valid()) destroyBody(d.body);
}

void Scene::syncJoints3Bodies(const std::vector<std::pair<uint64_t, DrivenBodyTarget*>>& targets) {
    Impl& impl = *impl_;
    std::vector<DrivenBody> next;
    next.reserve(targets.size());
    for (const auto& entry : targets) {
        const uint64_t key = entry.first;
        DrivenBodyTarget* r = entry.second;
        if (!r) continue;
        auto old = std::find_if(impl.joints3Bodies_.begin(), impl.joints3Bodies_.end(),
                                [&](const DrivenBody& d) { return d.key == key; });
        DrivenBody record;
        if (old != impl.joints3Bodies_.end() && sameDescription(*old, *r)) {
            record = std::move(*old);
            old->key = kConsumed;
            if (r->offset != record.lastPosition || r->velocity != record.lastVelocity) impl.placeDrivenBody(record, *r);
        } else {
            if (old != impl.joints3Bodies_.end()) {
                impl.destroyDrivenBody(*old);
                old->key = kConsumed;
            }
            record.key = key;
            record.model = r->model;
            record.transform = r->placement;
            record.requestedMass = r->mass;
            impl.buildDrivenBody(record, *r);
        }
        record.target = r;
        next.push_back(std::move(record));
    }
    for (DrivenBody& old : impl.joints3Bodies_)
        if (old.key != kConsumed) impl.destroyDrivenBody(old);
    impl.joints3Bodies_ = std::move(next);
}

void Scene::Impl::driveDrivenBody(DrivenBody& d, DrivenBodyTarget& t) {
    btGeneric6DofSpring2Constraint* c = d.constraint.get();
    const bool steering = t.steering || t.steerVelocity.x != 0.0f || t.steerVelocity.y != 0.0f;
    const float friction = t.extra > 0.0f ? t.extra * kForceScale * kMetresPerUnit : 0.0f;
    bool moving = false;
    for (int i = 0; i < 3; ++i) {
        const bool released = steering && i < 2;
        const float forceLimit = t.motorForce[i] > 0.0f ? t.motorForce[i] * kForceScale * kMetresPerUnit : FLT_MAX;
        float target = 0.0f;
        if (c) {
            if (t.motorOn[size_t(i)] && !released) {
                // A velocity motor; friction plays no part while it runs.
                // Bullet's linear motors drive the world (the first body)
                // relative to the body, hence the sign.
                target = t.motorSpeed[i] * 30.0f * kMetresPerUnit;
                if (!std::isfinite(target)) target = 0.0f;
                c->enableMotor(i, true);
                c->setTargetVelocity(i, -target);
                c->setMaxMotorForce(i, forceLimit);
            } else if (friction > 0.0f && !released) {
                // Friction: a motor to rest whose force is the friction.
                c->enableMotor(i, true);
                c->setTargetVelocity(i, 0.0f);
                c->setMaxMotorForce(i, friction);
            } else {
                c->enableMotor(i, false);
                c->setTargetVelocity(i, 0.0f);
            }
            if (t.limited[size_t(i)]) {
                const float a = t.lower[i] * kMetresPerUnit, b = t.upper[i] * kMetresPerUnit;
                c->setLimit(i, std::min(a, b), std::max(a, b));
            } else {
                c->setLimit(i, 1.0f, -1.0f);
            }
        }
        if (target != 0.0f) moving = true;
    }
    bool steered = false;
    if (steering) {
        const btVector3 v = bodies_.linearVelocity(d.body) * (kUnitsPerMetre / 30.0f);
        glm::vec2 e((t.steerVelocity.x - v.x()) * t.steerGain, (t.steerVelocity.y - v.y()) * t.steerGain);
        const float length = glm::length(e);
        if (t.maxSteer > 0.0f && length > t.maxSteer / d.mass) e *= (t.maxSteer / d.mass) / length;
        if (glm::length(e) > 0.0f) {
            bodies_.setLinearVelocity(d.body, btVector3(v.x() + e.x, v.y() + e.y, v.z()) * (30.0f * kMetresPerUnit));
            steered = true;
        }
    }
    bodies_.setFriction(d.body, steering ? 0.0f : kFriction);
    if ((moving || steered) && !bodies_.isActive(d.body)) bodies_.activate(d.body);
}

void Scene::Impl::driveDrivenBodies() {
    for (DrivenBody& d : joints3Bodies_)
        if (d.target) driveDrivenBody(d, *d.target);
}

void Scene::Impl::readBackDrivenBodies() {
    for (DrivenBody& d : joints3Bodies_) {
        DrivenBodyTarget* t = d.target;
        if (!t) continue;
        const btVector3 at = bodies_.centreOfMass(d.body);
        if (d.restoredAt && at == *d.restoredAt) {
            t->offset = d.lastPosition;
        } else {
            t->offset = toGlm(at) * kUnitsPerMetre - d.origin;
            d.restoredAt.reset();
        }
        t->velocity = toGlm(bodies_.linearVelocity(d.body)) * (kUnitsPerMetre / 30.0f);
        t->steering = false;
        t->steerGain = 1.0f;
        t->steerVelocity = glm::vec2(0.0f);
        t->steerExtra = 0.0f;
        t->maxSteer = 0.0f;
        d.lastPosition = t->offset;
        d.lastVelocity = t->velocity;
        d.target = nullptr;
    }
}

} // namespace qz::physics
