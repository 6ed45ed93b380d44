// Ragdolls ("r"): one dynamic capsule per bone of a character's ragdoll,
// linked to its parent bone by a six-degree-of-freedom constraint.
#include "base/Angles.h"
#include "physics/Layers.h"
#include "physics/Units.h"
#include "physics/model/Ragdoll.h"
#include "physics/scene/SceneImpl.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qz::physics {
namespace {

constexpr int32_t kConsumed = INT32_MIN;
/// Bullet's Euler limits of the middle axis (Y, with the X-Y-Z order) stay
/// inside ±π/2 by this much.
constexpr float kMiddleAxisLimit = 0.5f * kPi - 0.01f;
constexpr float kForceScale = 30.0f * 60.0f;
/// A bone's rolling friction lever, as a share of its radius.
constexpr float kRollingFriction = 0.5f;

glm::vec3 jointAt(const RagdollRequest& r, int32_t index) {
    if (index < 0 || size_t(index) >= r.jointCount || !r.jointPositions) return glm::vec3(0.0f);
    return r.jointPositions[index];
}

float radians(float degrees) {
    return std::clamp(degrees * kDegToRad, -kPi, kPi);
}

/// The twist and plane axes of a bone's joint.
void jointAxes(const RagdollBone& bone, const glm::vec3& d, float length, glm::vec3& t, glm::vec3& p) {
    if (glm::length(bone.twistAxis) > 1e-6f)
        t = glm::normalize(bone.twistAxis);
    else if (bone.jointKind == 3 && length > 0.001f)
        t = d;
    else
        t = glm::vec3(1, 0, 0);
    if (bone.jointKind == 2) {
        const glm::vec3 plane = bone.planeAxis - t * glm::dot(bone.planeAxis, t);
        if (glm::length(plane) > 0.001f) {
            p = glm::normalize(plane);
            return;
        }
    }
    p = glm::normalize(std::fabs(t.x) < 0.9f ? glm::cross(t, glm::vec3(1, 0, 0)) : glm::cross(t, glm::vec3(0, 1, 0)));
}

} // namespace

void Scene::Impl::buildRagdoll(Ragdoll& doll, const RagdollRequest& r) {
    const RagdollDesc& desc = *r.desc;
    const size_t n = desc.bones.size();
    doll.key = r.key;
    struct Ends {
        glm::vec3 a, b;
    };
    std::vector<Ends> ends(n);
    for (size_t i = 0; i < n; ++i) {
        const RagdollBone& bone = desc.bones[i];
        ends[i] = {jointAt(r, bone.startBone) + bone.startOffset, jointAt(r, bone.endBone) + bone.endOffset};
        const float length = glm::distance(ends[i].a, ends[i].b);
        const float radius = std::max(1.0f, bone.radius) * kMetresPerUnit;
        const glm::vec3 start = jointAt(r, bone.startBone);
        const btVector3 offset = toBullet((ends[i].a + ends[i].b) * 0.5f - start) * kMetresPerUnit;
        ShapeRef shape;
        if (length > 0.001f) {
            const glm::vec3 d = (ends[i].b - ends[i].a) / length;
            btQuaternion turn(0, 0, 1, 0); // a half turn about Z
            if (1.0f + d.y >= 1e-6f) turn = btQuaternion(d.z, 0.0f, -d.x, 1.0f + d.y).normalized();
            shape = makeRotatedTranslated(makeCapsule(0.5f * length * kMetresPerUnit, radius), turn, offset);
        } else {
            shape = makeRotatedTranslated(makeSphere(radius), btQuaternion::getIdentity(), offset);
        }
        BodySettings s;
        s.shape = shape;
        s.position = toBullet(start) * kMetresPerUnit;
        s.layer = kLayerLoose;
        s.quality = MotionQuality::LinearCast;
        s.allowSleeping = true;
        s.friction = 0.6f;
        // A rolling round body keeps for a few steps the contact points it
        // has rolled past, and their push keeps it rolling: a lying bone
        // would roll on for ever. Its rolling friction takes that away.
        s.rollingFriction = kRollingFriction * radius;
        s.linearDamping = 0.05f;
        s.angularDamping = 0.5f;
        s.massMode = MassMode::CalculateInertia;
        s.mass = std::max(0.1f, desc.totalMass * bone.massPercent * 0.01f);
        doll.bodies.push_back(createBody(s, stableName('r', r.key) + "." + std::to_string(i), true));
    }
    // Parent and child never collide, whether a joint links them or not.
    for (size_t i = 0; i < n; ++i)
        if (desc.bones[i].parent >= 0) bodies_.ignorePair(doll.bodies[i], doll.bodies[size_t(desc.bones[i].parent)]);
    for (size_t i = 0; i < n; ++i) {
        const RagdollBone& bone = desc.bones[i];
        if (bone.parent < 0 || bone.jointKind < 1 || bone.jointKind > 3) continue;
        Body* parent = bodies_.find(doll.bodies[size_t(bone.parent)]);
        Body* child = bodies_.find(doll.bodies[i]);
        if (!parent || !child) continue;
        const float length = glm::distance(ends[i].a, ends[i].b);
        const glm::vec3 d = length > 0.001f ? (ends[i].b - ends[i].a) / length : glm::vec3(0.0f);
        glm::vec3 t, p;
        jointAxes(bone, d, length, t, p);
        const glm::vec3 z = glm::cross(t, p);
        const btMatrix3x3 basis(t.x, p.x, z.x, t.y, p.y, z.y, t.z, p.z, z.z);
        const btTransform frame(basis, toBullet(ends[i].a + bone.jointPivot) * kMetresPerUnit);
        auto c = std::make_unique<btGeneric6DofSpring2Constraint>(
            *parent->rigid, *child->rigid, parent->rigid->getCenterOfMassTransform().inverse() * frame,
            child->rigid->getCenterOfMassTransform().inverse() * frame, RO_XYZ);
        for (int axis = 0; axis < 3; ++axis) c->setLimit(axis, 0.0f, 0.0f);
        const float a = radians(bone.limits[0]), b = radians(bone.limits[1]);
        c->setLimit(3, std::min(a, b), std::max(a, b));
        if (bone.jointKind == 1) {
            c->setLimit(4, 0.0f, 0.0f);
            c->setLimit(5, 0.0f, 0.0f);
        } else if (bone.jointKind == 2) {
            const float lo = radians(bone.limits[2]), hi = radians(bone.limits[3]);
            c->setLimit(4, std::clamp(std::min(lo, hi), -kMiddleAxisLimit, kMiddleAxisLimit),
                        std::clamp(std::max(lo, hi), -kMiddleAxisLimit, kMiddleAxisLimit));
            c->setLimit(5, 0.0f, 0.0f);
        } else {
            const float cone = std::fabs(radians(bone.limits[4]));
            c->setLimit(4, -std::min(cone, kMiddleAxisLimit), std::min(cone, kMiddleAxisLimit));
            c->setLimit(5, -cone, cone);
        }
        // Joint friction: a motor to rest on each rotation axis whose torque is the friction.
        const float friction = bone.jointFriction * kForceScale / kUnitsPerMetreSquared;
        for (int axis = 3; axis < 6; ++axis) {
            c->enableMotor(axis, true);
            c->setTargetVelocity(axis, 0.0f);
            c->setMaxMotorForce(axis, friction);
        }
        bullet_.world->addConstraint(c.get());
        doll.constraints.push_back(std::move(c));
    }
    for (size_t k = 0; k < n; ++k) {
        const glm::mat4& m = r.boneMatrices[k];
        const glm::vec3 v = k < r.velocityCount && r.velocities ? r.velocities[k] : glm::vec3(0.0f);
        bodies_.setPoseAndVelocity(doll.bodies[k], {toBullet(glm::vec3(m[3])) * kMetresPerUnit, toBullet(rotationOf(m))},
                                   toBullet(v) * kMetresPerUnit, btVector3(0, 0, 0));
    }
    if (r.impulse != glm::vec3(0.0f)) {
        size_t nearest = 0;
        float best = INFINITY;
        for (size_t k = 0; k < n; ++k) {
            const float distance = glm::distance(glm::vec3(r.boneMatrices[k][3]), r.impulsePoint);
            if (distance < best) {
                best = distance;
                nearest = k;
            }
        }
        bodies_.addImpulse(doll.bodies[nearest], toBullet(r.impulse) * kMetresPerUnit);
    }
}

