#pragma once
// Per-frame input state. The window loop (or a bot, or a test) feeds it before the frame runs;
// components read it during the frame. Positions are window pixels, origin top-left.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>

namespace jw {

enum class Key : uint8_t {
    Up, Down, Left, Right, W, A, S, D, Space, Enter, Escape, F11, F3, Q, Count
};

enum class PadButton : uint8_t { South, East, West, North, Start, Back, Count };

struct InputState {
    bool pointerDown = false, pointerHeld = false, pointerUp = false;
    bool pointerFedThisFrame = false;
    glm::vec2 pointerPos{0};
    std::array<bool, size_t(Key::Count)> keys{}, prevKeys{};
    std::array<bool, size_t(PadButton::Count)> pad{}, prevPad{};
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

    static bool keyHeld(Key k) { return s.keys[size_t(k)]; }
    static bool keyPressed(Key k) { return s.keys[size_t(k)] && !s.prevKeys[size_t(k)]; }
    static bool keyReleased(Key k) { return !s.keys[size_t(k)] && s.prevKeys[size_t(k)]; }

    static bool padConnected() { return s.padConnected; }
    static float padStickX() { return s.padStickX; } // -1..1, dead zone already applied
    static bool padHeld(PadButton b) { return s.pad[size_t(b)]; }
    static bool padPressed(PadButton b) { return s.pad[size_t(b)] && !s.prevPad[size_t(b)]; }

    static glm::ivec2 screenSize() { return s.screen; }

    // --- feeding (window loop, bot, tests) ---
    // Call once at the start of every frame, before the feed calls of that frame.
    static void beginFrame();
    static void setPointer(bool held, glm::vec2 position); // edges derived from the last frame
    static void setKey(Key k, bool held) { s.keys[size_t(k)] = held; }
    static void setPad(bool connected, float stickX) { s.padConnected = connected; s.padStickX = stickX; }
    static void setPadButton(PadButton b, bool held) { s.pad[size_t(b)] = held; }
    static void setScreenSize(glm::ivec2 size) { s.screen = size; }
    static void reset(); // everything released, screen size kept

private:
    static inline InputState s;
};

} // namespace jw
