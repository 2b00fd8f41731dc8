/*
 * Hands a capsule collider's geometry to the physics code as a plain value and registers its axis
 * names and fields.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/reflect/Reflect.h"

namespace jw {

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    // Relies on CapsuleDirection using the axis numbers of ColliderShape (X = 0, Y = 1, Z = 2);
    // renumbering the enum would turn capsules.
    s.direction = int(direction);
    return s;
}

JW_REGISTRATION {
    registerEnum<CapsuleDirection>("CapsuleDirection", {{"X", CapsuleDirection::X},
                                                        {"Y", CapsuleDirection::Y},
                                                        {"Z", CapsuleDirection::Z}});
    registerComponentDerived<CapsuleCollider, Collider>("CapsuleCollider")
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

} // namespace jw
