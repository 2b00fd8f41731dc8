/*
 * Compares each fed value with the stored one and records changes as this frame's edges.
 * beginFrame clears the edges but keeps held states, so a button held across frames reports one
 * press.
 */
#include "platform/input/Input.h"

namespace jw {

void Input::beginFrame() {
    s.keyDowns.fill(false);
    s.keyUps.fill(false);
    s.padDowns.fill(false);
    s.pointerDown = false;
    s.pointerUp = false;
    s.pointerEvents.clear();
}

void Input::setPointer(bool held, glm::vec2 position) {
    using K = PointerEvent::Kind;
    if (held && !s.pointerHeld) {
        s.pointerDown = true;
        s.pointerEvents.push_back({K::Down, position});
    } else if (!held && s.pointerHeld) {
        s.pointerUp = true;
        s.pointerEvents.push_back({K::Up, position});
    } else if (held && position != s.pointerPos) {
        // Movement is recorded only while held; a release at a new position yields just Up,
        // carrying that position.
        s.pointerEvents.push_back({K::Move, position});
    }
    s.pointerHeld = held;
    s.pointerPos = position;
}

void Input::setKey(Key k, bool held) {
    const size_t i = size_t(k);
    // Edges are set but not cleared here, so down then up in one frame leaves both flags on.
    if (held && !s.keys[i]) s.keyDowns[i] = true;
    if (!held && s.keys[i]) s.keyUps[i] = true;
    s.keys[i] = held;
}

void Input::setPadButton(PadButton b, bool held) {
    const size_t i = size_t(b);
    if (held && !s.pad[i]) s.padDowns[i] = true;
    s.pad[i] = held;
}

void Input::reset() {
    const glm::ivec2 screen = s.screen;
    // Moved out and back so the buffer's capacity survives the reset.
    std::vector<PointerEvent> events = std::move(s.pointerEvents);
    events.clear();
    s = InputState{};
    s.screen = screen;
    s.pointerEvents = std::move(events);
}

} // namespace jw
