#pragma once
#include "platform/physics/Collider.h"

namespace jw {

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

// A capsule along a local axis: `height` is the length end to end, caps included (a height
// below 2 × radius makes a sphere).
class CapsuleCollider : public Collider {
public:
    glm::vec3 center{0};
    float radius = 0.5f;
    float height = 2;
    CapsuleDirection direction = CapsuleDirection::Y;
    ColliderShape shape() const override;
};

} // namespace jw
