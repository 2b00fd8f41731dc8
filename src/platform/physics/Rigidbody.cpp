/*
 * Gives a rigid body its velocity and force interface over a Bullet body that may not exist yet.
 * While a dynamic body is there, calls go straight to it; before that they collect in the pending
 * fields, which the physics world applies when it builds the body. Enabling and disabling add the
 * component to that world and remove it.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/physics/detail/BtMath.h"
#include "platform/physics/detail/PhysicsWorld.h"
#include "platform/reflect/Reflect.h"

#include <algorithm>

namespace jw {

using detail::toBt;
using detail::toGlm;

namespace {
// Null for a missing entity, an unbuilt body or any kind other than Dynamic, so callers need one
// test before writing to Bullet.
btRigidBody* dynamicBody(detail::Entity* e) {
    return e && e->body && e->kind == detail::EntityKind::Dynamic ? e->body : nullptr;
}
} // namespace

glm::vec3 Rigidbody::velocity() const {
    if (entity_ && entity_->body) return toGlm(entity_->body->getLinearVelocity());
    return pendingVelocity_;
}

// Before an entity exists the value waits in the pending field, replacing earlier impulses and
// velocity changes; with an entity that is not dynamic the call does nothing.
void Rigidbody::setVelocity(glm::vec3 v) {
    if (btRigidBody* b = dynamicBody(entity_)) b->setLinearVelocity(toBt(v));
    else if (!entity_) pendingVelocity_ = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (entity_ && entity_->body) return toGlm(entity_->body->getAngularVelocity());
    return pendingAngular_;
}

void Rigidbody::setAngularVelocity(glm::vec3 w) {
    if (btRigidBody* b = dynamicBody(entity_)) b->setAngularVelocity(toBt(w));
    else if (!entity_) pendingAngular_ = w;
}

void Rigidbody::AddForce(glm::vec3 f, ForceMode mode) {
    // Tests the authored flag, not the built kind, so a switch to kinematic counts at once, before
    // the next step sees it.
    if (isKinematic) return;
    if (btRigidBody* b = dynamicBody(entity_)) {
        switch (mode) {
        case ForceMode::Force: b->applyCentralForce(toBt(f)); break;
        // Dividing by the inverse mass multiplies by the mass: at 4 kg, 2 m/s² becomes 2 / 0.25 =
        // 8 N, which Bullet turns back into 2 m/s².
        case ForceMode::Acceleration: b->applyCentralForce(toBt(f) / b->getInvMass()); break;
        case ForceMode::Impulse: b->applyCentralImpulse(toBt(f)); break;
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + toBt(f)); break;
        }
        // Without this return the request would also land in the pending fields below.
        return;
    }
    switch (mode) {
    case ForceMode::Force: pendingForce_ += f; break;
    case ForceMode::Acceleration: pendingAcceleration_ += f; break;
    // The mass is already known here, so the impulse becomes velocity at once: 6 N·s on 2 kg adds
    // 3 m/s. The floor of 1e-4 prevents a division by zero.
    case ForceMode::Impulse: pendingVelocity_ += f / std::max(mass, 1e-4f); break;
    case ForceMode::VelocityChange: pendingVelocity_ += f; break;
    }
}

void Rigidbody::AddTorque(glm::vec3 t, ForceMode mode) {
    if (isKinematic) return;
    if (btRigidBody* b = dynamicBody(entity_)) {
        switch (mode) {
        case ForceMode::Force: b->applyTorque(toBt(t)); break;
        // Inverting the inverse inertia tensor gives the world-space inertia, so the resulting
        // torque yields the requested angular acceleration whatever the body's shape.
        case ForceMode::Acceleration: b->applyTorque(b->getInvInertiaTensorWorld().inverse() * toBt(t)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(toBt(t)); break;
        case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + toBt(t)); break;
        }
        return;
    }
    switch (mode) {
    case ForceMode::Force: pendingTorque_ += t; break;
    case ForceMode::Acceleration: pendingAngularAcceleration_ += t; break;
    // Kept as an impulse, unlike the linear case, because the inertia comes from the colliders and
    // is unknown until the body is built.
    case ForceMode::Impulse: pendingTorqueImpulse_ += t; break;
    case ForceMode::VelocityChange: pendingAngular_ += t; break;
    }
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
    if (entity_ && entity_->body) return toGlm(entity_->body->getCenterOfMassPosition());
    return transform().position();
}

void Rigidbody::OnEnable() { detail::PhysicsWorld::get().add(*this); }
void Rigidbody::OnDisable() { detail::PhysicsWorld::get().remove(*this); }

JW_REGISTRATION {
    registerEnum<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                          {"Acceleration", ForceMode::Acceleration},
                                          {"Impulse", ForceMode::Impulse},
                                          {"VelocityChange", ForceMode::VelocityChange}});
    registerComponent<Rigidbody>("Rigidbody")
        .field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic);
}

} // namespace jw
