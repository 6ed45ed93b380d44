#include "support/physics/PhysicsScene.h"

#include "support/physics/PhysicsModel.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstring>

namespace qz::physics {
namespace {

void put(std::string& out, const void* data, size_t size) {
    out.append(static_cast<const char*>(data), size);
}

void putVector(std::string& out, const btVector3& v) {
    const float f[3] = {v.x(), v.y(), v.z()};
    put(out, f, sizeof f);
}

} // namespace

BodyId SceneTestAccess::addProbe(Scene& scene, const ProbeBody& probe) {
    BodySettings s;
    s.shape = probe.halfExtents ? makeBox(toBullet(*probe.halfExtents * kMetresPerUnit), 0.005f)
                                : makeSphere(probe.radius * kMetresPerUnit);
    s.position = toBullet(probe.position * kMetresPerUnit);
    s.layer = probe.layer;
    s.motion = probe.motion;
    s.massMode = MassMode::CalculateInertia;
    s.mass = probe.mass;
    s.linearDamping = probe.linearDamping;
    s.angularDamping = probe.angularDamping;
    s.gravityFactor = probe.gravityFactor;
    s.friction = probe.friction;
    s.allowSleeping = probe.allowSleeping;
    return impl(scene).createBody(s, probe.name, true);
}

std::string SceneTestAccess::digest(const Scene& scene) {
    std::string out;
    const_cast<Scene::Impl&>(impl(scene)).bodies_.forEach([&](Body& body) {
        put(out, &body.id.value, 4);
        put(out, &body.layer, 1);
        const btTransform& t = body.rigid->getCenterOfMassTransform();
        putVector(out, t.getOrigin());
        const btQuaternion q = t.getRotation();
        const float r[4] = {q.x(), q.y(), q.z(), q.w()};
        put(out, r, sizeof r);
        putVector(out, body.rigid->getLinearVelocity());
        putVector(out, body.rigid->getAngularVelocity());
        const int state = body.rigid->getActivationState();
        put(out, &state, sizeof state);
    });
    return out;
}

int SceneTestAccess::contactPoints(const Scene& scene, BodyId a, BodyId b) {
    const Scene::Impl& i = impl(scene);
    const Body* first = i.bodies_.find(a);
    const Body* second = i.bodies_.find(b);
    if (!first || !second) return 0;
    int points = 0;
    btCollisionDispatcher& dispatcher = *i.bullet_.dispatcher;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const bool pair = (manifold->getBody0() == first->rigid.get() && manifold->getBody1() == second->rigid.get()) ||
                          (manifold->getBody0() == second->rigid.get() && manifold->getBody1() == first->rigid.get());
        if (pair) points += manifold->getNumContacts();
    }
    return points;
}

} // namespace qz::physics

namespace qz::testkit {
namespace {

physics::ObjectPhysics oneSegment(const physics::ObjectPhysics::Primitive& primitive) {
    physics::ObjectPhysics model;
    model.segments = {glm::mat4(1.0f)};
    model.primitives = {primitive};
    return model;
}

} // namespace

physics::ObjectPhysics boxModel(glm::vec3 size, uint16_t mass, glm::vec3 centre) {
    physics::ObjectPhysics::Primitive p;
    p.kind = 1;
    p.attributes = kSolid;
    p.position = centre;
    p.size = size;
    p.mass = mass;
    return oneSegment(p);
}

physics::ObjectPhysics sphereModel(float radius, uint16_t mass, glm::vec3 centre) {
    physics::ObjectPhysics::Primitive p;
    p.kind = 0;
    p.attributes = kSolid;
    p.position = centre;
    p.radius = radius;
    p.mass = mass;
    return oneSegment(p);
}

} // namespace qz::testkit
