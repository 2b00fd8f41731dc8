/*
 * Turns a finger position in window pixels into a stick value within the unit circle and moves the
 * knob to match. Both ways of ending a drag, release and disabling, zero the value and recentre
 * the knob.
 */
#include "platform/ui/Joystick.h"

#include "platform/reflect/Reflect.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace jw {

// A drag wins over keys or a stick while the finger is down.
float Joystick::Horizontal() const { return drag_.x != 0 ? drag_.x : external_.x; }
float Joystick::Vertical() const { return drag_.y != 0 ? drag_.y : external_.y; }

void Joystick::dragTo(glm::vec2 pointerPx) {
    const PixelRect r = screenRectOf(gameObject());
    const float radius = std::min(r.w, r.h) * 0.5f * handleRange;
    // Also taken when the joystick is not on a canvas, since its screen rect is then zero; the
    // previous drag value stays.
    if (radius <= 0) return;
    glm::vec2 v = (pointerPx - r.center()) / radius;
    v.y = -v.y; // window y grows downwards; the stick's up is positive
    const float len = glm::length(v);
    // Keeps the direction: (3, 4) has length 5 and becomes (0.6, 0.8).
    if (len > 1) v /= len;
    drag_ = v;
    placeKnob();
}

void Joystick::endDrag() {
    release();
    placeKnob();
}

void Joystick::OnDisable() { endDrag(); }

void Joystick::placeKnob() {
    Transform* k = handle.get();
    if (!k) return;
    const RectTransform* rt = gameObject().GetComponent<RectTransform>();
    const glm::vec2 size = rt ? rt->sizeDelta : glm::vec2(0);
    const float radius = std::min(size.x, size.y) * 0.5f * handleRange;
    // The knob's depth is carried over; only x and y follow the drag.
    const glm::vec3 l = k->localPosition();
    k->setLocalPosition(glm::vec3(drag_ * radius, l.z));
}

JW_REGISTRATION {
    registerComponent<Joystick>("Joystick")
        .field("handleRange", &Joystick::handleRange)
        .field("handle", &Joystick::handle);
}

} // namespace jw