void Scene::Impl::destroyRagdoll(Ragdoll& doll) {
    for (const auto& c : doll.constraints) removeConstraint(c.get());
    for (BodyId& id : doll.bodies)
        if (id.valid()) destroyBody(id);
    doll.constraints.clear();
}

void Scene::syncRagdolls(std::span<const RagdollRequest> requests) {
    Impl& impl = *impl_;
    std::vector<const RagdollRequest*> ordered;
    for (const RagdollRequest& r : requests) ordered.push_back(&r);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RagdollRequest* a, const RagdollRequest* b) { return a->key < b->key; });
    std::vector<Ragdoll> next;
    for (const RagdollRequest* r : ordered) {
        auto old = std::find_if(impl.ragdolls_.begin(), impl.ragdolls_.end(),
                                [&](const Ragdoll& d) { return d.key == r->key; });
        if (old != impl.ragdolls_.end()) {
            next.push_back(std::move(*old));
            old->key = kConsumed;
            continue;
        }
        if (!r->desc || r->desc->bones.empty() || !r->boneMatrices || r->boneMatrixCount < r->desc->bones.size()) continue;
        Ragdoll doll;
        impl.buildRagdoll(doll, *r);
        next.push_back(std::move(doll));
    }
    for (Ragdoll& old : impl.ragdolls_)
        if (old.key != kConsumed) impl.destroyRagdoll(old);
    impl.ragdolls_ = std::move(next);
}

std::optional<RagdollPose> Scene::ragdollPose(int32_t key) const {
    const Impl& impl = *impl_;
    for (const Ragdoll& doll : impl.ragdolls_) {
        if (doll.key != key) continue;
        RagdollPose pose;
        pose.settled = true;
        for (const BodyId id : doll.bodies) {
            const BodyPose p = impl.bodies_.pose(id);
            pose.bones.push_back(glm::translate(glm::mat4(1.0f), toGlm(p.position) * kUnitsPerMetre) *
                                 glm::mat4_cast(toGlm(p.rotation)));
            if (impl.bodies_.isActive(id)) pose.settled = false;
        }
        return pose;
    }
    return std::nullopt;
}

} // namespace qz::physics
