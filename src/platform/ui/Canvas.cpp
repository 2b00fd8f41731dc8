/*
 * Derives the canvas scale and size from the current window on each call, caching nothing, and
 * drives pointer routing from the component update.
 */
#include "platform/ui/Canvas.h"

#include "platform/input/Input.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/UiInput.h"

#include <algorithm>
#include <cmath>

namespace jw {

float Canvas::scaleFactor() const {
    const glm::vec2 screen(Input::screenSize());
    // Guards the divisions and log2 below; returning 1 also keeps size() from dividing by zero.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    if (expand) return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    const float m = glm::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // A 1080 x 960 window on the default reference gives lw 0, lh -1, so m 0.5 yields 2^-0.5,
    // about 0.71.
    const float lw = std::log2(screen.x / referenceResolution.x);
    const float lh = std::log2(screen.y / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * m);
}

glm::vec2 Canvas::size() const { return glm::vec2(Input::screenSize()) / scaleFactor(); }

void Canvas::Update() { UiInput::routeFrame(); }

JW_REGISTRATION {
    registerComponent<Canvas>("Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("expand", &Canvas::expand)
        .field("sortingOrder", &Canvas::sortingOrder);
}

} // namespace jw
