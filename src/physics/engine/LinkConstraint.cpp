#include "physics/engine/LinkConstraint.h"

#include "base/Angles.h"
#include "physics/engine/JointHandle.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace qz::physics {
namespace {

btVector3 weighted(const btRigidBody& body, bool rotational, const btVector3& axis) {
    if (rotational) return body.getInvInertiaTensorWorld() * axis * body.getAngularFactor();
    return axis * body.getLinearFactor() * body.getInvMass();
}

void addStep(btRigidBody& body, bool rotational, const btVector3& delta) {
    if (rotational)
        body.setAngularVelocity(body.getAngularVelocity() + delta);
    else
        body.setLinearVelocity(body.getLinearVelocity() + delta * body.getLinearFactor());
}

} // namespace

LinkConstraint::LinkConstraint(btRigidBody& body1, btRigidBody& body2, const JointHandle* joint1, bool rotational1,
                               const btVector3& axis1, const JointHandle* joint2, bool rotational2,
                               const btVector3& axis2, float ratio)
    : btTypedConstraint(GEAR_CONSTRAINT_TYPE, body1, body2), joint1_(joint1), rotational1_(rotational1), axis1_(axis1),
      joint2_(joint2), rotational2_(rotational2), axis2_(axis2), ratio_(ratio) {
    enableFeedback(true);
}

void LinkConstraint::setup() {
    weightedAxis1_ = weighted(m_rbA, rotational1_, axis1_);
    weightedAxis2_ = weighted(m_rbB, rotational2_, axis2_);
    const float k = ratio_ * ratio_ * weightedAxis1_.dot(axis1_) + weightedAxis2_.dot(axis2_);
    effectiveMass_ = k > 0.0f ? 1.0f / k : 0.0f;
}

void LinkConstraint::applyImpulse(float lambda) {
    addStep(m_rbA, rotational1_, ratio_ * lambda * weightedAxis1_);
    addStep(m_rbB, rotational2_, -lambda * weightedAxis2_);
}

void LinkConstraint::warmStart(float ratio) {
    setup();
    totalLambda_ *= ratio;
    warmLambda_ = totalLambda_;
    internalSetAppliedImpulse(0.0f);
    if (totalLambda_ != 0.0f) applyImpulse(totalLambda_);
}

void LinkConstraint::collect() {
    totalLambda_ = warmLambda_ + getAppliedImpulse();
    internalSetAppliedImpulse(0.0f);
}

float LinkConstraint::positionError() const {
    float e = joint1_->value() * ratio_ - joint2_->value();
    if (rotational2_) e -= std::floor((e + kPi) / kTwoPi) * kTwoPi;
    return e;
}

void LinkConstraint::getInfo1(btConstraintInfo1* info) {
    setup();
    info->m_numConstraintRows = effectiveMass_ > 0.0f ? 1 : 0;
    info->nub = info->m_numConstraintRows;
}

void LinkConstraint::getInfo2(btConstraintInfo2* info) {
    btScalar* first = rotational1_ ? info->m_J1angularAxis : info->m_J1linearAxis;
    btScalar* second = rotational2_ ? info->m_J2angularAxis : info->m_J2linearAxis;
    for (int k = 0; k < 3; ++k) {
        first[k] = ratio_ * axis1_[k];
        second[k] = -axis2_[k];
    }
    info->m_constraintError[0] = -info->erp * info->fps * positionError();
    info->m_lowerLimit[0] = -SIMD_INFINITY;
    info->m_upperLimit[0] = SIMD_INFINITY;
}

std::array<uint8_t, 5> LinkConstraint::saveState() const {
    std::array<uint8_t, 5> bytes{};
    bytes[0] = isEnabled() ? 1 : 0;
    const uint32_t bits = std::bit_cast<uint32_t>(totalLambda_);
    for (int k = 0; k < 4; ++k) bytes[1 + k] = uint8_t(bits >> (8 * k));
    return bytes;
}

void LinkConstraint::restoreState(const std::array<uint8_t, 5>& bytes) {
    setEnabled(bytes[0] != 0);
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= uint32_t(bytes[1 + k]) << (8 * k);
    totalLambda_ = std::bit_cast<float>(bits);
}

} // namespace qz::physics
