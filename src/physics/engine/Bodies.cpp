#include "physics/engine/Bodies.h"

#include "physics/Layers.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

namespace qz::physics {
namespace {

/// Sleep thresholds of bodies that may sleep: below both for Bullet's
/// deactivation time, an island falls asleep.
constexpr float kSleepLinear = 0.1f;  ///< m/s
constexpr float kSleepAngular = 0.2f; ///< rad/s
/// Continuous collision starts above this fraction of a body's inner radius
/// per step and sweeps a sphere of the second fraction.
constexpr float kCcdThreshold = 0.75f;
constexpr float kCcdSphere = 0.5f;

btVector3 clamped(const btVector3& v, float limit) {
    const float length2 = v.length2();
    if (length2 > limit * limit) return v * (limit / std::sqrt(length2));
    return v;
}

bool isIdentity(const btTransform& t) {
    return t.getOrigin() == btVector3(0, 0, 0) && t.getBasis() == btMatrix3x3::getIdentity();
}

/// The shape as the principal frame sees it: the Bullet shape itself when the
/// frames agree, else a compound of its children (or of itself) moved by the
/// inverse of the principal frame.
std::unique_ptr<btCompoundShape> frameShapeFor(const Shape& shape, const btTransform& principal) {
    if (isIdentity(principal)) return nullptr;
    const btTransform inverse = principal.inverse();
    auto compound = std::make_unique<btCompoundShape>(false);
    if (shape.children().empty()) {
        compound->addChildShape(inverse, shape.bullet());
    } else {
        for (const Shape::Child& child : shape.children())
            compound->addChildShape(inverse * child.transform, child.shape->bullet());
    }
    return compound;
}

} // namespace

Body::Body() = default;
Body::~Body() = default;

bool nearZero(const btVector3& v) {
    return v.length2() <= 1e-12f;
}

Bodies::Bodies(btDiscreteDynamicsWorld& world) : world_(world) {}

Bodies::~Bodies() {
    for (auto& slot : slots_)
        if (slot) removeFromWorld(*slot);
}

bool Bodies::create(const BodySettings& s, BodyId id, bool activate) {
    if (!id.valid() || id.index() >= kMaxBodies || slots_[id.index()] || !s.shape) return false;
    auto body = std::make_unique<Body>();
    body->id = id;
    body->shape = s.shape;
    body->motion = s.motion;
    body->quality = s.quality;
    body->layer = s.layer;
    body->allowSleeping = s.allowSleeping;
    body->translationOnly = s.translationOnly;
    body->linearDamping = s.linearDamping;
    body->angularDamping = s.angularDamping;
    body->maxLinearVelocity = s.maxLinearVelocity;
    body->maxAngularVelocity = s.maxAngularVelocity;
    body->gravityFactor = s.gravityFactor;
    body->userData = s.userData;

    float mass = s.shape->mass();
    btMatrix3x3 inertia = s.shape->inertia();
    if (s.massMode == MassMode::Provided) {
        mass = s.mass;
        inertia = s.inertia;
    } else if (s.massMode == MassMode::CalculateInertia) {
        inertia = s.shape->mass() > 0.0f ? inertia.scaled(btVector3(1, 1, 1) * (s.mass / s.shape->mass())) : inertia;
        mass = s.mass;
    }
    const bool dynamic = s.motion == MotionType::Dynamic;
    if (dynamic && !(mass > 0.0f)) mass = 1.0f;
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    btVector3 moments(0, 0, 0);
    if (dynamic) {
        btMatrix3x3 diagonal = inertia;
        diagonal.diagonalize(axes, 1e-5f, 20);
        moments = btVector3(diagonal[0][0], diagonal[1][1], diagonal[2][2]);
    }
    body->principal = btTransform(axes, s.shape->centreOfMass());
    body->invMass = dynamic ? 1.0f / mass : 0.0f;
    body->frameShape = frameShapeFor(*s.shape, body->principal);

    btCollisionShape* collision = body->frameShape ? body->frameShape.get() : s.shape->bullet();
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? mass : 0.0f, nullptr, collision, moments);
    info.m_friction = s.friction;
    info.m_rollingFriction = s.rollingFriction;
    info.m_restitution = s.restitution;
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_startWorldTransform = btTransform(s.rotation, s.position) * body->principal;
    body->rigid = std::make_unique<btRigidBody>(info);
    btRigidBody& rigid = *body->rigid;
    rigid.setFlags(BT_DISABLE_WORLD_GRAVITY);
    if (s.motion == MotionType::Kinematic)
        rigid.setCollisionFlags((rigid.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
    if (s.shape->kind() == Shape::Kind::Mesh)
        rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (dynamic) rigid.setGravity(world_.getGravity() * s.gravityFactor);
    if (s.translationOnly) rigid.setAngularFactor(0.0f);
    if (s.allowSleeping)
        rigid.setSleepingThresholds(kSleepLinear, kSleepAngular);
    else
        rigid.setSleepingThresholds(0.0f, 0.0f);
    rigid.setUserPointer(body.get());
    rigid.setUserIndex(s.layer);
    if (s.motion != MotionType::Static) {
        rigid.setLinearVelocity(clamped(s.linearVelocity, s.maxLinearVelocity));
        rigid.setAngularVelocity(s.translationOnly ? btVector3(0, 0, 0) : clamped(s.angularVelocity, s.maxAngularVelocity));
    }
    applyQuality(*body);
    addToWorld(*body);
    if (s.motion != MotionType::Static) {
        if (activate)
            rigid.activate(true);
        else
            rigid.forceActivationState(ISLAND_SLEEPING);
    }
    ++layerCounts_[s.layer & 7];
    slots_[id.index()] = std::move(body);
    return true;
}

void Bodies::destroy(BodyId id) {
    Body* body = find(id);
    if (!body) return;
    for (BodyId other : body->ignored) {
        if (Body* o = find(other)) {
            o->rigid->setIgnoreCollisionCheck(body->rigid.get(), false);
            o->ignored.erase(std::remove(o->ignored.begin(), o->ignored.end(), id), o->ignored.end());
        }
    }
    removeFromWorld(*body);
    --layerCounts_[body->layer & 7];
    slots_[id.index()].reset();
}

Body* Bodies::find(BodyId id) {
    if (!id.valid() || id.index() >= kMaxBodies) return nullptr;
    Body* body = slots_[id.index()].get();
    return body && body->id == id ? body : nullptr;
}

const Body* Bodies::find(BodyId id) const {
    return const_cast<Bodies*>(this)->find(id);
}

void Bodies::forEach(const std::function<void(Body&)>& visit) {
    for (auto& slot : slots_)
        if (slot) visit(*slot);
}

void Bodies::addToWorld(Body& body) {
    world_.addRigidBody(body.rigid.get(), 1 << body.layer, kLayerMasks[body.layer % kLayerCount]);
}

void Bodies::removeFromWorld(Body& body) {
    world_.removeRigidBody(body.rigid.get());
}

void Bodies::removeAllFromWorld() {
    for (auto& slot : slots_)
        if (slot) removeFromWorld(*slot);
}

void Bodies::addAllToWorld() {
    for (auto& slot : slots_)
        if (slot) addToWorld(*slot);
}

void Bodies::applyQuality(Body& body) {
    if (body.quality != MotionQuality::LinearCast) {
        body.rigid->setCcdMotionThreshold(0.0f);
        body.rigid->setCcdSweptSphereRadius(0.0f);
        return;
    }
    btVector3 min, max;
    body.shape->localBounds(min, max);
    const btVector3 extent = max - min;
    const float inner = 0.5f * std::min({extent.x(), extent.y(), extent.z()});
    body.rigid->setCcdMotionThreshold(kCcdThreshold * inner);
    body.rigid->setCcdSweptSphereRadius(kCcdSphere * inner);
}

BodyPose Bodies::pose(BodyId id) const {
    const Body* body = find(id);
    if (!body) return {};
    const btTransform frame = body->rigid->getCenterOfMassTransform() * body->principal.inverse();
    return {frame.getOrigin(), frame.getRotation()};
}

btVector3 Bodies::centreOfMass(BodyId id) const {
    const Body* body = find(id);
    return body ? body->rigid->getCenterOfMassPosition() : btVector3(0, 0, 0);
}

btVector3 Bodies::linearVelocity(BodyId id) const {
    const Body* body = find(id);
    return body ? body->rigid->getLinearVelocity() : btVector3(0, 0, 0);
}

btVector3 Bodies::angularVelocity(BodyId id) const {
    const Body* body = find(id);
    return body ? body->rigid->getAngularVelocity() : btVector3(0, 0, 0);
}

bool Bodies::isActive(BodyId id) const {
    const Body* body = find(id);
    return body && body->motion != MotionType::Static && body->rigid->isActive();
}

bool Bodies::isDynamic(BodyId id) const {
    const Body* body = find(id);
    return body && body->motion == MotionType::Dynamic;
}

void Bodies::setPose(BodyId id, const BodyPose& pose, bool activate) {
    Body* body = find(id);
    if (!body) return;
    body->rigid->setCenterOfMassTransform(btTransform(pose.rotation, pose.position) * body->principal);
    world_.updateSingleAabb(body->rigid.get());
    if (activate && body->motion != MotionType::Static) body->rigid->activate(true);
}

void Bodies::setCentreOfMassPosition(BodyId id, const btVector3& position, bool activate) {
    Body* body = find(id);
    if (!body) return;
    btTransform t = body->rigid->getCenterOfMassTransform();
    t.setOrigin(position);
    body->rigid->setCenterOfMassTransform(t);
    world_.updateSingleAabb(body->rigid.get());
    if (activate && body->motion != MotionType::Static) body->rigid->activate(true);
}

void Bodies::setPoseAndVelocity(BodyId id, const BodyPose& pose, const btVector3& linear, const btVector3& angular) {
    Body* body = find(id);
    if (!body) return;
    setPose(id, pose, false);
    if (body->motion == MotionType::Static) return;
    body->rigid->setLinearVelocity(clamped(linear, body->maxLinearVelocity));
    body->rigid->setAngularVelocity(body->translationOnly ? btVector3(0, 0, 0) : clamped(angular, body->maxAngularVelocity));
    if (!nearZero(linear) || !nearZero(angular)) body->rigid->activate(true);
}

void Bodies::setLinearVelocity(BodyId id, const btVector3& v) {
    Body* body = find(id);
    if (!body || body->motion == MotionType::Static) return;
    body->rigid->setLinearVelocity(clamped(v, body->maxLinearVelocity));
    if (!nearZero(v)) body->rigid->activate(true);
}

void Bodies::setAngularVelocity(BodyId id, const btVector3& w) {
    Body* body = find(id);
    if (!body || body->motion == MotionType::Static) return;
    body->rigid->setAngularVelocity(body->translationOnly ? btVector3(0, 0, 0) : clamped(w, body->maxAngularVelocity));
    if (!nearZero(w)) body->rigid->activate(true);
}

void Bodies::setVelocities(BodyId id, const btVector3& linear, const btVector3& angular) {
    Body* body = find(id);
    if (!body || body->motion == MotionType::Static) return;
    body->rigid->setLinearVelocity(clamped(linear, body->maxLinearVelocity));
    body->rigid->setAngularVelocity(body->translationOnly ? btVector3(0, 0, 0) : clamped(angular, body->maxAngularVelocity));
    if (!nearZero(linear) || !nearZero(angular)) body->rigid->activate(true);
}

void Bodies::addLinearVelocity(BodyId id, const btVector3& dv) {
    Body* body = find(id);
    if (!body || body->motion == MotionType::Static) return;
    const btVector3 v = clamped(body->rigid->getLinearVelocity() + dv, body->maxLinearVelocity);
    body->rigid->setLinearVelocity(v);
    if (!nearZero(v)) body->rigid->activate(true);
}

void Bodies::addImpulse(BodyId id, const btVector3& impulse) {
    Body* body = find(id);
    if (!body || body->motion != MotionType::Dynamic) return;
    body->rigid->applyCentralImpulse(impulse);
    body->rigid->activate(true);
}

void Bodies::addImpulse(BodyId id, const btVector3& impulse, const btVector3& point) {
    Body* body = find(id);
    if (!body || body->motion != MotionType::Dynamic) return;
    body->rigid->applyImpulse(impulse, point - body->rigid->getCenterOfMassPosition());
    body->rigid->activate(true);
}

void Bodies::addForce(BodyId id, const btVector3& force, const btVector3& point) {
    Body* body = find(id);
    if (!body || body->motion != MotionType::Dynamic) return;
    body->rigid->applyForce(force, point - body->rigid->getCenterOfMassPosition());
    body->rigid->activate(true);
}

void Bodies::addTorque(BodyId id, const btVector3& torque) {
    Body* body = find(id);
    if (!body || body->motion != MotionType::Dynamic) return;
    body->rigid->applyTorque(torque);
    body->rigid->activate(true);
}

void Bodies::moveKinematic(BodyId id, const BodyPose& target, float dt) {
    Body* body = find(id);
    if (!body || body->motion != MotionType::Kinematic) return;
    const btTransform goal = btTransform(target.rotation, target.position) * body->principal;
    const btTransform& now = body->rigid->getCenterOfMassTransform();
    const btVector3 linear = (goal.getOrigin() - now.getOrigin()) / dt;
    btQuaternion turn = goal.getRotation() * now.getRotation().inverse();
    if (turn.w() < 0.0f) turn = -turn;
    const btVector3 axis(turn.x(), turn.y(), turn.z());
    const float sine = axis.length();
    btVector3 angular(0, 0, 0);
    if (sine > 0.0f) angular = axis / sine * (2.0f * std::atan2(sine, turn.w()) / dt);
    setVelocities(id, linear, angular);
}

void Bodies::activate(BodyId id) {
    Body* body = find(id);
    if (body && body->motion != MotionType::Static) body->rigid->activate(true);
}

void Bodies::makeStatic(BodyId id) {
    Body* body = find(id);
    if (!body || body->motion == MotionType::Static) return;
    removeFromWorld(*body);
    btRigidBody& rigid = *body->rigid;
    rigid.setLinearVelocity(btVector3(0, 0, 0));
    rigid.setAngularVelocity(btVector3(0, 0, 0));
    rigid.clearForces();
    rigid.setMassProps(0.0f, btVector3(0, 0, 0));
    rigid.setCollisionFlags((rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT) |
                            btCollisionObject::CF_STATIC_OBJECT);
    rigid.updateInertiaTensor();
    body->motion = MotionType::Static;
    body->invMass = 0.0f;
    addToWorld(*body);
}

void Bodies::setShape(BodyId id, ShapeRef shape, bool activate) {
    Body* body = find(id);
    if (!body || !shape) return;
    const BodyPose frame = pose(id);
    removeFromWorld(*body);
    body->shape = std::move(shape);
    body->principal.setOrigin(body->shape->centreOfMass());
    body->frameShape = frameShapeFor(*body->shape, body->principal);
    body->rigid->setCollisionShape(body->frameShape ? body->frameShape.get() : body->shape->bullet());
    body->rigid->setCenterOfMassTransform(btTransform(frame.rotation, frame.position) * body->principal);
    applyQuality(*body);
    addToWorld(*body);
    if (activate && body->motion != MotionType::Static) body->rigid->activate(true);
}

void Bodies::setLayer(BodyId id, uint8_t layer) {
    Body* body = find(id);
    if (!body || body->layer == layer) return;
    removeFromWorld(*body);
    --layerCounts_[body->layer & 7];
    body->layer = layer;
    body->rigid->setUserIndex(layer);
    ++layerCounts_[layer & 7];
    addToWorld(*body);
}

void Bodies::setQuality(BodyId id, MotionQuality quality) {
    Body* body = find(id);
    if (!body) return;
    body->quality = quality;
    applyQuality(*body);
}

void Bodies::setFriction(BodyId id, float friction) {
    Body* body = find(id);
    if (!body || body->rigid->getFriction() == friction) return;
    body->rigid->setFriction(friction);
    // Contact points that persist from step to step keep the friction they
    // were made with; the body's current ones take the new value.
    btDispatcher* dispatcher = world_.getDispatcher();
    if (!dispatcher) return;
    const btCollisionObject* self = body->rigid.get();
    for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        if (manifold->getBody0() != self && manifold->getBody1() != self) continue;
        const btScalar combined = gCalculateCombinedFrictionCallback
                                      ? gCalculateCombinedFrictionCallback(manifold->getBody0(), manifold->getBody1())
                                      : manifold->getBody0()->getFriction() * manifold->getBody1()->getFriction();
        for (int c = 0; c < manifold->getNumContacts(); ++c) manifold->getContactPoint(c).m_combinedFriction = combined;
    }
}

void Bodies::setGravityFactor(BodyId id, float factor) {
    Body* body = find(id);
    if (!body) return;
    body->gravityFactor = factor;
    if (body->motion == MotionType::Dynamic) body->rigid->setGravity(world_.getGravity() * factor);
}

void Bodies::setUserData(BodyId id, uint64_t data) {
    if (Body* body = find(id)) body->userData = data;
}

void Bodies::ignorePair(BodyId a, BodyId b) {
    Body* first = find(a);
    Body* second = find(b);
    if (!first || !second || first == second) return;
    first->rigid->setIgnoreCollisionCheck(second->rigid.get(), true);
    second->rigid->setIgnoreCollisionCheck(first->rigid.get(), true);
    first->ignored.push_back(b);
    second->ignored.push_back(a);
}

} // namespace qz::physics
