/*
 * Copies the centre and radius, still unscaled, into the shape description the physics world
 * reads, and registers both fields by name for reflection.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/reflect/Reflect.h"

namespace jw {

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

JW_REGISTRATION {
    registerComponentDerived<SphereCollider, Collider>("SphereCollider")
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
}

} // namespace jw
