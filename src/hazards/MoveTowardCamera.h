#pragma once
// Glides its object towards a point near the main camera while `canmove` is on: each frame it
// closes the share clamp(time * dt, 0, 1) of the gap to camera + offset (all of it when
// time * dt >= 1). Nothing in code sets `canmove`; the scene, an event binding or an animation
// does.

#include "platform/core/Component.h"

#include <glm/glm.hpp>

namespace jw {

class MoveTowardCamera : public Component {
public:
    float time = 2;
    glm::vec3 offset{0};
    bool canmove = false;

    void Update() override;
};

} // namespace jw
