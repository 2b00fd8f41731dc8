/*
 * Keeps a list of the cameras alive, picks the main one from it and converts between window pixels
 * and world space. A camera joins the list in its constructor and leaves it in its destructor. At
 * registration the renderer is handed a callback that copies the main camera's view into its own,
 * or returns false when no camera is enabled.
 */
#include "platform/camera/Camera.h"

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/SceneRender.h"

#include <algorithm>
#include <vector>
#include <cmath>

namespace jw {

namespace {
// Every camera alive, in creation order (the order components are searched in).
std::vector<Camera*>& cameras() {
    static std::vector<Camera*> v;
    return v;
}
} // namespace

Camera::Camera() { cameras().push_back(this); }
Camera::~Camera() { std::erase(cameras(), this); }

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* cam : cameras()) {
        if (!cam->isActiveAndEnabled()) continue;
        // A tagged camera wins at once, even over an untagged one created earlier.
        if (cam->gameObject().CompareTag("MainCamera")) return cam;
        if (!first) first = cam;
    }
    return first;
}

Ray Camera::ScreenPointToRay(glm::vec2 pixel) const {
    // A window of zero size would divide by zero below, so each side counts as at least one pixel.
    const glm::vec2 size = glm::max(glm::vec2(Input::screenSize()), glm::vec2(1));
    const float ndcX = pixel.x / size.x * 2.0f - 1.0f;
    // Pixel y runs down and ndc y runs up, hence the flip: in an 800 x 600 window, pixel (400, 0)
    // gives (0, 1).
    const float ndcY = 1.0f - pixel.y / size.y * 2.0f;
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const glm::vec3 local(ndcX * tanHalf * (size.x / size.y), ndcY * tanHalf, 1.0f);
    const Transform& t = transform();
    Ray r;
    r.direction = glm::normalize(t.rotation() * local);
    // local has z = 1, so scaling it by nearClipPlane lands on the near plane; the normalized
    // direction would fall short of it away from the centre.
    r.origin = t.position() + t.rotation() * (local * nearClipPlane);
    return r;
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    return view().worldToScreen(world, glm::vec2(Input::screenSize()));
}

CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fovY = fieldOfView;
    v.nearClip = nearClipPlane;
    v.farClip = farClipPlane;
    v.clearColor = backgroundColor;
    v.skyTopColor = skyTopColor;
    v.fogStart = fogStart;
    v.fogEnd = fogEnd;
    return v;
}

JW_REGISTRATION {
    registerComponent<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("skyTopColor", &Camera::skyTopColor)
        .field("fogStart", &Camera::fogStart)
        .field("fogEnd", &Camera::fogEnd);
    // The renderer draws from the main camera when there is one.
    setCameraSource([](CameraView& view, glm::vec2) {
        Camera* cam = Camera::main();
        if (!cam) return false;
        const CameraView v = cam->view();
        view.position = v.position;
        view.rotation = v.rotation;
        view.fovY = v.fovY;
        view.nearClip = v.nearClip;
        view.farClip = v.farClip;
        view.clearColor = v.clearColor;
        view.skyTopColor = v.skyTopColor;
        view.fogStart = v.fogStart;
        view.fogEnd = v.fogEnd;
        return true;
    });
}

} // namespace jw
