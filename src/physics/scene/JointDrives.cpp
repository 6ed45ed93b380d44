// Limits and motors of hinge and slider joints before the update, and the
// read-back of the jointed parts after it. Game speeds are per 1/30 s; game
// force limits become Bullet's by 30 × 60 and 1/280 once for a force, twice
// for a torque.
#include "base/Angles.h"
#include "physics/Units.h"
#include "physics/scene/SceneImpl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qz::physics {
namespace {

constexpr float kForceScale = 30.0f * 60.0f;

float wrapAngle(float x) {
    return x - std::floor((x + kPi) / kTwoPi) * kTwoPi;
}

/// True when the part with this key exists and is being driven this step.
bool drivenPart(const std::vector<MultibodyPart>& parts, uint64_t key) {
    for (const MultibodyPart& part : parts)
        if (part.key == key) return part.request && part.request->push != 0.0f;
    return false;
}

} // namespace

void Scene::Impl::rebuildJoint(JointHandle& joint) {
    removeConstraint(joint.constraint.get());
    createJointConstraint(joint, bodies_, *bullet_.world, *bullet_.fixed);
}

void Scene::Impl::applyJointLimits(JointHandle& joint, float lo, float hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        clearJointLimits(joint);
        return;
    }
    const float offset = joint.offset;
    bool fits = lo <= offset && offset <= hi;
    if (fits && joint.isHinge) fits = offset - lo <= kPi && hi - offset <= kPi;
    if (!fits) {
        joint.offset = (lo + hi) / 2.0f;
        rebuildJoint(joint);
    }
    const float a = std::min(lo - joint.offset, 0.0f);
    const float b = std::max(hi - joint.offset, 0.0f);
    if (joint.isHinge) {
        joint.limitLow = std::max(a, -kPi);
        joint.limitHigh = std::min(b, kPi);
        joint.limitsOn = !(joint.limitLow == -kPi && joint.limitHigh == kPi);
    } else {
        joint.limitLow = a;
        joint.limitHigh = b;
        joint.limitsOn = !(a == -FLT_MAX && b == FLT_MAX);
    }
}

void Scene::Impl::clearJointLimits(JointHandle& joint) {
    joint.limitLow = joint.isHinge ? -kPi : -FLT_MAX;
    joint.limitHigh = joint.isHinge ? kPi : FLT_MAX;
    joint.limitsOn = false;
}

void Scene::Impl::driveHingeJoints(float dt) {
    const size_t count = std::min(hingeJoints_.size(), hingeJointHandles_.size());
    for (size_t i = 0; i < count; ++i) {
        const HingeJointDesc& desc = hingeJoints_[i];
        JointHandle& joint = *hingeJointHandles_[i];
        applyJointLimits(joint, std::min(desc.limitMin, desc.limitMax), std::max(desc.limitMin, desc.limitMax));
        joint.motorOn = desc.motorEnabled && desc.motorMaxTorque > 0.0f;
        if (joint.motorOn) {
            joint.motorLimit = desc.motorMaxTorque * kMetresPerUnit * kMetresPerUnit;
            joint.motorTarget = std::clamp((desc.motorTarget - joint.value()) / dt, -desc.motorMaxSpeed, desc.motorMaxSpeed);
        }
        joint.applyLimitsAndMotor(dt);
    }
}

void Scene::Impl::driveMultibodies(float dt) {
    for (MultibodyPart& part : multibodyParts_) {
        // A part whose request was not handed in again since the last
        // read-back is left as it is.
        const MultibodyPartRequest* r = part.request;
        if (!r || !part.joint) continue;
        JointHandle& joint = *part.joint;
        const float u = r->hinge ? 1.0f : kMetresPerUnit;
        bool linked = false;
        for (const MultibodyLink& link : links_)
            if (link.key2 == part.key && drivenPart(multibodyParts_, link.key1)) linked = true;
        float limit = 0.0f;
        if (r->push != 0.0f || r->pushOn) {
            joint.motorOn = true;
            limit = r->pushForce;
            joint.motorTarget = r->push * 30.0f * u;
        } else {
            joint.motorOn = r->motorOn && !linked;
            limit = r->motorForce;
            joint.motorTarget = r->motorSpeed * 30.0f * u;
        }
        if (!(limit > 0.0f) || r->mass <= 0.0f) {
            joint.motorLimit = FLT_MAX;
        } else {
            joint.motorLimit = limit * kForceScale * kMetresPerUnit;
            if (r->hinge) joint.motorLimit *= kMetresPerUnit;
        }
        if (r->limited) {
            const float a = r->lower * u;
            const float b = r->upper * u;
            applyJointLimits(joint, std::min(a, b), std::max(a, b));
        } else {
            clearJointLimits(joint);
        }
        joint.applyLimitsAndMotor(dt);
    }
}

void Scene::Impl::readBackMultibodies() {
    for (MultibodyPart& part : multibodyParts_) {
        MultibodyPartRequest* r = part.request;
        if (!r || !part.joint) continue;
        const float c = part.joint->value();
        if (r->hinge) {
            r->amount = part.appliedValue + wrapAngle(c - wrapAngle(part.appliedValue));
            r->velocity = bodies_.angularVelocity(part.body).dot(toBullet(r->axis)) / 30.0f;
        } else {
            r->amount = c * kUnitsPerMetre;
            r->velocity = bodies_.linearVelocity(part.body).dot(toBullet(r->axis)) * kUnitsPerMetre / 30.0f;
        }
        r->push = 0.0f;
        r->pushForce = 0.0f;
        r->pushOn = false;
        part.appliedValue = r->amount;
        part.appliedSpeed = r->velocity;
        part.request = nullptr;
    }
}

} // namespace qz::physics
