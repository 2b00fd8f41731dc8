#pragma once
// A Spring2 joint (Bullet's generic six-axis constraint) carrying our angular drives as extra
// solver rows. The range part (linear locks and angular limits) is Bullet's own; the drives
// are soft-constraint rows computed by prepareDrives() before each step (ConfigurableJoint.h
// explains the form). Body A is the connected body (or Bullet's fixed body for the world), B
// the joint's own body.

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

namespace jw::detail {

struct AxisDrive {
    btScalar spring = 0, damper = 0, maxForce = SIMD_INFINITY;
    bool active = false; // the axis is not locked and the drive has a gain
};

class DrivenJoint final : public btGeneric6DofSpring2Constraint {
public:
    DrivenJoint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
        : btGeneric6DofSpring2Constraint(a, b, frameA, frameB, RO_XYZ) {}

    // A row whose CFM reaches this is applied as an explicit torque instead: the solver stops
    // converging as CFM nears 1.
    static constexpr btScalar kExplicitCfm = btScalar(0.95);

    // An angular range in Bullet's angle convention (lo > hi: free). A range wider than a point
    // is only handed to the solver while the joint is near one of its ends (see prepareDrives).
    void setAngularRange(int axis, btScalar lo, btScalar hi);

    // Target as a unit quaternion in joint space (child frame relative to the connected frame).
    // Soft rows are kept for the solver; explicit rows apply their torque to the bodies now.
    // Also decides which angular ranges need their rows this step. Returns the number of
    // explicit rows.
    int prepareDrives(btScalar h, const btQuaternion& target, const AxisDrive drives[3]);
    int activeRanges() const { return activeRanges_; }
    int softRows() const { return numRows_; }

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;

private:
    struct Row {
        btVector3 axis;
        btScalar error = 0; // velocity the row asks for (rad/s), before softening
        btScalar cfm = 0;
        btScalar maxImpulse = SIMD_INFINITY;
    };
    Row rows_[3];
    int numRows_ = 0;
    struct Range {
        btScalar lo = 1, hi = -1;
        bool applied = false; // handed to Bullet as a limit this step
    };
    Range ranges_[3];
    int activeRanges_ = 0;
};

} // namespace jw::detail
