/*
 * Connects the joint component to the physics world and to scene data. Enabling and disabling add
 * and remove the joint there, and the read-back methods ask that world for angles and anchors
 * instead of computing them here. The drive codec turns JSON into a JointDrive and back, and the
 * registration lists the authored fields that use it.
 */
#include "platform/physics/ConfigurableJoint.h"

#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/PhysicsWorld.h"
#include "platform/reflect/Reflect.h"

#include <cmath>

namespace jw {

// Only the six motions change; limits, drives and the target rotation keep their values, so
// setting the motions back restores the earlier limits.
void ConfigurableJoint::FreeAllMotions() {
    xMotion = yMotion = zMotion = ConfigurableJointMotion::Free;
    angularXMotion = angularYMotion = angularZMotion = ConfigurableJointMotion::Free;
}

glm::vec3 ConfigurableJoint::currentAngles() const { return detail::PhysicsWorld::get().jointAngles(*this); }
glm::vec3 ConfigurableJoint::anchorWorld() const { return detail::PhysicsWorld::get().jointAnchorWorld(*this, false); }
// Shares its query with anchorWorld; the flag picks the connected side (true) or this body's side
// (false).
glm::vec3 ConfigurableJoint::connectedAnchorWorld() const {
    return detail::PhysicsWorld::get().jointAnchorWorld(*this, true);
}
// Needs both the state record and the constraint in it, so a joint that has been enabled but not
// yet built reads false.
bool ConfigurableJoint::isBuilt() const { return state_ && state_->c; }

void ConfigurableJoint::OnEnable() { detail::PhysicsWorld::get().add(*this); }
void ConfigurableJoint::OnDisable() { detail::PhysicsWorld::get().remove(*this); }

// Parses into a local drive and commits it only if no error was added. For example, a spring of
// 600 with a damper of -1 reports the damper and leaves v wholly unchanged, while a spring of 600
// alone gives damper 0 and no force limit.
void Codec<JointDrive>::read(const Json& j, JointDrive& v, LoadContext& ctx, const std::string& path) {
    if (!j.is_object()) return ctx.error(path, "expected a drive {\"positionSpring\", \"positionDamper\", \"maximumForce\"}");
    JointDrive out; // omitted keys: no spring, no damper, no force limit
    // The context may already hold errors from other fields, so the test at the end compares
    // counts instead of asking for an empty list.
    const size_t before = ctx.errors.size();
    // Errors inside the loop do not return early, so one pass reports every bad key of the drive.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string p = path + "/" + it.key();
        const Json& val = it.value();
        if (it.key() == "positionSpring" || it.key() == "positionDamper") {
            float f = 0;
            Codec<float>::read(val, f, ctx, p);
            // NaN passes the f < 0 test, so isfinite is what rejects it, along with infinity,
            // which only maximumForce may take.
            if (f < 0 || !std::isfinite(f)) ctx.error(p, "expected a number of 0 or more");
            (it.key() == "positionSpring" ? out.positionSpring : out.positionDamper) = f;
        } else if (it.key() == "maximumForce") {
            if (val.is_string()) {
                if (val.get<std::string>() != "inf") ctx.error(p, "expected a number of 0 or more, or \"inf\"");
                // Also runs after a wrong string, harmlessly: the error just recorded keeps out
                // from being committed.
                out.maximumForce = std::numeric_limits<float>::infinity();
            } else if (val.is_number()) {
                out.maximumForce = float(val.get<double>());
                // Written as a negated comparison so that NaN fails too; f < 0 would let it
                // through.
                if (!(out.maximumForce >= 0)) ctx.error(p, "expected a number of 0 or more, or \"inf\"");
            } else {
                ctx.error(p, "expected a number of 0 or more, or \"inf\"");
            }
        } else {
            ctx.error(p, "unknown field of JointDrive");
        }
    }
    // Assigning the whole drive replaces the old one, so omitted keys go back to their defaults
    // instead of keeping what v held.
    if (ctx.errors.size() == before) v = out;
}

// Writes all three keys even at their default values, so the saved drive does not depend on the
// defaults used by read.
Json Codec<JointDrive>::write(const JointDrive& v, SaveContext& ctx) {
    Json o = Json::object();
    o["positionSpring"] = Codec<float>::write(v.positionSpring, ctx);
    o["positionDamper"] = Codec<float>::write(v.positionDamper, ctx);
    o["maximumForce"] = Codec<float>::write(v.maximumForce, ctx); // infinity writes as "inf"
    return o;
}

JW_REGISTRATION {
    registerEnum<ConfigurableJointMotion>("ConfigurableJointMotion", {{"Locked", ConfigurableJointMotion::Locked},
                                                                      {"Limited", ConfigurableJointMotion::Limited},
                                                                      {"Free", ConfigurableJointMotion::Free}});
    registerComponent<ConfigurableJoint>("ConfigurableJoint")
        .field("connectedBody", &ConfigurableJoint::connectedBody)
        .field("anchor", &ConfigurableJoint::anchor)
        .field("connectedAnchor", &ConfigurableJoint::connectedAnchor)
        .field("autoConfigureConnectedAnchor", &ConfigurableJoint::autoConfigureConnectedAnchor)
        .field("axis", &ConfigurableJoint::axis)
        .field("secondaryAxis", &ConfigurableJoint::secondaryAxis)
        .field("xMotion", &ConfigurableJoint::xMotion)
        .field("yMotion", &ConfigurableJoint::yMotion)
        .field("zMotion", &ConfigurableJoint::zMotion)
        .field("angularXMotion", &ConfigurableJoint::angularXMotion)
        .field("angularYMotion", &ConfigurableJoint::angularYMotion)
        .field("angularZMotion", &ConfigurableJoint::angularZMotion)
        .field("linearLimit", &ConfigurableJoint::linearLimit)
        .field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
        .field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
        .field("angularYLimit", &ConfigurableJoint::angularYLimit)
        .field("angularZLimit", &ConfigurableJoint::angularZLimit)
        .field("angularXDrive", &ConfigurableJoint::angularXDrive)
        .field("angularYZDrive", &ConfigurableJoint::angularYZDrive)
        .field("targetRotation", &ConfigurableJoint::targetRotation)
        .op("FreeAllMotions", &ConfigurableJoint::FreeAllMotions);
}

} // namespace jw
