#pragma once
#include "platform/physics/Collider.h"

namespace jw {

// A sphere around `center` (local coordinates); the largest scale axis scales the radius.
class SphereCollider : public Collider {
public:
    glm::vec3 center{0};
    float radius = 0.5f;
    ColliderShape shape() const override;
};

} // namespace jw
