#include "platform/input/Input.h"

namespace jw {

void Input::beginFrame() {
    s.prevKeys = s.keys;
    s.prevPad = s.pad;
    s.pointerDown = false;
    s.pointerUp = false;
}

void Input::setPointer(bool held, glm::vec2 position) {
    // Several feeds in one frame (a press and release inside one frame) keep both edges.
    if (held && !s.pointerHeld) s.pointerDown = true;
    if (!held && s.pointerHeld) s.pointerUp = true;
    s.pointerHeld = held;
    s.pointerPos = position;
}

void Input::reset() {
    glm::ivec2 screen = s.screen;
    s = InputState{};
    s.screen = screen;
}

} // namespace jw
