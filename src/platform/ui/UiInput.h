#pragma once
// Pointer routing for the interface, and the way bots and tests press controls.
//
// Every frame the first active canvas to update routes the pointer events of jw::Input, in the
// order they came:
//   pointer down: the topmost raycast target under the finger (last drawn = topmost; active
//                 objects only) picks its handler, the nearest Button, EventTrigger, Joystick
//                 or interactable Slider on it or its parents. EventTrigger: onPointerDown at
//                 once. Button: remembered as pressed. Joystick: starts a drag.
//   pointer held: the joystick follows the finger; an interactable slider follows it.
//   pointer up:   EventTrigger.onPointerUp on the control that took the down; Button.onClick
//                 when released over the pressed button; the joystick returns to 0.
// A pointer-down that hits no raycast target goes nowhere (the world below gets nothing from
// the interface).

#include <glm/glm.hpp>

#include <optional>
#include <string>

namespace jw {

class SceneObject;

class UiInput {
public:
    // Routes jw::Input for this frame (idempotent within a frame). Canvas::Update calls it.
    static void routeFrame();

    // Synthetic pointer events through the real routing, at window pixel positions.
    static void pointerDown(glm::vec2 px);
    static void pointerMove(glm::vec2 px);
    static void pointerUp(glm::vec2 px);

    // Press and release at the centre of the object at `path` ("Canvas/WinPanal/Next"; searched
    // in every loaded scene), through the routing, so that whatever lies on top of it gets the
    // press instead, exactly as a finger would. False when the object is missing or not shown.
    static bool tap(const std::string& path);
    // Pointer down (and held) at the object's centre; release() lets go where it was pressed.
    static bool press(const std::string& path);
    static void release();
    // Calls the object's bindings directly (Button.onClick, or EventTrigger down then up),
    // bypassing hit testing. False when the object or its control is missing.
    static bool click(const std::string& path);

    // Window-pixel centre of a shown object (for feeding jw::Input), empty when not shown.
    static std::optional<glm::vec2> centerOf(const std::string& path);
    static SceneObject* findObject(const std::string& path);
    // The object whose handler would take a press at `px` (null when none).
    static SceneObject* hitTest(glm::vec2 px);

    // The control a finger or a key holds down shows it (drawn darker), so a player sees the
    // press was taken. Keys hold controls without the pointer: showHeld marks those.
    static bool isPressed(const SceneObject& o);
    static void showHeld(SceneObject* o, bool held);

    // Drops pressed state (scene changes, tests).
    static void reset();
};

} // namespace jw
