#pragma once
#include "platform/physics/Collider.h"

namespace jw {

// A box of `size` (full extents, local axes) around `center` (local coordinates).
class BoxCollider : public Collider {
public:
    glm::vec3 center{0};
    glm::vec3 size{1};
    ColliderShape shape() const override;
};

} // namespace jw
