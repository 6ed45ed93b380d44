#include "physics/engine/JointHandle.h"

#include "physics/Units.h"
#include "physics/engine/Bodies.h"

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btSliderConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cfloat>
#include <cmath>

namespace qz::physics {
namespace {

btVector3 toBullet(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}

} // namespace

btTransform jointFrame(const JointHandle& joint) {
    const btVector3 axis = toBullet(joint.axis);
    const btVector3 normal = normalAxis(axis);
    btMatrix3x3 basis;
    if (joint.isHinge) {
        const btVector3 y = axis.cross(normal);
        basis.setValue(normal.x(), y.x(), axis.x(), normal.y(), y.y(), axis.y(), normal.z(), y.z(), axis.z());
    } else {
        const btVector3 z = axis.cross(normal);
        basis.setValue(axis.x(), normal.x(), z.x(), axis.y(), normal.y(), z.y(), axis.z(), normal.z(), z.z());
    }
    return btTransform(basis, toBullet(joint.pivot) * kMetresPerUnit);
}

JointHandle::JointHandle() = default;
JointHandle::~JointHandle() = default;

btVector3 normalAxis(const btVector3& axis) {
    const btVector3 n = std::fabs(axis.x()) < 0.9f ? axis.cross(btVector3(1, 0, 0)) : axis.cross(btVector3(0, 1, 0));
    return n.normalized();
}

float JointHandle::measure() const {
    if (!constraint) return 0.0f;
    if (isHinge) return static_cast<btHingeConstraint*>(constraint.get())->getHingeAngle();
    const auto* slider = static_cast<const btSliderConstraint*>(constraint.get());
    const btTransform a = slider->getRigidBodyA().getCenterOfMassTransform() * slider->getFrameOffsetA();
    const btTransform b = slider->getRigidBodyB().getCenterOfMassTransform() * slider->getFrameOffsetB();
    return (b.getOrigin() - a.getOrigin()).dot(a.getBasis().getColumn(0));
}

void JointHandle::applyLimitsAndMotor(float dt) {
    if (!constraint) return;
    // A target that is not a number would spread through the whole island:
    // the motor holds the joint instead.
    const float target = std::isfinite(motorTarget) ? motorTarget : 0.0f;
    if (isHinge) {
        auto* hinge = static_cast<btHingeConstraint*>(constraint.get());
        if (limitsOn)
            hinge->setLimit(limitLow, limitHigh);
        else
            hinge->setLimit(1.0f, -1.0f);
        const float impulse = motorLimit >= FLT_MAX ? FLT_MAX : motorLimit * dt;
        hinge->enableAngularMotor(motorOn, target, impulse);
        return;
    }
    auto* slider = static_cast<btSliderConstraint*>(constraint.get());
    if (limitsOn) {
        slider->setLowerLinLimit(limitLow);
        slider->setUpperLinLimit(limitHigh);
    } else {
        slider->setLowerLinLimit(1.0f);
        slider->setUpperLinLimit(-1.0f);
    }
    slider->setPoweredLinMotor(motorOn);
    slider->setTargetLinMotorVelocity(target);
    slider->setMaxLinMotorForce(motorLimit);
}

void createJointConstraint(JointHandle& joint, Bodies& bodies, btDiscreteDynamicsWorld& world, btRigidBody& fixed) {
    Body* body = bodies.find(joint.body);
    if (!body) {
        joint.constraint.reset();
        return;
    }
    const BodyPose now = bodies.pose(joint.body);
    BodyPose zero{joint.restPosition, joint.restRotation};
    if (joint.offset != 0.0f) {
        const btVector3 axis = toBullet(joint.axis);
        if (joint.isHinge) {
            const btQuaternion turn(axis, joint.offset);
            const btVector3 pivot = toBullet(joint.pivot) * kMetresPerUnit;
            zero.rotation = (turn * joint.restRotation).normalized();
            zero.position = pivot + quatRotate(turn, joint.restPosition - pivot);
        } else {
            zero.position = joint.restPosition + joint.offset * axis;
        }
    }
    bodies.setPose(joint.body, zero, false);
    const btTransform frame = jointFrame(joint);
    const btTransform inBody = body->rigid->getCenterOfMassTransform().inverse() * frame;
    if (joint.isHinge) {
        joint.constraint = std::make_unique<btHingeConstraint>(fixed, *body->rigid, frame, inBody, true);
    } else {
        auto slider = std::make_unique<btSliderConstraint>(fixed, *body->rigid, frame, inBody, true);
        slider->setRestitutionLimLin(0.0f);
        joint.constraint = std::move(slider);
    }
    bodies.setPose(joint.body, now, false);
    world.addConstraint(joint.constraint.get());
}

} // namespace qz::physics
