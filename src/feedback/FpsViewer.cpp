#include "feedback/FpsViewer.h"

#include "platform/core/FloatChars.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/reflect/Reflect.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace jw {

namespace {
int longSide() {
    const glm::ivec2 s = Input::screenSize();
    return std::max(s.x, s.y);
}
} // namespace

void FpsViewer::Resize() {
    screenLongSide = longSide();
    // Below the top bar's settings button rather than over it: the interface fits its whole
    // reference in the window, so the button ends above a twelfth of the long side at any size.
    boxRect = PixelRect{1, float(screenLongSide / 10), float(screenLongSide / 10),
                        float(screenLongSide / 30)};
    style.fontSize = int(float(screenLongSide) / 36.8f);
    style.color = glm::vec4(1, 1, 1, 1);
}

void FpsViewer::Awake() { Resize(); }

void FpsViewer::Update() {
    frameCount += 1;
    elapsedTime += Time::deltaTime();
    if (elapsedTime > 0.5f) {
        // Rounds to one decimal: 31 frames in 0.517 s give 59.96, shown as 60.
        frameRate = std::round(double(frameCount) / double(elapsedTime) * 10.0) / 10.0;
        frameCount = 0;
        elapsedTime = 0;
        if (longSide() != screenLongSide) Resize();
    }
}

std::string FpsViewer::Text(double rate) {
    char buf[64];
    auto res = floatToChars(buf, buf + sizeof buf, rate);
    return " " + std::string(buf, res.ptr) + "fps";
}

void FpsViewer::OnGUI() {
    Overlay::Box(boxRect);
    Overlay::Label(boxRect, Text(frameRate), style);
}

JW_REGISTRATION { registerComponent<FpsViewer>("FpsViewer"); }

} // namespace jw
