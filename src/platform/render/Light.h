#pragma once
// The scene's sun: shines along its object's forward axis. The first active one in the loaded
// scenes lights the frame; without one the renderer's default light is used.
//   {"type": "Light", "color": [1, 0.96, 0.88], "intensity": 1, "shadowStrength": 0.55}

#include "platform/core/Component.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace jw {

class Light final : public Component {
public:
    Light();
    ~Light() override;

    glm::vec3 color{1.0f, 0.96f, 0.88f};
    float intensity = 1;
    bool shadows = true;
    float shadowStrength = 0.55f;
    glm::vec3 skyAmbient{0.62f, 0.74f, 0.92f};
    glm::vec3 groundAmbient{0.45f, 0.42f, 0.38f};
    float ambientIntensity = 0.55f;

    // Every Light alive; the oldest active one wins, so the choice is stable between frames.
    static const std::vector<Light*>& all();
    uint64_t order() const { return order_; }

private:
    uint64_t order_ = 0;
};

} // namespace jw
