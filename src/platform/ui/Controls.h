#pragma once
// Interactive widgets. The pointer routing (UiInput.h) finds the topmost raycast target under
// the finger and hands the press to the nearest of these on it or its parents.

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace jw {

class Image;

// A press and release over the same button clicks it.
class Button : public Component {
public:
    Event onClick;
    bool interactable = true;
    void Press() { if (interactable) onClick.Invoke(); } // a click without the pointer
};

// Pointer-down and pointer-up bindings, the hold controls' way of working: the pointer-up goes
// to the control that took the pointer-down, wherever the finger is lifted.
class EventTrigger : public Component {
public:
    Event onPointerDown;
    Event onPointerUp;
};

// A bar between minValue and maxValue. The fill image's fill amount shows the normalised value.
class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    Ref<Image> fillImage;
    bool interactable = false; // the game's sliders are read-outs; true lets the finger drag it
    Event onValueChanged;

    float value() const;
    // Kept within minValue .. maxValue.
    void setValue(float v);
    float normalizedValue() const;

    void Start() override;

private:
    friend struct SliderAccess;
    void refreshFill();
    float value_ = 0;
};

} // namespace jw
