/*
 * Ties colliders to the physics world by their enabled state, finds the body each one moves with,
 * and registers the shared fields.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/PhysicsWorld.h"
#include "platform/reflect/Reflect.h"

namespace jw {

Rigidbody* Collider::attachedRigidbody() const {
    // The body recorded in the entity wins over the hierarchy search, which covers colliders
    // without such a record.
    if (entity_ && entity_->attached) return static_cast<Rigidbody*>(Object::resolve(entity_->attached));
    // Starts at the collider's own object and skips disabled bodies, so an enabled one further up
    // can still be found.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::OnEnable() { detail::PhysicsWorld::get().add(*this); }
void Collider::OnDisable() { detail::PhysicsWorld::get().remove(*this); }

// The base's fields, shared by every collider class (a record: scenes cannot create a bare
// Collider).
JW_REGISTRATION {
    registerRecord<Collider>("Collider")
        .field("isTrigger", &Collider::isTrigger)
        .field("friction", &Collider::friction)
        .property("enabled", &Collider::enabledField, &Collider::setEnabledField);
}

} // namespace jw
