#pragma once
// Per-frame input state. The window loop (or a bot, or a test) feeds it before the frame runs;
// components read it during the frame. Positions are window pixels, origin top-left.
//
// A slow frame can hold a whole tap: a press and its release both arrive before the frame runs.
// Nothing of it is lost: the pointer keeps the frame's presses, moves and releases in the order
// they came (pointerEvents()), and a key or pad button that went down at all during the frame
// reads as pressed even when it is up again by the time the frame looks.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace jw {

enum class Key : uint8_t {
    Up, Down, Left, Right, W, A, S, D, Space, Enter, Escape, F11, F3, Q, Count
};

enum class PadButton : uint8_t { South, East, West, North, Start, Back, Count };

struct PointerEvent {
    enum class Kind : uint8_t { Down, Move, Up };
    Kind kind;
    glm::vec2 position;
};

struct InputState {
    bool pointerDown = false, pointerHeld = false, pointerUp = false;
    glm::vec2 pointerPos{0};
    // This frame's pointer events in order; the capacity is kept, so steady frames allocate
    // nothing.
    std::vector<PointerEvent> pointerEvents;
    std::array<bool, size_t(Key::Count)> keys{}, keyDowns{}, keyUps{};
    std::array<bool, size_t(PadButton::Count)> pad{}, padDowns{};
    bool padConnected = false;
    float padStickX = 0;
    glm::ivec2 screen{1080, 1920};
};

class Input {
public:
    // The primary pointer (left mouse button or the first touch).
    static bool pointerDown() { return s.pointerDown; } // went down this frame
    static bool pointerHeld() { return s.pointerHeld; }
    static bool pointerUp() { return s.pointerUp; }     // went up this frame
    static glm::vec2 pointerPosition() { return s.pointerPos; }
    static const std::vector<PointerEvent>& pointerEvents() { return s.pointerEvents; }

    static bool keyHeld(Key k) { return s.keys[size_t(k)]; }
    // Went down this frame (and may be up again already: a tap shorter than the frame).
    static bool keyPressed(Key k) { return s.keyDowns[size_t(k)]; }
    static bool keyReleased(Key k) { return s.keyUps[size_t(k)]; }
    // Pressed and released within this frame: its holder must hear both.
    static bool keyTapped(Key k) { return s.keyDowns[size_t(k)] && !s.keys[size_t(k)]; }

    static bool padConnected() { return s.padConnected; }
    static float padStickX() { return s.padStickX; } // -1..1, dead zone already applied
    static bool padHeld(PadButton b) { return s.pad[size_t(b)]; }
    static bool padPressed(PadButton b) { return s.padDowns[size_t(b)]; }
    static bool padTapped(PadButton b) { return s.padDowns[size_t(b)] && !s.pad[size_t(b)]; }

    static glm::ivec2 screenSize() { return s.screen; }

    // --- feeding (window loop, bot, tests) ---
    // Call once at the start of every frame, before the feed calls of that frame.
    static void beginFrame();
    // Each call is one event, in order: several in a frame keep every edge.
    static void setPointer(bool held, glm::vec2 position);
    static void setKey(Key k, bool held);
    static void setPad(bool connected, float stickX) { s.padConnected = connected; s.padStickX = stickX; }
    static void setPadButton(PadButton b, bool held);
    static void setScreenSize(glm::ivec2 size) { s.screen = size; }
    static void reset(); // everything released, screen size kept

private:
    static inline InputState s;
};

} // namespace jw
