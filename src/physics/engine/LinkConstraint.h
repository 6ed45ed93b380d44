#pragma once

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include <array>
#include <cstdint>

namespace qz::physics {

struct JointHandle;

/// Keeps two joints in step: the value of `joint2` follows the value of
/// `joint1` times `ratio`, whether each is a hinge or a slider. One row
/// between the two joints' bodies, solved with every other constraint.
///
/// Jacobian: ratio · axis1 on body 1 (angular for a hinge, linear for a
/// slider) and −axis2 on body 2; position error e = value1 · ratio −
/// value2, wrapped into [−π, π) when joint 2 is a hinge, corrected at the
/// solver's erp. The axes are world axes: every joint holds its body to the
/// world, so a joint's axis never turns.
///
/// The accumulated impulse `totalLambda` carries over between steps: it is
/// applied, scaled by the step ratio, before the solver (warmStart) and
/// takes the solver's impulse after it (collect). Its saved state is the
/// enabled byte and the float, 5 bytes.
class LinkConstraint : public btTypedConstraint {
public:
    LinkConstraint(btRigidBody& body1, btRigidBody& body2, const JointHandle* joint1, bool rotational1,
                   const btVector3& axis1, const JointHandle* joint2, bool rotational2, const btVector3& axis2,
                   float ratio);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

    /// K = ratio² (axis1 · I1⁻¹ axis1) + axis2 · I2⁻¹ axis2 with the bodies'
    /// current inverse inertia (or mass); effectiveMass = 1/K, or 0.
    void setup();
    /// totalLambda *= ratio, then the impulse totalLambda is applied.
    void warmStart(float ratio);
    /// Adds the impulse the solver applied in this step to totalLambda.
    void collect();
    /// Applies the impulse L: ratio·L·weightedAxis1 to body 1, −L·weightedAxis2 to body 2.
    void applyImpulse(float lambda);

    /// value1 · ratio − value2, wrapped when joint 2 is a hinge.
    float positionError() const;

    std::array<uint8_t, 5> saveState() const;
    void restoreState(const std::array<uint8_t, 5>& bytes);

    const JointHandle* joint1() const { return joint1_; }
    const JointHandle* joint2() const { return joint2_; }
    float ratio() const { return ratio_; }
    float effectiveMass() const { return effectiveMass_; }
    float totalLambda() const { return totalLambda_; }
    void setTotalLambda(float lambda) { totalLambda_ = lambda; }

private:
    const JointHandle* joint1_;
    bool rotational1_;
    btVector3 axis1_;
    const JointHandle* joint2_;
    bool rotational2_;
    btVector3 axis2_;
    float ratio_;
    float effectiveMass_ = 0.0f;
    float totalLambda_ = 0.0f;
    float warmLambda_ = 0.0f;
    btVector3 weightedAxis1_{0, 0, 0};
    btVector3 weightedAxis2_{0, 0, 0};
};

} // namespace qz::physics
