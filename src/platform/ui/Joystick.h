#pragma once
// The on-screen joystick: a drag inside its area moves the knob; Horizontal() reads -1 to 1 and
// falls back to 0 when released. Keyboard, gamepad and bot input feed it through setExternal().
// The pointer routing (UiInput.h) drives the drag: the value is the finger's offset from the
// joystick's centre over its radius (half its smaller side, times handleRange), held within
// the unit circle.

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <glm/glm.hpp>

namespace jw {

class Joystick : public Component {
public:
    float Horizontal() const;
    float Vertical() const;
    // A value from outside the pointer (keys, gamepad stick, bot); 0 when nothing holds it.
    void setExternal(glm::vec2 v) { external_ = glm::clamp(v, glm::vec2(-1), glm::vec2(1)); }

    // Pointer drag state, driven by the interface's pointer routing.
    void setDrag(glm::vec2 v) { drag_ = glm::clamp(v, glm::vec2(-1), glm::vec2(1)); }
    void release() { drag_ = glm::vec2(0); }

    float handleRange = 1; // knob travel as a share of the joystick's radius
    Ref<Transform> handle; // the knob, moved with the drag (optional)

    // The routing's drag: window pixels of the finger.
    void dragTo(glm::vec2 pointerPx);
    void endDrag();
    void OnDisable() override;

private:
    void placeKnob();
    glm::vec2 drag_{0};
    glm::vec2 external_{0};
};

} // namespace jw
