#pragma once
// A joint between the rigid body on this object and `connectedBody` (empty: the world), with
// per-axis motions, angular limits and two angular drives that pull towards `targetRotation`.
//
// [SECTION] Joint space
// The joint's frame on this body has its origin at `anchor` (this object's local coordinates,
// scaled with the object) and the axes, in this object's local frame,
//     X = normalize(axis)
//     Y = normalize(secondaryAxis − (secondaryAxis · X) X)
//     Z = X × Y
// When the joint is built (at the first physics step after it is enabled) the same frame is
// fixed on the connected body, or in the world: same orientation in the world at that moment,
// origin at the connected anchor. That pose is the joint's reference: every angle reads zero
// there, and the linear axes measure the anchor's offset from the connected anchor in the
// connected frame.
//
// A rotation in joint space is the rotation of this body's joint frame relative to the
// connected frame, written in the connected frame's axes. It splits into three angles
//     R = Rz(γ) · Ry(β) · Rx(α)      (X first, then Y, then Z, about the connected axes)
// with positive angles turning by the right-hand rule. β is confined to ±90°, so author Y as
// the axis that turns least (a limb's twist). With X along the character's left (−x of the
// world) and Y up, +α swings a hanging limb forward and −α on a shin bends the knee.
//
//   lowAngularXLimit ≤ α ≤ highAngularXLimit, |β| ≤ angularYLimit, |γ| ≤ angularZLimit (degrees)
//
// `targetRotation` is the joint-space rotation the drives pull towards, as a quaternion
// (x, y, z, w); identity holds the reference pose. It is normalised before use (a zero
// quaternion reads as identity), so code may write non-unit values. The drives act on the
// three angles of the target: angularXDrive on α, angularYZDrive on β and γ, each as
//     torque = spring × (target angle − angle) − damper × (angular rate), at most maximumForce
// in N·m. A drive with spring and damper 0 leaves its axis alone; a Locked axis has no drive.
//
// [SECTION] Changing a joint at run time
// The fields are read at every physics step. A new connectedBody, anchor, connectedAnchor or
// axis rebuilds the joint; the reference orientation is kept where it is in the world, so a
// joint moved to the world (connectedBody emptied) keeps holding the pose it had. With
// autoConfigureConnectedAnchor the connected anchor is recomputed whenever the joint is built,
// so that it sits on the anchor (the value is written back to `connectedAnchor`). Motions and
// limits change in place.
//
// [SECTION] How the drives are solved
// Bullet's own joint springs are explicit and silently clamp the gains to what one step can
// bear (measured: identical responses for (600, 100) and (600, 10)). Each drive here is a soft
// constraint row instead (E. Catto, "Soft Constraints", GDC 2011), rebuilt every physics step
// from the spring k, damper d and step h:  ERP = h·k / (h·k + d),  CFM = M / (h·(h·k + d)),
// M being the row's effective mass. That is an implicit spring-damper: the authored gains hold
// at 0.02 s and at 0.004 s alike. Bullet's iterations only converge for CFM < 1; a row at
// CFM ≥ 0.95 (a soft spring without damper on a light limb at a short step) is applied as an
// explicit torque instead, which is stable exactly there.

#include "platform/core/Component.h"
#include "platform/reflect/Codec.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <limits>

namespace jw {

class Rigidbody;
namespace detail {
class PhysicsWorld;
struct JointState;
} // namespace detail

enum class ConfigurableJointMotion { Locked, Limited, Free };

// Spring (N·m/rad), damper (N·m·s/rad) and the largest torque (N·m) of an angular drive.
struct JointDrive {
    float positionSpring = 0;
    float positionDamper = 0;
    float maximumForce = std::numeric_limits<float>::infinity();
    bool operator==(const JointDrive&) const = default;
};

class ConfigurableJoint : public Component {
public:
    Ref<Rigidbody> connectedBody; // empty: the world
    glm::vec3 anchor{0};
    glm::vec3 connectedAnchor{0}; // connected object's local frame, or world when connected to the world
    bool autoConfigureConnectedAnchor = true;
    glm::vec3 axis{1, 0, 0};
    glm::vec3 secondaryAxis{0, 1, 0};

    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    float linearLimit = 0; // metres, for Limited linear axes (±)
    float lowAngularXLimit = 0, highAngularXLimit = 0; // degrees
    float angularYLimit = 0, angularZLimit = 0;        // degrees (±)

    JointDrive angularXDrive;
    JointDrive angularYZDrive;
    glm::quat targetRotation{1, 0, 0, 0};

    // Every motion Free (what a car hit does to the whole figure).
    void FreeAllMotions();

    // Read-back of the joint as the last physics step left it (zero before it is built).
    glm::vec3 currentAngles() const; // (α, β, γ) in degrees
    glm::vec3 anchorWorld() const;
    glm::vec3 connectedAnchorWorld() const;
    bool isBuilt() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsWorld;
    detail::JointState* state_ = nullptr;
    bool registered_ = false;
};

// A drive reads {"positionSpring": k, "positionDamper": d, "maximumForce": f}. JSON has no
// infinity: "maximumForce" takes the string "inf", and an omitted key also means +infinity
// (the other two default to 0). Saving writes "inf" back.
template <> struct Codec<JointDrive> {
    static void read(const Json& j, JointDrive& v, LoadContext& ctx, const std::string& path);
    static Json write(const JointDrive& v, SaveContext& ctx);
};

} // namespace jw
