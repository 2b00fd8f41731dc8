#include "platform/physics/detail/DrivenJoint.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

namespace jw::detail {

void DrivenJoint::setAngularRange(int axis, btScalar lo, btScalar hi) {
    Range& r = ranges_[axis];
    r.lo = lo;
    r.hi = hi;
    // A point (locked) or nothing (free) is handed over as it is; a range waits for the step.
    r.applied = !(lo < hi);
    m_angularLimits[axis].m_loLimit = r.applied ? lo : 1;
    m_angularLimits[axis].m_hiLimit = r.applied ? hi : -1;
}

int DrivenJoint::prepareDrives(btScalar h, const btQuaternion& target, const AxisDrive drives[3]) {
    numRows_ = 0;
    if (h <= 0) return 0;
    calculateTransforms();
    btRigidBody& a = getRigidBodyA();
    btRigidBody& b = getRigidBodyB();
    // Spring2 gives a range two solver rows every step, wherever the joint is. A row only pushes
    // when the joint closes on its end faster than ERP × distance / h (Bullet's limits brake a
    // fast approach early), so it is kept while distance < h (|rate| + 2 rad/s) / ERP and left
    // out otherwise: that drops most of a standing figure's rows and keeps the motion as it was.
    activeRanges_ = 0;
    for (int i = 0; i < 3; ++i) {
        Range& r = ranges_[i];
        if (!(r.lo < r.hi)) continue;
        const btScalar angle = getAngle(i);
        const btScalar rate = getAxis(i).dot(a.getAngularVelocity() - b.getAngularVelocity());
        const btScalar margin = h * (btFabs(rate) + 2) / m_angularLimits[i].m_stopERP;
        const bool near = angle - r.lo < margin || r.hi - angle < margin;
        m_angularLimits[i].m_loLimit = near ? r.lo : 1;
        m_angularLimits[i].m_hiLimit = near ? r.hi : -1;
        r.applied = near;
        activeRanges_ += near;
    }
    // The angles Bullet's rows measure for the target pose (same convention as getAngle).
    btVector3 goal;
    matrixToEulerXYZ(btMatrix3x3(target), goal);
    const btMatrix3x3 invI = a.getInvInertiaTensorWorld() + b.getInvInertiaTensorWorld();
    int explicitRows = 0;
    for (int i = 0; i < 3; ++i) {
        const AxisDrive& dr = drives[i];
        if (!dr.active) continue;
        const btVector3 ax = getAxis(i);
        const btScalar denom = ax.dot(invI * ax);
        if (!(denom > btScalar(1e-12))) continue; // both ends immovable about this axis
        const btScalar effMass = 1 / denom;
        // A target past a limit keeps pulling into it, as a spring would (clamping the goal to the
        // limits was tried: no smaller joint gaps, a different gait).
        const btScalar err = btNormalizeAngle(getAngle(i) - goal[i]);
        const btScalar hkd = h * dr.spring + dr.damper;
        const btScalar cfm = effMass / (h * hkd);
        if (cfm >= kExplicitCfm) {
            // The angle grows with ax · (ωA − ωB): equal and opposite torques on the two ends.
            const btScalar rate = ax.dot(a.getAngularVelocity() - b.getAngularVelocity());
            const btScalar torque = std::clamp(-dr.spring * err - dr.damper * rate, -dr.maxForce, dr.maxForce);
            if (a.getInvMass() > 0) a.applyTorque(ax * torque);
            if (b.getInvMass() > 0) b.applyTorque(-ax * torque);
            ++explicitRows;
            continue;
        }
        Row& r = rows_[numRows_++];
        r.axis = ax;
        r.error = -(h * dr.spring / hkd) * err / h; // ERP × error / h, towards the target
        r.cfm = cfm;
        r.maxImpulse = std::min<btScalar>(dr.maxForce * h, SIMD_INFINITY);
    }
    return explicitRows;
}

void DrivenJoint::getInfo1(btConstraintInfo1* info) {
    btGeneric6DofSpring2Constraint::getInfo1(info);
    info->m_numConstraintRows += numRows_;
}

void DrivenJoint::getInfo2(btConstraintInfo2* info) {
    // Drive rows first: Gauss-Seidel leaves the last rows of a sweep satisfied, and the hard
    // ones (locks and limits) must win where a drive pulls past a limit.
    for (int n = 0; n < numRows_; ++n) {
        const Row& r = rows_[n];
        const int s = n * info->rowskip;
        for (int k = 0; k < 3; ++k) {
            info->m_J1angularAxis[s + k] = r.axis[k];
            if (info->m_J2angularAxis) info->m_J2angularAxis[s + k] = -r.axis[k];
        }
        info->m_constraintError[s] = r.error;
        info->cfm[s] = r.cfm;
        info->m_lowerLimit[s] = -r.maxImpulse;
        info->m_upperLimit[s] = r.maxImpulse;
    }
    const int off = numRows_ * info->rowskip;
    btConstraintInfo2 rest = *info;
    rest.m_J1linearAxis += off;
    rest.m_J1angularAxis += off;
    if (rest.m_J2linearAxis) rest.m_J2linearAxis += off;
    if (rest.m_J2angularAxis) rest.m_J2angularAxis += off;
    rest.m_constraintError += off;
    rest.cfm += off;
    rest.m_lowerLimit += off;
    rest.m_upperLimit += off;
    btGeneric6DofSpring2Constraint::getInfo2(&rest);
}

} // namespace jw::detail
