#pragma once
// Keeps the walker readable when traffic or a hazard passes between it and the camera: a car,
// bus or sliding wall whose solid box crosses a sight line from the camera to one of the
// walker's body parts (or to the hopper) fades to `alpha` over `fadeSeconds`, and comes back
// as it clears. It drives the renderer's own see-through path (a material colour alpha below 1),
// through each renderer's own copy of its materials, so nothing else that shares them changes.
//
//   {"type": "OccluderFade", "alpha": 0.35, "fadeSeconds": 0.15}   (on the main camera)

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>

#include <vector>

namespace jw {

class BoxCollider;
class MeshRenderer;

class OccluderFade : public Component {
public:
    float alpha = 0.35f;
    float fadeSeconds = 0.15f;

    void LateUpdate() override;

    // True when the segment from a to b passes through the box (world space).
    static bool segmentHitsBox(const BoxCollider& box, glm::vec3 a, glm::vec3 b);

private:
    struct Target {
        Ref<SceneObject> object;
        std::vector<Ref<BoxCollider>> boxes;
        float reach = 0; // m from the object's origin that its boxes reach at the most
        struct Faded {
            Ref<MeshRenderer> renderer;
            std::vector<float> baseAlpha; // per material, as authored
        };
        std::vector<Faded> renderers;
        float shown = 1; // the alpha share drawn now
    };
    void refresh();
    static void apply(Target& t);
    std::vector<Target> targets_;
    std::vector<glm::vec3> eyesOn_; // scratch: the points of the walker the camera must see
    int refreshIn_ = 0;
};

} // namespace jw
