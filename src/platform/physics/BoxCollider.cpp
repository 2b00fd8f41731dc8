/*
 * Hands a box collider's geometry to the physics code as a plain value and registers its fields on
 * top of Collider's.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/reflect/Reflect.h"

namespace jw {

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

JW_REGISTRATION {
    registerComponentDerived<BoxCollider, Collider>("BoxCollider")
        .field("center", &BoxCollider::center)
        .field("size", &BoxCollider::size);
}

} // namespace jw
