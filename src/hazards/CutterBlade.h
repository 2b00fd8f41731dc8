#pragma once
// The pointer slicer: press, drag across an object, release, and the object is cut along the
// plane through the camera and the two points of the stroke; the cut-off half falls and is
// gone a second later.
//
// [SECTION] Every frame, in this order
//   pointer went down      target cleared, pointA = pointB = (0, 0, 0)
//   pointer went up        with a target: Cut(target, pointA, pointB)
//   pointer held, a hit H  no target yet: target = hit object, pointA = H
//   on object O            target is O:   pointB = H;  another object: nothing
// So a press and release within one frame cuts nothing, a single hit cuts through the world
// origin (pointB still zero), and a stroke that slides onto another object cuts only the first.
// The stroke state stays after a cut until the next press.

#include "platform/assets/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"

#include <glm/glm.hpp>

namespace jw {

class CutterBlade : public Component {
public:
    AssetRef<Material> capMaterial;
    Ref<SceneObject> target; // run-time: the object hit first in this stroke
    glm::vec3 pointA{0};     // run-time: where the stroke first hit `target`
    glm::vec3 pointB{0};     // run-time: the latest hit on `target`

    void Update() override;
    // Main camera ray through the pointer, against solid colliders, unlimited in length.
    bool GetHitPoint(glm::vec3& hitPoint, SceneObject*& hitObject) const;
    // Cuts along the plane through the camera, A and B: n = (A - E) x (A - B). The piece on the
    // normal's side gets a rigid body (if it has none) and is destroyed a second later.
    void Cut(SceneObject& targetObj, glm::vec3 a, glm::vec3 b);
};

} // namespace jw
