/*
 * Update gathers a pointer stroke into a target and two world points, using GetHitPoint to cast
 * the pointer into the scene, and hands them to Cut on release. Cut builds a plane from the camera
 * and the stroke, and the slicer splits the target along it.
 */
#include "hazards/CutterBlade.h"

#include "platform/camera/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/Reflect.h"
#include "platform/slicer/Slicer.h"

#include <cmath>

namespace jw {

void CutterBlade::Update() {
    if (Input::pointerDown()) {
        target.reset();
        pointA = glm::vec3(0);
        pointB = glm::vec3(0);
    }
    // Runs before this frame's hit is sampled, so the cut uses the points gathered in earlier
    // frames.
    if (Input::pointerUp())
        if (SceneObject* t = target.get()) Cut(*t, pointA, pointB);
    if (Input::pointerHeld()) {
        glm::vec3 h;
        SceneObject* o = nullptr;
        if (GetHitPoint(h, o)) {
            if (!target) {
                target = o;
                pointA = h;
            } else if (target.get() == o) {
                pointB = h;
            }
        }
    }
}

// On false hitObject is null and hitPoint keeps its old value, so callers must check the result
// before reading the point.
bool CutterBlade::GetHitPoint(glm::vec3& hitPoint, SceneObject*& hitObject) const {
    hitObject = nullptr;
    Camera* cam = Camera::main();
    if (!cam) {
        Log::warnOnce("cutterblade:camera:" + gameObject().path(), "CutterBlade on ",
                      gameObject().path(), ": no main camera to aim from");
        return false;
    }
    const Ray ray = cam->ScreenPointToRay(Input::pointerPosition());
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, hit) || !hit.gameObject) return false;
    hitPoint = hit.point;
    hitObject = hit.gameObject;
    return true;
}

void CutterBlade::Cut(SceneObject& targetObj, glm::vec3 a, glm::vec3 b) {
    Camera* cam = Camera::main();
    if (!cam) {
        Log::warnOnce("cutterblade:camera:" + gameObject().path(), "CutterBlade on ",
                      gameObject().path(), ": no main camera to cut from");
        return;
    }
    if (!capMaterial) {
        Log::warnOnce("cutterblade:cap:" + gameObject().path(), "CutterBlade on ",
                      gameObject().path(), ": capMaterial is not set; not cutting");
        return;
    }
    const glm::vec3 e = cam->transform().position();
    // With the eye at the origin, A (0, 0, 5) and B (1, 0, 5), n is (0, -5, 0). Swapping A and B
    // flips n, so the stroke's direction decides which half falls.
    const glm::vec3 n = glm::cross(a - e, a - b);
    // The eye, A and B on one line (a tap straight down the view ray, or B at the origin in
    // line with them) span no plane.
    const float len = glm::length(n);
    // Written as !(len > 0) so that a NaN length is rejected along with zero.
    if (!(len > 0) || !std::isfinite(len)) {
        Log::warnOnce("cutterblade:plane:" + gameObject().path(), "CutterBlade on ",
                      gameObject().path(),
                      ": the camera and the stroke lie on one line; nothing to cut along");
        return;
    }
    const auto pieces = Slicer::Cut(targetObj, e, n, capMaterial.shared());
    // Without a second piece there is nothing to drop.
    if (!pieces[1]) return;
    if (!pieces[1]->GetComponent<Rigidbody>()) pieces[1]->AddComponent<Rigidbody>();
    Destroy(pieces[1], 1.0f);
}

JW_REGISTRATION {
    registerComponent<CutterBlade>("CutterBlade")
        .field("capMaterial", &CutterBlade::capMaterial)
        .field("target", &CutterBlade::target)
        .field("pointA", &CutterBlade::pointA)
        .field("pointB", &CutterBlade::pointB);
}

} // namespace jw
