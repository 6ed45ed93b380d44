// Between steps: the matrix of a loose piece, a blast pushing loose bodies
// away from a point (sheltered by the level's walls), and a kick.
#include "base/Angles.h"
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/model/ObjectPhysics.h"
#include "physics/scene/SceneImpl.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace qz::physics {
namespace {

constexpr float kMaxPush = 200.0f;          ///< game units per second a primitive can give
constexpr float kTiny = 1.0f / 16384.0f;    ///< 2^-14

glm::vec3 liftedAway(const glm::vec3& d, float t) {
    return glm::vec3(d.x, d.y, d.z + 0.5f * t);
}

} // namespace

std::optional<glm::mat4> Scene::bodyMatrix(int key) const {
    const Impl& impl = *impl_;
    for (const LoosePiece& piece : impl.pieces_) {
        if (piece.key != uint32_t(key)) continue;
        const BodyPose pose = impl.bodies_.pose(piece.body);
        return glm::translate(glm::mat4(1.0f), toGlm(pose.position) * kUnitsPerMetre) * glm::mat4_cast(toGlm(pose.rotation)) *
               glm::translate(glm::mat4(1.0f), -piece.centreOfMass);
    }
    return std::nullopt;
}

void Scene::Impl::radialPush(BodyId id, const glm::vec3& centre, float radius, float centreStrength, float edgeStrength) {
    if (!bodies_.find(id)) return;
    const glm::vec3 d = toGlm(bodies_.centreOfMass(id)) * kUnitsPerMetre - centre;
    const float t = glm::length(d);
    if (!(t < radius)) return;
    const float h = (1.0f - t / radius) * centreStrength + (t / radius) * edgeStrength;
    const glm::vec3 direction = t > 0.001f ? glm::normalize(liftedAway(d, t)) : glm::vec3(0, 0, 1);
    bodies_.addLinearVelocity(id, toBullet(h * direction) * kMetresPerUnit);
}

bool Scene::Impl::sheltered(const glm::vec3& from, const glm::vec3& d) const {
    // A wall exactly at the primitive still shelters it: the ray reaches a
    // hair beyond.
    const btVector3 start = toBullet(from) * kMetresPerUnit;
    const btVector3 end = start + toBullet(d) * (kMetresPerUnit * 1.0000001f);
    for (const UnitBody& unit : units_) {
        const Body* body = bodies_.find(unit.body);
        if (!body) continue;
        btCollisionWorld::ClosestRayResultCallback hit(start, end);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), start),
                                        btTransform(btQuaternion::getIdentity(), end), body->rigid.get(),
                                        body->rigid->getCollisionShape(), body->rigid->getWorldTransform(), hit);
        if (hit.hasHit()) return true;
    }
    return false;
}

void Scene::Impl::pushPrimitives(const LoosePiece& piece, const glm::mat4& model, const glm::vec3& centre, float radius,
                                 float centreStrength) {
    const float inverseMass = bodies_.find(piece.body)->rigid->getInvMass();
    for (const ObjectPhysics::Primitive& p : piece.model->primitives) {
        if (!p.solid() || p.byteParam == 0) continue;
        const glm::mat4 segment = p.segment >= 0 && size_t(p.segment) < piece.model->segments.size()
                                      ? piece.model->segments[size_t(p.segment)]
                                      : glm::mat4(1.0f);
        const glm::mat4 w = model * segment * glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(p.rotation);
        const glm::vec3 c(w[3]);
        const glm::vec3 d = c - centre;
        const float t = glm::length(d);
        if (t > radius || t < 0.00001f) continue;
        if (sheltered(centre, d)) continue;
        glm::vec3 direction = liftedAway(d, t);
        if (std::fabs(direction.x) < kTiny && std::fabs(direction.y) < kTiny && std::fabs(direction.z) < kTiny)
            direction = glm::vec3(0, 0, 1);
        else
            direction = glm::normalize(direction);
        const glm::vec3 local(glm::inverse(w) * glm::vec4(centre, 1.0f));
        float area = 0.0f;
        glm::vec3 attack(0.0f);
        if (p.kind == 1) {
            const glm::vec3 s = p.size;
            area = 2.0f * (s.x * s.y + s.y * s.z + s.x * s.z);
            attack = glm::clamp(local, -0.5f * s, 0.5f * s);
        } else if (p.kind == 2) {
            area = 2.0f * kPi * p.radius * (2.0f * p.radius + p.length);
            const float z = std::clamp(local.z, -0.5f * p.length, 0.5f * p.length);
            glm::vec3 off(local.x, local.y, local.z - z);
            if (glm::length(off) > p.radius) off = glm::normalize(off) * p.radius;
            attack = glm::vec3(0, 0, z) + off;
        } else {
            area = 4.0f * kPi * p.radius * p.radius;
            const float length = glm::length(local);
            attack = length > 0.0f ? local / length * std::min(length, p.radius) : glm::vec3(0.0f);
        }
        const float s = std::min(kMaxPush / inverseMass, (1.0f - t / radius) * centreStrength * float(p.byteParam) * 0.01f *
                                                             0.0004f * area);
        if (!(s > 0.0f)) continue;
        const glm::vec3 at(w * glm::vec4(attack, 1.0f));
        bodies_.addImpulse(piece.body, toBullet(s * direction) * kMetresPerUnit, toBullet(at) * kMetresPerUnit);
    }
}

void Scene::applyBlastImpulses(glm::vec3 centre, float radius, float centreStrength, float edgeStrength) {
    Impl& impl = *impl_;
    for (size_t i = 0; i < hingeBodies_.size() && i < impl.hingeBodyIds_.size(); ++i)
        if (hingeBodies_[i].invMass > 0.0f) impl.radialPush(impl.hingeBodyIds_[i], centre, radius, centreStrength, edgeStrength);
    for (const LoosePiece& piece : impl.pieces_) {
        if (!piece.model) {
            impl.radialPush(piece.body, centre, radius, centreStrength, edgeStrength);
            continue;
        }
        const Body* body = impl.bodies_.find(piece.body);
        if (!body || body->motion != MotionType::Dynamic || !(body->rigid->getInvMass() > 0.0f)) continue;
        const std::optional<glm::mat4> model = bodyMatrix(int(piece.key));
        if (model) impl.pushPrimitives(piece, *model, centre, radius, centreStrength);
    }
    for (const Ragdoll& doll : impl.ragdolls_)
        for (const BodyId id : doll.bodies) impl.radialPush(id, centre, radius, centreStrength, edgeStrength);
}

void Scene::kickBody(int key, glm::vec3 velocity, glm::vec3 point) {
    Impl& impl = *impl_;
    for (LoosePiece& piece : impl.pieces_) {
        if (piece.key != uint32_t(key)) continue;
        const Body* body = impl.bodies_.find(piece.body);
        if (!body || body->motion != MotionType::Dynamic) return;
        const float inverseMass = body->rigid->getInvMass();
        if (!(inverseMass > 0.0f)) return;
        impl.bodies_.setVelocities(piece.body, btVector3(0, 0, 0), btVector3(0, 0, 0));
        impl.bodies_.addImpulse(piece.body, toBullet(velocity) * kMetresPerUnit / inverseMass, toBullet(point) * kMetresPerUnit);
        impl.bodies_.setUserData(piece.body, kUserDataKicked);
        piece.origin = toGlm(impl.bodies_.centreOfMass(piece.body)) * kUnitsPerMetre;
        btVector3 min, max;
        body->shape->localBounds(min, max);
        piece.releaseDistance = kUnitsPerMetre * 0.5f * (max - min).length();
        return;
    }
}

} // namespace qz::physics
