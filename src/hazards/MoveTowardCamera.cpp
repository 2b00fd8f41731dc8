/*
 * Eases an object towards the main camera by moving it a share of the remaining gap on each frame,
 * so it slows as it nears.
 */
#include "hazards/MoveTowardCamera.h"

#include "platform/camera/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/reflect/Reflect.h"

namespace jw {

void MoveTowardCamera::Update() {
    if (!canmove) return;
    Camera* cam = Camera::main();
    if (!cam) {
        Log::warnOnce("movetowardcamera:" + gameObject().path(), "MoveTowardCamera on ",
                      gameObject().path(), ": no main camera; standing still");
        return;
    }
    // At time 2 and a 0.02 s frame k is 0.04; the clamp keeps a long frame from overshooting.
    const float k = clamp01(time * Time::deltaTime());
    const glm::vec3 p = transform().position();
    // The offset is added in world axes and does not turn with the camera.
    transform().setPosition(p + (cam->transform().position() + offset - p) * k);
}

JW_REGISTRATION {
    registerComponent<MoveTowardCamera>("MoveTowardCamera")
        .field("time", &MoveTowardCamera::time)
        .field("offset", &MoveTowardCamera::offset)
        .field("canmove", &MoveTowardCamera::canmove);
}

} // namespace jw
